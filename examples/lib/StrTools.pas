unit StrTools;

interface

uses
  SysUtils, StrUtils;

function CollapseBlanks(const S: string): string;
function PadRight(const S: string; Width: Integer): string;
function StartsWithText(const Prefix, S: string): Boolean;

implementation

uses
  Math;

function CollapseBlanks(const S: string): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    if not ((S[I] = ' ') and (Result <> '') and (Result[Length(Result)] = ' ')) then
      Result := Result + S[I];
  Result := Trim(Result);
end;

function PadRight(const S: string; Width: Integer): string;
begin
  Result := S + StringOfChar(' ', Max(0, Width - Length(S)));
end;

function StartsWithText(const Prefix, S: string): Boolean;
begin
  Result := AnsiStartsText(Prefix, S);
end;

end.
