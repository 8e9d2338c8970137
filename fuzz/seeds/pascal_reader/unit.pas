unit a;
{$mode objfpc}
interface
uses
  {$IFDEF UNIX}cthreads,{$ENDIF}
  {$IF FPC_FULLVERSION >= 30000 and defined(CPU64)} A.B in 'x.pas', {$ELSEIF defined(X)} C, {$ELSE} D {$IFEND}
  &Type;
implementation
{$I abc}
uses E;
type TF = class(TForm) end;
end.
