{$I a1}uses Z;
==== a1.inc
{$DEFINE Q}(*$I a2*){ { } }uses {$IFDEF Q}Y{$ENDIF};
==== a2.inc
{$DEFINE Q}(*$I a2*){ { } }uses {$IFDEF Q}Y{$ENDIF};