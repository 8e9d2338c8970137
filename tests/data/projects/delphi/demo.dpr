program Demo;

uses
  Forms,
  SysUtils,
  Main in 'Main.pas';

begin
end.
