program Demo;
{$mode objfpc}{$modeswitch typehelpers}{$modeswitch advancedrecords}
uses Circles, Shapes, MathX, Counters, Logger, Report;

var
  C: TObject;
  V: TVec;
  S: AnsiString;
begin
  C := UnitCircle;
  WriteLn((C as TShape).Area:0:2);
  V := MakeVec(1, 2);
  V := V + V;
  S := 'hi';
  WriteLn(S.Shout);
end.
