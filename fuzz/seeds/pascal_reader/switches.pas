{$MODESWITCH UNICODESTRINGS}
program Switches;
{$IFOPT H+}{$DEFINE LONG}{$ENDIF}
{$Z1}{$PACKENUM 4}{$MINENUMSIZE 1}
uses {$IFDEF LONG} Long, {$ENDIF} {$IFOPT Z+} Z4, {$ENDIF}
  {$IF defined(FPC) and 1} BoolAndNumber, {$ENDIF}
  {$IF 3 and 5} Bits, {$ENDIF}
  {$IF WORD = abc} Word, {$ENDIF}
  Tail;
begin
end {comment} .
==== defines
WORD=abc
