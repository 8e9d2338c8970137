{$mode objfpc} (* (* *) uses A; *) uses {$IF LEVEL >= 2} A, {$ELSEIF defined(X) and not declared(Y)} B {$IFEND} {$IFOPT R+} R, {$ENDIF} {$R+,Q-} {$IFOPT R+} S, {$ENDIF} Z;
{$IFDEF NO} s := '{$ENDIF}'; {$ENDIF} uses E in 'e.pas';
==== defines
LEVEL=3
