unit Validators;

interface

uses
  SysUtils, AppTypes, StrTools;

function IsValidSearchText(const S: string): Boolean;
function IsValidRange(const Range: TDateRange): Boolean;
function IsValidPostCode(const S: string): Boolean;

implementation

uses
  Masks;

function IsValidSearchText(const S: string): Boolean;
begin
  Result := Length(CollapseBlanks(S)) >= 2;
end;

function IsValidRange(const Range: TDateRange): Boolean;
begin
  Result := Range.First <= Range.Last;
end;

function IsValidPostCode(const S: string): Boolean;
begin
  Result := MatchesMask(S, '[0-9][0-9][0-9][0-9][0-9]');
end;

end.
