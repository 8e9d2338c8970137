unit Logger;

interface

uses
  SysUtils, Classes, SyncObjs;

procedure Log(const Msg: string);

implementation

uses
  Windows, DateTools;

var
  Lock: TCriticalSection;

procedure Log(const Msg: string);
begin
  Lock.Enter;
  try
    OutputDebugString(PChar(TimeStamp(Now) + ' ' + Msg));
  finally
    Lock.Leave;
  end;
end;

initialization
  Lock := TCriticalSection.Create;

finalization
  Lock.Free;

end.
