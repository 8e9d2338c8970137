unit Logger;
{$mode objfpc}
interface

var
  Lines: Integer;

implementation

initialization
  Lines := 0;
end.
