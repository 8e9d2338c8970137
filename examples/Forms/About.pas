unit About;

interface

uses
  Windows, SysUtils, Classes, Graphics, Forms, Controls, StdCtrls, Buttons,
  ExtCtrls;

type
  TFormAbout = class(TForm)
    Panel1: TPanel;
    ProgramIcon: TImage;
    ProductName: TLabel;
    Version: TLabel;
    Copyright: TLabel;
    LblWebsite: TLabel;
    OKButton: TButton;
    procedure FormCreate(Sender: TObject);
    procedure LblWebsiteClick(Sender: TObject);
  end;

var
  FormAbout: TFormAbout;

implementation

uses
  ShellAPI, AppTypes;

{$R *.dfm}

procedure TFormAbout.FormCreate(Sender: TObject);
begin
  ProductName.Caption := AppTitle;
  Version.Caption := 'Version ' + AppVersion;
  Copyright.Caption := 'Copyright (c) 2003 Demo Orders Ltd.';
end;

procedure TFormAbout.LblWebsiteClick(Sender: TObject);
begin
  ShellExecute(Handle, 'open', PChar(LblWebsite.Caption), nil, nil, SW_SHOWNORMAL);
end;

end.
