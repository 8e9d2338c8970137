unit Counters;
{$mode objfpc}
interface

var
  Count: Integer;

procedure Bump;

implementation

procedure Bump;
begin
  Inc(Count);
end;

end.
