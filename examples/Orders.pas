unit Orders;

interface

uses
  Windows, SysUtils, Classes, Controls, Forms, Dialogs, StdCtrls, Grids,
  DBGrids, DB, ADODB, ComCtrls,
  { shared helpers }
  AppTypes, Validators;

type
  TFormOrders = class(TForm)
    GrdOrders: TDBGrid;
    DsOrders: TDataSource;
    DtpFrom: TDateTimePicker;
    DtpTo: TDateTimePicker;
    BtnFilter: TButton;
    procedure BtnFilterClick(Sender: TObject);
    procedure FormClose(Sender: TObject; var Action: TCloseAction);
  end;

var
  FormOrders: TFormOrders;

implementation

uses
  DataMod, DateTools, Customers;

{$R *.dfm}

procedure TFormOrders.BtnFilterClick(Sender: TObject);
var
  Range: TDateRange;
begin
  Range := MakeRange(DtpFrom.Date, DtpTo.Date);
  if not IsValidRange(Range) then
    raise EDemoError.Create('The first day lies after the last day');
  DataModuleMain.FilterOrders(Range.First, Range.Last);
end;

procedure TFormOrders.FormClose(Sender: TObject; var Action: TCloseAction);
begin
  Action := caFree;
  FormOrders := nil;
end;

end.
