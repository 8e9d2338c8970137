unit Reports;

interface

uses
  Windows, SysUtils, Classes, Graphics, Controls, Forms, Dialogs, StdCtrls,
  ExtCtrls, ComCtrls, Printers;

type
  TFormReports = class(TForm)
    RgrKind: TRadioGroup;
    PrbProgress: TProgressBar;
    BtnPrint: TButton;
    BtnClose: TButton;
    procedure BtnPrintClick(Sender: TObject);
  private
    procedure PrintLine(var Y: Integer; const Text: string);
  end;

var
  FormReports: TFormReports;

implementation

uses
  DataMod, strtools, DateTools, Math;

{$R *.dfm}

procedure TFormReports.PrintLine(var Y: Integer; const Text: string);
begin
  Printer.Canvas.TextOut(200, Y, PadRight(Text, 60));
  Inc(Y, Max(Printer.Canvas.TextHeight('X'), 1));
end;

procedure TFormReports.BtnPrintClick(Sender: TObject);
var
  Lines: TStringList;
  I, Y: Integer;
begin
  Lines := TStringList.Create;
  Printer.BeginDoc;
  try
    Y := 200;
    PrintLine(Y, 'Orders of ' + MonthTitle(Date));
    PrintLine(Y, StringOfChar('-', 40));
    DataModuleMain.OrderLines(Lines);
    for I := 0 to Lines.Count - 1 do
    begin
      PrbProgress.Position := (I + 1) * 100 div Lines.Count;
      PrintLine(Y, Lines[I]);
    end;
  finally
    Printer.EndDoc;
    Lines.Free;
  end;
end;

end.
