// The build settings above the tree (target, build mode, configuration and platform, defines),
// the status line's account of a build, and the line that marks the tree out of date.
#include "WindowFixture.h"

#include "BuildBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <filesystem>

namespace {

class BuildBarTest : public WindowTest {
protected:
    /// A Lazarus project with two build modes: Debug defines DBG, under which the program also
    /// uses DebugOnly.
    void WriteLazarusProject()
    {
        dir.Write("demo.lpr", "program demo;\nuses Shared{$IFDEF DBG}, DebugOnly{$ENDIF};\nbegin\nend.\n");
        dir.Write("shared.pas", "unit Shared;\ninterface\nimplementation\nend.\n");
        dir.Write("debugonly.pas", "unit DebugOnly;\ninterface\nuses Gone;\nimplementation\nend.\n");
        dir.Write("demo.lpi",
                  "<?xml version=\"1.0\"?>\n<CONFIG>\n  <ProjectOptions>\n"
                  "    <BuildModes Count=\"2\">\n      <Item1 Name=\"Default\" Default=\"True\"/>\n"
                  "      <Item2 Name=\"Debug\">\n        <CompilerOptions>\n"
                  "          <Other><CustomOptions Value=\"-dDBG\"/></Other>\n"
                  "        </CompilerOptions>\n      </Item2>\n    </BuildModes>\n"
                  "    <Units Count=\"1\"><Unit0><Filename Value=\"demo.lpr\"/></Unit0></Units>\n"
                  "  </ProjectOptions>\n</CONFIG>\n");
        dir.Write("sysunits.dat", "");
        dir.Write("path.dat", "");
    }

    /// The entries of `box`, as shown.
    static std::vector<QString> Entries(const QComboBox* box)
    {
        std::vector<QString> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemText(i));
        return out;
    }

    /// Picks the entry `text` of `box` as the user does, from its list.
    static void Pick(QComboBox* box, const QString& text)
    {
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
        emit box->activated(at);
    }

    /// The tree's node texts, a line each, indented by level (pictures and expansion aside:
    /// builds here differ in what they read).
    std::string Names() const
    {
        std::string out;
        window->Scanner.Tree.Walk([&](const TTreeNode* node, std::size_t level) {
            out.append(level, '\t');
            out += window->TreeModel->DataOf(node, Qt::DisplayRole).toString().toStdString() + "\n";
        });
        return out;
    }

    /// The status line's account of the last build.
    std::string Summary() const { return window->PnlBuildSummary->text().toStdString(); }

    /// True when `w` shows while the window does.
    bool Shows(const QWidget* w) const { return w->isVisibleTo(window.get()); }
};

TEST_F(BuildBarTest, TheBarShowsTheBuildModesOfAnLpiAndPickingOneRebuildsWithIt)
{
    WriteLazarusProject();
    TFrmMain& w = Start();
    TBuildBar& bar = *w.BuildBar;
    // Before a build the bar does not show: the window has its first layout.
    EXPECT_FALSE(Shows(&bar));
    EXPECT_EQ(Summary(), "");

    OpenProject("demo.lpi");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
    EXPECT_TRUE(Shows(&bar));
    const std::string root = dir / "demo.lpr";
    EXPECT_EQ(Names(), root + "\n\tShared.pas\n");
    EXPECT_TRUE(Shows(bar.CbBuildMode));
    EXPECT_FALSE(Shows(bar.CbConfig));
    EXPECT_FALSE(Shows(bar.CbPlatform));
    EXPECT_EQ(Entries(bar.CbBuildMode), (std::vector<QString>{"Default", "Debug"}));
    EXPECT_EQ(bar.CbBuildMode->currentText(), "Default");
    EXPECT_EQ(bar.CbTarget->currentText(), "fpc-linux-x86_64 (project's)");
    EXPECT_EQ(Summary(), "demo.lpi, Default, fpc-linux-x86_64, Pascal syntax, 1 unit, 0 not found");
    EXPECT_TRUE(bar.LblDefines->text().startsWith("Defines: ")) << bar.LblDefines->text().toStdString();
    EXPECT_FALSE(bar.LblDefines->text().contains("DBG"));

    // Picking the other mode builds again with its defines.
    Pick(bar.CbBuildMode, "Debug");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
    EXPECT_EQ(w.Scanner.ProjectOptions.BuildMode, "Debug");
    EXPECT_EQ(Names(), root + "\n\tShared.pas\n\tDebugOnly.pas\n\t\tGone.pas\n");
    EXPECT_EQ(bar.CbBuildMode->currentText(), "Debug");
    EXPECT_EQ(Summary(), "demo.lpi, Debug, fpc-linux-x86_64, Pascal syntax, 3 units, 1 not found");
    EXPECT_TRUE(bar.LblDefines->text().startsWith("Defines: DBG + ")) << bar.LblDefines->text().toStdString();
    EXPECT_TRUE(bar.LblDefines->toolTip().split('\n').contains("DBG"));

    // A target picked is the build's; the project's own stays the first entry.
    Pick(bar.CbTarget, "fpc-win64");
    EXPECT_EQ(w.Scanner.Target, "fpc-win64");
    EXPECT_EQ(bar.CbTarget->currentText(), "fpc-win64");
    EXPECT_EQ(bar.CbTarget->itemText(0), "fpc-linux-x86_64 (project's)");
    EXPECT_EQ(Summary(), "demo.lpi, Debug, fpc-win64, Pascal syntax, 3 units, 1 not found");
    Pick(bar.CbTarget, "fpc-linux-x86_64 (project's)");
    EXPECT_EQ(w.Scanner.Target, "");
    EXPECT_EQ(w.Scanner.BuildTarget(), "fpc-linux-x86_64");

    // The mode is the project's: another project, which has no Debug mode, is read in its own
    // default mode; an invalid one leaves the mode as it was.
    dir.Write("bad/demo.lpi", "<CONFIG>");
    dialogs.OpenAnswers.push_back(Q(dir / "bad/demo.lpi"));
    w.BtnOpen->click();
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(w.Scanner.ProjectOptions.BuildMode, "Debug");
    dialogs.Errors.clear();
    dir.Write("other/demo.lpr", "program demo;\nbegin\nend.\n");
    std::string other = dir.Read("demo.lpi");
    other.replace(other.find("\"Debug\""), 7, "\"Trace\"");
    dir.Write("other/demo.lpi", other);
    OpenProject("other/demo.lpi");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
    EXPECT_EQ(Entries(bar.CbBuildMode), (std::vector<QString>{"Default", "Trace"}));
    EXPECT_EQ(bar.CbBuildMode->currentText(), "Default");
    EXPECT_EQ(w.Scanner.ProjectOptions.BuildMode, "");
}

TEST_F(BuildBarTest, ADprojOffersItsConfigurationsAndPlatforms)
{
    dir.Write("Demo.dpr", CrLf("program Demo;\nuses {$IFDEF RELEASE}Fast{$ELSE}Checked{$ENDIF};\nbegin\nend.\n"));
    dir.Write("Demo.dproj",
              "<Project>\n  <PropertyGroup><MainSource>Demo.dpr</MainSource></PropertyGroup>\n"
              "  <PropertyGroup Condition=\"'$(Config)'=='Release'\"><DCC_Define>RELEASE</DCC_Define></PropertyGroup>\n"
              "  <PropertyGroup Condition=\"'$(Config)'=='Debug'\"><DCC_Define>DEBUG</DCC_Define></PropertyGroup>\n"
              "  <PropertyGroup Condition=\"'$(Platform)'=='Win32'\"/>\n"
              "  <PropertyGroup Condition=\"'$(Platform)'=='Win64'\"/>\n</Project>\n");
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    TFrmMain& w = Start();
    TBuildBar& bar = *w.BuildBar;
    OpenProject("Demo.dproj");
    EXPECT_FALSE(Shows(bar.CbBuildMode));
    EXPECT_TRUE(Shows(bar.CbConfig));
    EXPECT_TRUE(Shows(bar.CbPlatform));
    EXPECT_EQ(Entries(bar.CbConfig), (std::vector<QString>{"Release", "Debug"}));
    EXPECT_EQ(Entries(bar.CbPlatform), (std::vector<QString>{"Win32", "Win64"}));
    EXPECT_EQ(bar.CbConfig->currentText(), "Debug");
    EXPECT_EQ(Names(), dir / "Demo.dpr" + "\n\tChecked.pas\n");
    EXPECT_EQ(Summary(), "Demo.dproj, Debug, Win32, delphi-win32, Pascal syntax, 1 unit, 1 not found");

    Pick(bar.CbConfig, "Release");
    Pick(bar.CbPlatform, "Win64");
    EXPECT_EQ(Names(), dir / "Demo.dpr" + "\n\tFast.pas\n");
    EXPECT_EQ(Summary(), "Demo.dproj, Release, Win64, delphi-win64, Pascal syntax, 1 unit, 1 not found");
    EXPECT_TRUE(bar.LblDefines->text().startsWith("Defines: RELEASE + ")) << bar.LblDefines->text().toStdString();

    // Another project opened starts from its own default configuration and platform.
    dir.Write("Own.dproj", "<Project>\n  <PropertyGroup><MainSource>Demo.dpr</MainSource>\n"
                           "    <Config Condition=\"'$(Config)' == ''\">Release</Config>\n"
                           "    <Platform Condition=\"'$(Platform)'==''\">Win64</Platform></PropertyGroup>\n"
                           "  <PropertyGroup Condition=\"'$(Config)'=='Release'\"><DCC_Define>RELEASE</DCC_Define></PropertyGroup>\n"
                           "</Project>\n");
    OpenProject("Own.dproj");
    EXPECT_EQ(bar.CbConfig->currentText(), "Release");
    EXPECT_EQ(Names(), dir / "Demo.dpr" + "\n\tFast.pas\n");
    EXPECT_EQ(Summary(), "Own.dproj, Release, Win64, delphi-win64, Pascal syntax, 1 unit, 1 not found");
}

TEST_F(BuildBarTest, TogglingAnOptionMarksTheTreeOutOfDateUntilTheNextBuild)
{
    WriteProject();
    TFrmMain& w = Start();
    // Without a tree there is nothing out of date.
    w.PascalSyntax1->trigger();
    w.PascalSyntax1->trigger();
    EXPECT_FALSE(Shows(w.PnlOutOfDate));

    OpenProject();
    const std::string built = Names();
    EXPECT_EQ(w.Panels[0]->text().toStdString(), "Can't load file : Missing.pas");
    EXPECT_EQ(Summary(), "Demo.dpr, delphi-win32, line syntax, 4 units, 1 not found");

    struct Case {
        const char* name;
        QAction* option;
    } cases[] = {
        {"Hide System Units", w.HideSystemUnits1},
        {"Pascal Syntax", w.PascalSyntax1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.option->trigger();
        EXPECT_TRUE(Shows(w.PnlOutOfDate));
        EXPECT_EQ(w.PnlOutOfDate->Text->text(), "Options changed: Build to apply");
        EXPECT_EQ(Names(), built); // the tree waits for the build
        c.option->trigger();
        w.PnlOutOfDate->BtnBuild->click();
        EXPECT_FALSE(Shows(w.PnlOutOfDate));
        EXPECT_EQ(Names(), built);
    }

    // The next build says what it found, and drops the message of the one before.
    dir.Write("Missing.pas", CrLf("unit Missing;\ninterface\nimplementation\nend.\n"));
    w.HideSystemUnits1->trigger();
    w.HideSystemUnits1->trigger();
    ASSERT_TRUE(Shows(w.PnlOutOfDate));
    w.BtnBuild->click();
    EXPECT_FALSE(Shows(w.PnlOutOfDate));
    EXPECT_EQ(w.Panels[0]->text().toStdString(), "Info");
    EXPECT_EQ(Summary(), "Demo.dpr, delphi-win32, line syntax, 4 units, 0 not found");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(BuildBarTest, ALoadedOverviewIsNoBuildsTree)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    dialogs.SaveAnswers.push_back(Q(dir / "tree.lst"));
    w.BtnOverViewSave->click();
    w.PascalSyntax1->trigger();
    ASSERT_TRUE(Shows(w.PnlOutOfDate));
    dialogs.OpenAnswers.push_back(Q(dir / "tree.lst"));
    w.BtnLoad->click();
    EXPECT_FALSE(Shows(w.PnlOutOfDate));
    EXPECT_EQ(Summary(), "");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

// Not run by default:
//   quillmont_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*BuildBarPicture*'
// writes build-bar.png (a Lazarus project in its Debug mode), build-bar-delphi.png and
// out-of-date.png to the folder named by QUILLMONT_PICTURE (default: the system's temp folder).
TEST_F(BuildBarTest, DISABLED_BuildBarPicture)
{
    const QByteArray env = qgetenv("QUILLMONT_PICTURE");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    WriteLazarusProject();
    TFrmMain& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OpenProject("demo.lpi");
    Pick(w.BuildBar->CbBuildMode, "Debug");
    QTest::qWait(50);
    EXPECT_TRUE(w.grab().save(folder + "/build-bar.png"));
    w.HideSystemUnits1->trigger();
    QTest::qWait(50);
    EXPECT_TRUE(w.grab().save(folder + "/out-of-date.png"));
    w.PnlOutOfDate->BtnBuild->click();

    dir.Write("app/Demo.dpr", "program Demo;\nuses Main;\nbegin\nend.\n");
    dir.Write("app/Demo.dproj",
              "<Project>\n  <PropertyGroup><MainSource>Demo.dpr</MainSource></PropertyGroup>\n"
              "  <ItemGroup><BuildConfiguration Include=\"Debug\"/><BuildConfiguration Include=\"Release\"/></ItemGroup>\n"
              "  <ProjectExtensions><BorlandProject><Platforms><Platform value=\"Win32\">True</Platform>"
              "<Platform value=\"Win64\">True</Platform></Platforms></BorlandProject></ProjectExtensions>\n"
              "</Project>\n");
    OpenProject("app/Demo.dproj");
    QTest::qWait(50);
    EXPECT_TRUE(w.grab().save(folder + "/build-bar-delphi.png"));
}

} // namespace
