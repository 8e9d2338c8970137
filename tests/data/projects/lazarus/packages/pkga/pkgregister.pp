unit PkgRegister;

interface

implementation

end.
