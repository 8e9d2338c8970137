unit Platformed;

interface

implementation

end.
