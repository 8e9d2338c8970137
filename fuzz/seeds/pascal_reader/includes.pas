{$I defs.inc} uses A, {$IFDEF USEB} B, {$ENDIF} {$I units} Z;
{$I inner} {$I open} uses C; {$ENDIF} uses D;
==== defs.inc
{$DEFINE USEB}
==== units.inc
B, {$IFDEF UNIX} U, {$ENDIF}
==== open.inc
{$IFDEF NO} uses X;
==== inner.inc
{$I defs}
==== defines
UNIX
LEVEL=3
