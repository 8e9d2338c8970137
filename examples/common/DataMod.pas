unit DataMod;

interface

uses
  SysUtils, Classes, DB, ADODB,
  AppTypes;

type
  TDataModuleMain = class(TDataModule)
    Connection: TADOConnection;
    QryCustomers: TADOQuery;
    QryOrders: TADOQuery;
    procedure DataModuleCreate(Sender: TObject);
  private
    function GetConnected: Boolean;
  public
    procedure FindCustomers(const Pattern: string);
    procedure FilterOrders(First, Last: TDateTime);
    procedure OrderLines(Lines: TStrings);
    property Connected: Boolean read GetConnected;
  end;

var
  DataModuleMain: TDataModuleMain;

implementation

uses
  Settings, Logger;

{$R *.dfm}

procedure TDataModuleMain.DataModuleCreate(Sender: TObject);
begin
  Connection.ConnectionString := AppSettings.ConnectionString;
  try
    Connection.Open;
  except
    on E: Exception do
      Log('No database: ' + E.Message);
  end;
end;

function TDataModuleMain.GetConnected: Boolean;
begin
  Result := Connection.Connected;
end;

procedure TDataModuleMain.FindCustomers(const Pattern: string);
begin
  QryCustomers.Close;
  QryCustomers.Parameters.ParamByName('PATTERN').Value := '%' + Pattern + '%';
  QryCustomers.Open;
end;

procedure TDataModuleMain.FilterOrders(First, Last: TDateTime);
begin
  QryOrders.Close;
  QryOrders.Parameters.ParamByName('FIRST').Value := First;
  QryOrders.Parameters.ParamByName('LAST').Value := Last;
  QryOrders.Open;
end;

procedure TDataModuleMain.OrderLines(Lines: TStrings);
begin
  QryOrders.First;
  while not QryOrders.Eof do
  begin
    Lines.Add(QryOrders.FieldByName('NUMBER').AsString + #9 +
      QryOrders.FieldByName('TOTAL').AsString);
    QryOrders.Next;
  end;
end;

end.
