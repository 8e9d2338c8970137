// The scanner in the Pascal syntax: what changes after a file is read as tokens (units told
// apart by name, .pp files, the project's in-paths, include files); the rest is the line rules'.
#include "scanner/Scanner.h"
#include "ScanFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Fixture : TScanFixture {
    Fixture() { scanner.PascalSyntax = true; }
    std::string Build(const std::string& project)
    {
        scanner.BuildProject(project);
        return TreeText(scanner.Tree);
    }
    /// The file read for the first node whose text is `text`, relative to the fixture folder.
    std::string FileOf(const std::string& text) const
    {
        for (const TTreeNode* n = scanner.Tree.First(); n; n = scanner.Tree.Next(n))
            if (n->Text() == text && !scanner.FileReadFor(n).empty()) {
                std::string path = scanner.FileReadFor(n), root = std::filesystem::canonical(dir.Path()).string() + "/";
                return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
            }
        return "(none)";
    }
};

} // namespace

TEST(PascalScanTest, UnitNameOfDropsMarkFolderAndExtension)
{
    struct Case { const char* text, *name; } cases[] = {
        {"Globals.pas*", "Globals"},
        {" lib\\Utils.PAS ", "Utils"},
        {"sub/opts.pp.pas*", "opts"},    // a quoted X.pp completed as the quote rule does
        {"System.SysUtils.pas", "System.SysUtils"},
        {"old.p", "old"},
        {"Demo.dpr", "Demo.dpr"},        // a project keeps its extension
        {"A.pasZ", "A.pasZ"},
        {".pas", ".pas"},
        {"*", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnitNameOf(c.text), c.name);
    }
}

// A small project in the style of Free Pascal's own code: indented clauses with {$ifdef}
// branches, an include file of defines, .pp units, an include that sets a define the next
// clause tests, and a project's "in" path that other units name in another letter case.
TEST(PascalScanTest, FreePascalStyleProjectWholeTree)
{
    Fixture f;
    f.dir.Write("sysunits.dat", "");
    f.scanner.SetSystemUnits({"SysUtils", "Classes"});
    f.scanner.SearchPaths = {"units", "rtl"};
    f.File("demo.lpr", "program demo;\n\n{$mode objfpc}{$H+}\n{$i demodefs.inc}\n\nuses\n"
                       "  {$ifdef unix}\n  cthreads,\n  {$endif}\n  {$ifdef windows}\n  windows,\n  {$endif}\n"
                       "  SysUtils, Classes,\n  globals,\n  strutils in 'lib\\StrUtils.pas',\n  options;\n\n"
                       "begin\nend.\n");
    f.File("demodefs.inc", "{ defines shared by the demo }\n{$define USE_LOGGER}\n{$ifdef cpux86_64}\n"
                           "  {$define HAS_SSE}\n{$endif cpux86_64}\n");
    f.File("globals.pas", "unit globals;\n\n{$i demodefs.inc}\n\ninterface\n\n  uses\n    SysUtils,\n"
                          "{$ifdef USE_LOGGER}\n    logger,\n{$else}\n    nolog,\n{$endif}\n    Options;  // .pp\n\n"
                          "implementation\n\n  uses\n    {$ifndef HAS_SSE}slowmath,{$endif}\n    cpuinfo;\n\nend.\n");
    f.File("options.pp", "unit Options;\n\n{$mode objfpc}{$H+}\n\ninterface\n\nuses\n  strUTILS;\n\n"
                         "implementation\n\n{$I SETDEBUG.inc}\n\nuses\n  {$IFDEF OPT_DEBUG}\n  dbgdump,\n  {$ENDIF}\n"
                         "  Globals;\n\nend.\n");
    f.File("lib/StrUtils.pas", "unit StrUtils;\ninterface\nuses SysUtils, dbgdump;\nimplementation\nend.\n");
    f.File("rtl/strutils.pas", "unit strutils;\ninterface\nuses wrongone;\nimplementation\nend.\n");
    f.File("units/setdebug.inc", "{$define OPT_DEBUG}\n");
    f.File("units/logger.pas", "unit logger;\ninterface\nuses\n  SysUtils;\nimplementation\nend.\n");
    f.File("units/cpuinfo.pp", "unit cpuinfo;\ninterface\nuses globals;\nimplementation\nend.\n");
    f.File("units/dbgdump.pas", "unit dbgdump;\ninterface\nimplementation\nend.\n");
    f.File("units/nolog.pas", "unit nolog;\ninterface\nuses never;\nimplementation\nend.\n");
    f.File("units/slowmath.pas", "unit slowmath;\ninterface\nuses never;\nimplementation\nend.\n");
    ASSERT_EQ(f.Build("demo.lpr"), "demo.lpr [1]\n"
                                   "\tcthreads.pas [4]\n"
                                   "\tglobals.pas [4]\n"
                                   "\t\tlogger.pas [4]\n"
                                   "\t\tOptions.pas [4]\n"
                                   "\t\t\tstrUTILS.pas [4]\n"
                                   "\t\t\t\tdbgdump.pas [4]\n"
                                   "\t\t\tdbgdump.pas [5]\n"
                                   "\t\t\tGlobals.pas [5]\n"
                                   "\t\tcpuinfo.pas [5]\n"
                                   "\t\t\tglobals.pas [4]\n"
                                   "\tlib\\StrUtils.pas [3]\n"
                                   "\toptions.pas [4]\n");
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : cthreads.pas"});
    EXPECT_EQ(f.FileOf("Options.pas"), "options.pp");
    EXPECT_EQ(f.FileOf("strUTILS.pas"), "lib/StrUtils.pas");
    EXPECT_EQ(f.FileOf("cpuinfo.pas"), "units/cpuinfo.pp");
    const TTreeNode* options = f.scanner.Tree.TopLevel()[0]->Children()[1]->Children()[1];
    EXPECT_EQ(f.scanner.DetailsOf(const_cast<TTreeNode*>(options)).Message,
              "Unit Name :Options.pas*\nFile :" + std::filesystem::canonical(f.dir.Path()).string() + "/options.pp");
    // The current-file list shows the lines of the file read last.
    EXPECT_EQ(f.scanner.CurrentFile.Lines().front(), "unit cpuinfo;");

    // The line rules on the same files: both {$ifdef} branches, no indented clause, no .pp file.
    f.status.clear();
    f.scanner.PascalSyntax = false;
    EXPECT_EQ(f.Build("demo.lpr"), "demo.lpr [1]\n\tcthreads.pas [4]\n\twindows.pas [4]\n\tglobals.pas [4]\n"
                                   "\tlib\\StrUtils.pas [3]\n\t\tdbgdump.pas [4]\n\toptions.pas [4]\n");
    EXPECT_EQ(f.status.back(), "Can't load file : options.pas");
}

TEST(PascalScanTest, UnitsAreToldApartByNameInAnyLetterCase)
{
    Fixture f;
    f.File("Demo.dpr", "program Demo;\nuses Common, common, Main, Utils in 'lib\\Utils.pas';\nbegin end.\n");
    f.File("COMMON.PAS", "unit Common;\ninterface\nuses X;\nimplementation\nend.\n");
    f.File("X.pas", "unit X;\n");
    f.File("lib/Utils.pas", "unit Utils;\n");
    f.File("Utils.pas", "unit Utils;\ninterface\nuses Wrong;\nimplementation\nend.\n");
    f.File("Main.pas", "unit Main;\ninterface\nimplementation\nuses UTILS, COMMON, Fresh, fresh;\nend.\n");
    EXPECT_EQ(f.Build("Demo.dpr"), "Demo.dpr [1]\n"
                                   "\tCommon.pas [4]\n\t\tX.pas [4]\n"
                                   "\tcommon.pas [4]\n"
                                   "\tMain.pas [4]\n"
                                   "\t\tUTILS.pas [5]\n"   // the project's Utils, still pending, is the same unit
                                   "\t\tCOMMON.pas [5]\n"
                                   "\t\tFresh.pas [5]\n"
                                   "\t\tfresh.pas [5]\n"
                                   "\tlib\\Utils.pas [3]\n");
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Fresh.pas"});
    EXPECT_EQ(f.FileOf("lib\\Utils.pas"), "lib/Utils.pas");
}

TEST(PascalScanTest, UnitFilesAsPasPpOrPInEachPlaceTheLastFolderWinning)
{
    Fixture f;
    f.scanner.SearchPaths = {"one", "two"};
    f.File("Demo.dpr", "uses Here, Both, Mixed, Old;\n");
    f.File("here.p", "unit Here;\n");          // as named, before every folder
    f.File("two/Here.pas", "unit Here;\n");
    f.File("one/both.pas", "unit Both;\n");
    f.File("two/BOTH.PP", "unit Both;\n");        // the later folder wins
    f.File("one/Mixed.pp", "unit Mixed;\n");
    f.File("one/Mixed.pas", "unit Mixed;\n");     // .pas first within a folder
    f.File("two/old.p", "unit Old;\n");
    std::filesystem::create_directories(f.dir.Path() / "Old.pas"); // a folder is no file
    f.Build("Demo.dpr");
    EXPECT_EQ(f.FileOf("Here.pas"), "here.p");
    EXPECT_EQ(f.FileOf("Both.pas"), "two/BOTH.PP");
    EXPECT_EQ(f.FileOf("Mixed.pas"), "one/Mixed.pas");
    EXPECT_EQ(f.FileOf("Old.pas"), "two/old.p");
    EXPECT_TRUE(f.status.empty());
}

TEST(PascalScanTest, IncludeFilesBesideTheIncluderThenTheProjectThenTheSearchFolders)
{
    Fixture f;
    f.scanner.SearchPaths = {"inc1", "inc2"};
    f.File("Demo.dpr", "uses Sub in 'src\\Sub.pas';\n");
    f.File("src/Sub.pas", "unit Sub;\ninterface\nuses\n  {$I near.inc}\n  {$I proj}\n  {$I Far.INC}\n  {$I ..\\src\\near.inc}\n"
                          "  {$I folder.inc}\n  {$I unreadable.inc}\n  {$I none.inc}\n  Last;\nimplementation\nend.\n");
    f.File("src/near.inc", "FromNear,");
    f.File("near.inc", "NotNear,");
    f.File("proj.inc", "FromProject,");
    f.File("inc1/proj.inc", "NotProject,");
    f.File("inc1/far.inc", "FromInc1,");
    f.File("inc2/far.inc", "NotInc2,");
    f.File("unreadable.inc", "Hidden,");
    ::chmod((f.dir / "unreadable.inc").c_str(), 0);
    bool rootReads = ::access((f.dir / "unreadable.inc").c_str(), R_OK) == 0;
    std::filesystem::create_directories(f.dir.Path() / "inc2" / "folder.inc");
    f.scanner.AutoScan = false;
    f.Build("Demo.dpr");
    ASSERT_EQ(f.scanner.RootNode->Children().size(), 1u);
    f.scanner.ExpandByUser(f.scanner.RootNode->Children()[0]);
    std::string expected = "Demo.dpr [1]\n\tsrc\\Sub.pas [3]\n\t\tFromNear.pas* [4]\n\t\tFromProject.pas* [4]\n"
                           "\t\tFromInc1.pas* [4]\n\t\tFromNear.pas* [4]\n";
    if (rootReads)
        expected += "\t\tHidden.pas* [4]\n";
    EXPECT_EQ(TreeText(f.scanner.Tree), expected + "\t\tLast.pas* [4]\n");
    std::vector<std::string> missing = {"Can't load file : folder.inc"};
    if (!rootReads)
        missing.push_back("Can't load file : unreadable.inc");
    missing.push_back("Can't load file : none.inc");
    EXPECT_EQ(f.status, missing);
}

TEST(PascalScanTest, EveryFileStartsFromTheBuildsDefines)
{
    // A's {$DEFINE} does not reach B; the build's defines come from the target, then the list.
    Fixture f;
    f.scanner.DefineSettings = {"FROMLIST", "LEVEL=3"};
    f.File("Demo.dpr", "uses A, B;\n");
    f.File("A.pas", "unit A;\n{$DEFINE INA}\ninterface\nuses {$IFDEF INA} SeenInA, {$ENDIF} {$IF LEVEL >= 3} Level3 {$ELSE} Low {$IFEND};\n");
    f.File("B.pas", "unit B;\ninterface\nuses {$IFDEF INA} Leaked, {$ENDIF} {$IFDEF FROMLIST} Listed, {$ENDIF}\n"
                    "  {$IFDEF MSWINDOWS} Win {$ELSE} NoWin {$ENDIF};\n");
    f.scanner.AutoScan = false;
    f.Build("Demo.dpr");
    for (TTreeNode* n : std::vector<TTreeNode*>(f.scanner.RootNode->Children()))
        f.scanner.ExpandByUser(n);
    // A .dpr project takes the Delphi Win32 target: MSWINDOWS is defined.
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tA.pas [4]\n\t\tSeenInA.pas* [4]\n\t\tLevel3.pas* [4]\n"
                                        "\tB.pas [4]\n\t\tListed.pas* [4]\n\t\tWin.pas* [4]\n");
    f.scanner.Target = "fpc-linux-x86_64";
    f.Build("Demo.dpr");
    ASSERT_EQ(f.scanner.RootNode->Children().size(), 2u);
    f.scanner.ExpandByUser(f.scanner.RootNode->Children()[1]);
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tA.pas* [4]\n\tB.pas [4]\n\t\tListed.pas* [4]\n\t\tNoWin.pas* [4]\n");
}

TEST(PascalScanTest, TheSwitchTakesEffectAtTheNextBuild)
{
    Fixture f;
    f.scanner.AutoScan = false;
    f.File("Demo.dpr", "program Demo;\n  uses A;\nbegin end.\n");
    f.File("A.pas", "unit A;\ninterface\n  uses B;\nimplementation\nend.\n");
    f.Build("Demo.dpr");
    ASSERT_EQ(f.scanner.RootNode->Children().size(), 1u);
    f.scanner.PascalSyntax = false;
    f.scanner.ExpandByUser(f.scanner.RootNode->Children()[0]); // still read as tokens
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tA.pas [4]\n\t\tB.pas* [4]\n");
    EXPECT_TRUE(f.scanner.PascalBuild());
    f.scanner.Rebuild();
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n");
    EXPECT_FALSE(f.scanner.PascalBuild());
}
