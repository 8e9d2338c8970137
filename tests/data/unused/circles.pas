unit Circles;
{$mode objfpc}
interface

uses Shapes;

type
  TCircle = class(TShape)
    Radius: Double;
    function Area: Double; override;
  end;

function UnitCircle: TCircle;

implementation

function TCircle.Area: Double;
begin
  Result := 3.14159 * Radius * Radius;
end;

function UnitCircle: TCircle;
begin
  Result := TCircle.Create(clRed);
  Result.Radius := 1;
end;

end.
