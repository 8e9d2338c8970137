unit Report;
{$mode objfpc}
interface

uses Shapes, MathX, Counters;

function Describe(S: TShape): Double;

implementation

uses Circles, Logger;

function Describe(S: TShape): Double;
var
  Twice: Integer;
begin
  Twice := 3;
  Result := S.Area * Twice + Count;
end;

end.
