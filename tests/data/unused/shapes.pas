unit Shapes;
{$mode objfpc}{$modeswitch typehelpers}{$modeswitch advancedrecords}
interface

type
  TColour = (clRed, clGreen, clBlue);

  TShape = class
  private
    FColour: TColour;
  public
    constructor Create(AColour: TColour);
    function Area: Double; virtual;
    property Colour: TColour read FColour;
  end;

  TStringHelperish = type helper for AnsiString
    function Shout: AnsiString;
  end;

  TVec = record
    X, Y: Double;
    class operator +(const A, B: TVec): TVec;
  end;

function MakeVec(X, Y: Double): TVec;

implementation

constructor TShape.Create(AColour: TColour);
begin
  FColour := AColour;
end;

function TShape.Area: Double;
begin
  Result := 0;
end;

function TStringHelperish.Shout: AnsiString;
begin
  Result := Self + '!';
end;

class operator TVec.+(const A, B: TVec): TVec;
begin
  Result.X := A.X + B.X;
  Result.Y := A.Y + B.Y;
end;

function MakeVec(X, Y: Double): TVec;
begin
  Result.X := X;
  Result.Y := Y;
end;

end.
