unit Customers;

interface

uses
  Windows, Messages, SysUtils, Classes, Graphics, Controls, Forms, Dialogs,
  StdCtrls, ExtCtrls, Grids, DBGrids, DB, ADODB,
  AppTypes;

type
  TFormCustomers = class(TForm)
    PnlTop: TPanel;
    EdtSearch: TEdit;
    BtnSearch: TButton;
    GrdCustomers: TDBGrid;
    DsCustomers: TDataSource;
    procedure BtnSearchClick(Sender: TObject);
    procedure FormClose(Sender: TObject; var Action: TCloseAction);
  private
    function CurrentCustomer: TCustomerId;
  end;

var
  FormCustomers: TFormCustomers;

implementation

uses
  DataMod, Validators, StrTools;

{$R *.dfm}

procedure TFormCustomers.BtnSearchClick(Sender: TObject);
var
  Pattern: string;
begin
  Pattern := CollapseBlanks(EdtSearch.Text);
  if not IsValidSearchText(Pattern) then
  begin
    MessageDlg('Please enter at least two letters.', mtWarning, [mbOK], 0);
    Exit;
  end;
  DataModuleMain.FindCustomers(Pattern);
end;

function TFormCustomers.CurrentCustomer: TCustomerId;
begin
  Result := DsCustomers.DataSet.FieldByName('ID').AsInteger;
end;

procedure TFormCustomers.FormClose(Sender: TObject; var Action: TCloseAction);
begin
  Action := caFree;
  FormCustomers := nil;
end;

end.
