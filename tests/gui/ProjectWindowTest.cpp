// The window opening project files: named on the command line, dropped on the window, and the
// root's Show Details listing what the project file gave.
#include "WindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {

class ProjectWindowTest : public WindowTest {
protected:
    /// A Delphi project file whose search folder and unit scope find Forms as lib/Vcl.Forms.pas.
    void WriteDelphiProject()
    {
        dir.Write("app/Demo.dpr", CrLf("program Demo;\n\nuses\n  Forms,\n  Main in 'Main.pas';\n\nbegin\nend.\n"));
        dir.Write("app/Main.pas", CrLf("unit Main;\ninterface\nuses SysUtils;\nimplementation\nend.\n"));
        dir.Write("app/lib/Vcl.Forms.pas", CrLf("unit Vcl.Forms;\ninterface\nimplementation\nend.\n"));
        dir.Write("app/Demo.dproj",
                  "<Project>\r\n  <PropertyGroup>\r\n    <MainSource>Demo.dpr</MainSource>\r\n"
                  "    <DCC_UnitSearchPath>lib;$(BDS)\\lib;$(DCC_UnitSearchPath)</DCC_UnitSearchPath>\r\n"
                  "    <DCC_Namespace>Vcl;System</DCC_Namespace>\r\n  </PropertyGroup>\r\n"
                  "  <PropertyGroup Condition=\"'$(Config)'=='Debug'\">\r\n"
                  "    <DCC_Define>DEBUG;$(DCC_Define)</DCC_Define>\r\n  </PropertyGroup>\r\n</Project>\r\n");
        // SysUtils is a system unit through its scoped name.
        dir.Write("sysunits.dat", "System.SysUtils\r\n");
        dir.Write("path.dat", "");
    }
};

TEST_F(ProjectWindowTest, ADprojNamedOnTheCommandLineIsOpenedAsOpenWould)
{
    WriteDelphiProject();
    TFrmMain& w = Start();
    OpenFromCommandLine(w, {"quillmont", Q(dir / "app/Demo.dproj")});

    EXPECT_EQ(dialogs.OpenAsked.size(), 0u);
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
    EXPECT_EQ(ViewText(), dir / "app/Demo.dpr" + " [1] +\n\tForms.pas [4]\n\tMain.pas [3]\n");
    EXPECT_EQ(w.Panels[0]->text(), "Unknown macro $(BDS): folder $(BDS)\\lib left out");
    // The project's folder is current, and the open dialog proposes the project file next.
    EXPECT_EQ(QDir::currentPath(), Q((dir / "app")));
    EXPECT_EQ(w.OpenProject.FileName, Q(dir / "app/Demo.dproj"));

    // Show Details of the root lists what was taken from the project file.
    Select({0});
    w.ShowDetails1->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    const std::string details = dialogs.Messages[0].toStdString();
    EXPECT_NE(details.find("Main source: " + (dir / "app/Demo.dpr")), std::string::npos) << details;
    EXPECT_NE(details.find("Define: DEBUG (DCC_Define)"), std::string::npos) << details;
    EXPECT_NE(details.find("Unit scope: Vcl (DCC_Namespace)"), std::string::npos) << details;

    // Build reads the project file again.
    dir.Write("app/lib/Vcl.Forms.pas", CrLf("unit Vcl.Forms;\ninterface\nuses Extra;\nimplementation\nend.\n"));
    w.BtnBuild->click();
    EXPECT_EQ(ViewText(), dir / "app/Demo.dpr" + " [1]\n\tForms.pas [4]\n\t\tExtra.pas [4]\n\tMain.pas [3]\n");
}

TEST_F(ProjectWindowTest, OpeningAProjectFileSwitchesThePascalSyntaxOn)
{
    // The line rules take the commented-out clause; Pascal tokens skip the comment.
    dir.Write("App.dpr", "program App;\r\n{\r\nuses Ghost;\r\n}\r\nuses Own;\r\nbegin\r\nend.\r\n");
    dir.Write("Own.pas", "unit Own;\r\ninterface\r\nimplementation\r\nend.\r\n");
    dir.Write("App.dproj", "<Project><PropertyGroup><MainSource>App.dpr</MainSource></PropertyGroup></Project>");
    dir.Write("bad.lpi", "<CONFIG><ProjectOptions></CONFIG>");
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    TFrmMain& w = Start();
    const std::string pascalTree = dir / "App.dpr" + " [1] +\n\tOwn.pas [4]\n";
    auto readGhost = [&] { return ViewText().find("Ghost.pas") != std::string::npos; };

    // A main source keeps the syntax as it is.
    OpenProject("App.dpr");
    EXPECT_FALSE(w.PascalSyntax1->isChecked());
    EXPECT_TRUE(readGhost());
    // An invalid project file switches nothing.
    OpenProject("bad.lpi");
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_FALSE(w.PascalSyntax1->isChecked());
    // A project file does, through the dialog and from the command line alike.
    OpenProject("App.dproj");
    EXPECT_TRUE(w.PascalSyntax1->isChecked());
    EXPECT_TRUE(w.Scanner.PascalBuild());
    EXPECT_EQ(ViewText(), pascalTree);
    // The user can switch it off; Build keeps the user's choice.
    w.PascalSyntax1->trigger();
    EXPECT_FALSE(w.PascalSyntax1->isChecked());
    w.BtnBuild->click();
    EXPECT_FALSE(w.Scanner.PascalBuild());
    EXPECT_TRUE(readGhost());
    OpenFromCommandLine(w, {"quillmont", Q(dir / "App.dproj")});
    EXPECT_TRUE(w.PascalSyntax1->isChecked());
    EXPECT_TRUE(w.Scanner.PascalBuild());
    // A main source opened next is read in the syntax the check item shows.
    OpenProject("App.dpr");
    EXPECT_TRUE(w.PascalSyntax1->isChecked());
    EXPECT_FALSE(readGhost());
    EXPECT_EQ(dialogs.Errors.size(), 1u);
}

TEST_F(ProjectWindowTest, AnInvalidProjectFileChangesNothingAndADropOpensAnOverview)
{
    WriteDelphiProject();
    TFrmMain& w = Start();
    OpenFromCommandLine(w, {"quillmont", Q(dir / "app/Demo.dproj")});
    const std::string before = ViewText();
    dir.Write("bad.dproj", "<Project><PropertyGroup>");
    OpenFromCommandLine(w, {"quillmont", Q(dir / "bad.dproj")});
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_TRUE(dialogs.Errors[0].startsWith(Q("Invalid project file " + (dir / "bad.dproj") + ": "))) << dialogs.Errors[0].toStdString();
    EXPECT_EQ(ViewText(), before);

    // A dropped overview file is loaded as Load would.
    dir.Write("saved.lst", "Demo.dpr\r\n\tUnit1.pas\r\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir / "saved.lst"))});
    // As a drag from a file manager: it enters the window, then drops there.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_EQ(ViewText(), "Demo.dpr [0]\n\tUnit1.pas [0]\n");
    EXPECT_EQ(dialogs.Errors.size(), 1u);
}

} // namespace
