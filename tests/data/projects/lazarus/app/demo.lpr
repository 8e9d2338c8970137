program demo;

uses
  Helper, PkgUnit, Platformed;

begin
end.
