unit MathX;
{$mode objfpc}
interface

function Twice(X: Integer): Integer;

const
  Count = 2;

implementation

function Twice(X: Integer): Integer;
begin
  Result := 2 * X;
end;

end.
