unit Settings;

interface

uses
  SysUtils, Classes, IniFiles;

type
  TAppSettings = class
  private
    FIni: TIniFile;
    function GetConnectionString: string;
    function GetDatabaseName: string;
  public
    constructor Create(const FileName: string);
    destructor Destroy; override;
    property ConnectionString: string read GetConnectionString;
    property DatabaseName: string read GetDatabaseName;
  end;

function AppSettings: TAppSettings;

implementation

uses
  Forms, StrTools;

var
  TheSettings: TAppSettings = nil;

function AppSettings: TAppSettings;
begin
  if TheSettings = nil then
    TheSettings := TAppSettings.Create(ChangeFileExt(Application.ExeName, '.ini'));
  Result := TheSettings;
end;

constructor TAppSettings.Create(const FileName: string);
begin
  inherited Create;
  FIni := TIniFile.Create(FileName);
end;

destructor TAppSettings.Destroy;
begin
  FIni.Free;
  inherited;
end;

function TAppSettings.GetConnectionString: string;
begin
  Result := FIni.ReadString('Database', 'ConnectionString', '');
end;

function TAppSettings.GetDatabaseName: string;
begin
  Result := CollapseBlanks(FIni.ReadString('Database', 'Name', 'orders'));
end;

initialization

finalization
  TheSettings.Free;

end.
