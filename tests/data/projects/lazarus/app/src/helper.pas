unit Helper;

interface

implementation

uses LinuxOnly;

end.
