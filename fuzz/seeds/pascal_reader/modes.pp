{$MODE MACPAS}
{$MODESWITCH NESTEDCOMMENTS-}
{$UNITPATH lib;../shared:'quoted dir'}
{$INCLUDEPATH inc}
unit Modes;
{$IFC defined FPC and undefined DCC} {$SETC LEVEL := 3 > 2} {$ELSEC} {$ENDC}
interface
{$MACRO ON}{$DEFINE CHAIN:=LINK}{$DEFINE LINK:=7}
uses {$IF CHAIN = 7} Chained, {$ENDIF}
  {$IF declared(TObject) and (SizeOf(Pointer) = 8)} Declared, {$ENDIF}
  {$IFDEF FPC_HAS_FEATURE_CLASSES} Featured, {$ENDIF}
  {$IF FPC_VERSION in [2, 3]} InSet, {$ENDIF}
  Last;
implementation
end.
{$I after.inc}
uses NotRead;
==== after.inc
uses AlsoNotRead;
