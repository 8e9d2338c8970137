unit AppTypes;

interface

uses SysUtils, Classes;

const
  AppTitle = 'Demo Orders';
  AppVersion = '1.4.2';

type
  EDemoError = class(Exception);

  TCustomerId = type Integer;

  TDateRange = record
    First: TDateTime;
    Last: TDateTime;
  end;

  TOrderState = (osNew, osConfirmed, osShipped, osInvoiced, osCancelled);

const
  OrderStateNames: array[TOrderState] of string =
    ('New', 'Confirmed', 'Shipped', 'Invoiced', 'Cancelled');

implementation

end.
