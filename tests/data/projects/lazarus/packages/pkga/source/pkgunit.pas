unit PkgUnit;

interface

uses PkgBUnit;

implementation

end.
