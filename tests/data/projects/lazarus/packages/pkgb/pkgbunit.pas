unit PkgBUnit;

interface

implementation

end.
