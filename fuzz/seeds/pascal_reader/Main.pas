unit Main;

interface

uses
  Windows, Messages, SysUtils, Variants, Classes, Graphics, Controls, Forms,
  Dialogs, Menus, ComCtrls, ExtCtrls, StdCtrls, ActnList, ImgList,
  AppTypes, DataMod;

type
  TFormMain = class(TForm)
    MainMenu1: TMainMenu;
    File1: TMenuItem;
    Customers1: TMenuItem;
    Orders1: TMenuItem;
    Reports1: TMenuItem;
    N1: TMenuItem;
    Exit1: TMenuItem;
    Help1: TMenuItem;
    About1: TMenuItem;
    StatusBar1: TStatusBar;
    procedure FormCreate(Sender: TObject);
    procedure Customers1Click(Sender: TObject);
    procedure Orders1Click(Sender: TObject);
    procedure Reports1Click(Sender: TObject);
    procedure Exit1Click(Sender: TObject);
    procedure About1Click(Sender: TObject);
  private
    procedure ShowConnection;
  end;

var
  FormMain: TFormMain;

implementation

uses
{$IFDEF DEBUG}
  Logger,
{$ENDIF}
  Customers, Orders, Reports, About, Settings;

{$R *.dfm}

procedure TFormMain.FormCreate(Sender: TObject);
begin
  Caption := AppTitle + ' ' + AppVersion;
{$IFDEF DEBUG}
  Log('Main window created');
{$ENDIF}
  ShowConnection;
end;

procedure TFormMain.ShowConnection;
begin
  if DataModuleMain.Connected then
    StatusBar1.SimpleText := 'Connected to ' + AppSettings.DatabaseName
  else
    StatusBar1.SimpleText := 'Not connected';
end;

procedure TFormMain.Customers1Click(Sender: TObject);
begin
  if FormCustomers = nil then
    Application.CreateForm(TFormCustomers, FormCustomers);
  FormCustomers.Show;
end;

procedure TFormMain.Orders1Click(Sender: TObject);
begin
  if FormOrders = nil then
    Application.CreateForm(TFormOrders, FormOrders);
  FormOrders.Show;
end;

procedure TFormMain.Reports1Click(Sender: TObject);
begin
  if FormReports = nil then
    Application.CreateForm(TFormReports, FormReports);
  FormReports.ShowModal;
end;

procedure TFormMain.Exit1Click(Sender: TObject);
begin
  Close;
end;

procedure TFormMain.About1Click(Sender: TObject);
begin
  FormAbout := TFormAbout.Create(Self);
  try
    FormAbout.ShowModal;
  finally
    FormAbout.Free;
  end;
end;

end.
