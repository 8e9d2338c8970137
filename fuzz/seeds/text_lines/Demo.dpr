program Demo;

uses
  Forms,
  Main in 'Main.pas' {FormMain},
  Customers in 'Customers.pas' {FormCustomers},
  Orders in 'Orders.pas' {FormOrders},
  Reports in 'Reports.pas' {FormReports},
  About in 'Forms\About.pas' {FormAbout},
  DataMod in 'common\DataMod.pas' {DataModuleMain: TDataModule},
  Settings in 'common\Settings.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.Title := 'Demo Orders';
  Application.CreateForm(TDataModuleMain, DataModuleMain);
  Application.CreateForm(TFormMain, FormMain);
  Application.Run;
end.
