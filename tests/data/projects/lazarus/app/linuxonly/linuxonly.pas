unit LinuxOnly;

interface

implementation

end.
