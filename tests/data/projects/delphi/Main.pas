unit Main;

interface

uses Windows, Helper;

implementation

end.
