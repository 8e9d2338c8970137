unit DateTools;

interface

uses
  SysUtils, DateUtils, AppTypes;

function MakeRange(First, Last: TDateTime): TDateRange;
function MonthTitle(Day: TDateTime): string;
function TimeStamp(Moment: TDateTime): string;

implementation

function MakeRange(First, Last: TDateTime): TDateRange;
begin
  Result.First := StartOfTheDay(First);
  Result.Last := EndOfTheDay(Last);
end;

function MonthTitle(Day: TDateTime): string;
begin
  Result := FormatDateTime('mmmm yyyy', Day);
end;

function TimeStamp(Moment: TDateTime): string;
begin
  Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Moment);
end;

end.
