// The scanner in the Pascal syntax: what changes after a file is read as tokens (units told
// apart by name, .pp files, the project's in-paths, include files); the rest is the line rules'.
#include "core/Strings.h"
#include "scanner/Scanner.h"
#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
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
        {"sub/opts.pp*", "opts"},        // a quoted X.pp, as the Pascal syntax keeps it
        {"Net.P.pas*", "Net.P"},         // a dotted name whose last part is P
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
    // cthreads is a unit of Free Pascal's own library: not found, but not missing either.
    EXPECT_TRUE(f.status.empty());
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

// Which file a unit is, as Free Pascal 3.2.2 chose it compiling the same folders with
// `fpc -vut -Fuone -Futwo` from the project's folder: Name.pp before Name.pas in each place;
// the current folder, then the main source's, then the {$UNITPATH} folders of the unit naming
// it (from that unit's folder), then the search folders in order; the first place wins. An `in`
// path is tried as .pp first; one whose file is missing falls back to the search by name. A
// dotted name ending in P is a unit name (fpc looked for Net.P.pp, then Net.P.pas).
TEST(PascalScanTest, UnitFilesInTheCompilersOrder)
{
    Fixture f;
    f.scanner.SearchPaths = {"one", "two"};
    f.File("Demo.lpr", "program Demo;\nuses Here, Both, Mixed, Old, Net.P, Lib, Gone in 'gone/Gone.pas', Moved in 'sub/Moved.pas';\nbegin end.\n");
    f.File("HERE.PAS", "unit Here;\n");          // the current folder before every search folder
    f.File("one/Here.pp", "unit Here;\n");
    f.File("one/both.pas", "unit Both;\n");      // the first folder wins
    f.File("two/BOTH.PP", "unit Both;\n");
    f.File("two/Mixed.pas", "unit Mixed;\n");
    f.File("two/Mixed.pp", "unit Mixed;\n");     // .pp before .pas in a folder
    f.File("one/old.p", "unit Old;\n");          // .p only in MACPAS mode
    f.File("two/net.p.pas", "unit Net.P;\n");
    f.File("one/net.pp", "unit Net;\n");
    f.File("two/Lib.pas", "unit Lib;\n{$UNITPATH deep}\ninterface\nuses Inner;\nimplementation\nend.\n");
    f.File("two/deep/inner.pas", "unit Inner;\n");
    f.File("one/inner.pas", "unit Inner;\n");    // the naming unit's {$UNITPATH} comes first
    f.File("two/Gone.pas", "unit Gone;\n");
    f.File("sub/Moved.pas", "unit Moved;\n");
    f.File("sub/Moved.pp", "unit Moved;\n");
    f.Build("Demo.lpr");
    struct Case { const char* node, *file; } cases[] = {
        {"Here.pas", "HERE.PAS"},
        {"Both.pas", "one/both.pas"},
        {"Mixed.pas", "two/Mixed.pp"},
        {"Old.pas", "(none)"},
        {"Net.P.pas", "two/net.p.pas"},
        {"Inner.pas", "two/deep/inner.pas"},
        {"gone/Gone.pas", "two/Gone.pas"},
        {"sub/Moved.pas", "sub/Moved.pp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(f.FileOf(c.node), c.file);
    }
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Old.pas"});
}

// A project file whose main source lies in another folder (fpc run from the project's folder
// on src/app.lpr searched ./, then src/): the main source's folder after the current one.
TEST(PascalScanTest, TheMainSourcesFolderAfterTheCurrentOne)
{
    Fixture f;
    f.File("src/app.lpr", "program app;\nuses Near, Both;\nbegin end.\n");
    f.File("src/near.pas", "unit Near;\n");
    f.File("src/both.pas", "unit Both;\n");
    f.File("both.pas", "unit Both;\n");
    TProjectSettings project;
    project.ProjectFile = (f.dir.Path() / "app.lpi").string();
    project.MainSource = (f.dir.Path() / "src" / "app.lpr").string();
    f.scanner.BuildProject("app.lpi", project);
    EXPECT_EQ(f.FileOf("Near.pas"), "src/near.pas");
    EXPECT_EQ(f.FileOf("Both.pas"), "both.pas");
}

// The same choices made by the compiler itself, when one is installed: the unit sources
// `fpc -vut` reports found are the files the scan reads.
TEST(PascalScanTest, FilesReadAgreeWithTheInstalledCompiler)
{
    if (std::system("fpc -iV > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Free Pascal compiler installed";
    Fixture f;
    f.scanner.SearchPaths = {"one", "two"};
    const char* unit = "\ninterface\nimplementation\nend.\n";
    f.File("prog.lpr", "program prog;\nuses Here, Both, Mixed, Net.P, Lib, Moved in 'sub/Moved.pas', Gone in 'gone/Gone.pas';\nbegin\nend.\n");
    // fpc on Linux takes a file named as written, in lower case or in upper case; the scan
    // ignores letter case (projects written on Windows), so the fixture names agree with both.
    f.File("here.pas", std::string("unit Here;") + unit);
    f.File("one/here.pp", std::string("unit Here;") + unit);
    f.File("one/both.pas", std::string("unit Both;") + unit);
    f.File("two/both.pp", std::string("unit Both;") + unit);
    f.File("two/mixed.pas", std::string("unit Mixed;") + unit);
    f.File("two/mixed.pp", std::string("unit Mixed;") + unit);
    f.File("two/net.p.pas", std::string("unit Net.P;") + unit);
    f.File("one/net.pp", std::string("unit Net;") + unit);
    f.File("two/lib.pas", "unit Lib;\n{$UNITPATH deep}\ninterface\nuses Inner;\nimplementation\nend.\n");
    f.File("two/deep/inner.pas", std::string("unit Inner;") + unit);
    f.File("one/inner.pas", std::string("unit Inner;") + unit);
    f.File("sub/moved.pp", std::string("unit Moved;") + unit);
    f.File("sub/moved.pas", std::string("unit Moved;") + unit);
    f.File("two/gone.pas", std::string("unit Gone;") + unit);
    std::filesystem::create_directories(f.dir.Path() / "out");
    const std::string log = (f.dir.Path() / "fpc.log").string();
    ASSERT_EQ(std::system(("fpc -vut -Fuone -Futwo -FUout -FEout prog.lpr > " + log + " 2>&1").c_str()), 0)
        << f.dir.Read("fpc.log");
    std::set<std::string> compiler, scan;
    std::istringstream lines(f.dir.Read("fpc.log"));
    const std::string root = std::filesystem::canonical(f.dir.Path()).string();
    for (std::string line; std::getline(lines, line);) {
        // Searching file ./two/mixed.pp... found
        const std::string head = "Searching file ", tail = "... found";
        if (line.rfind(head, 0) != 0 || line.size() < head.size() + tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string file = line.substr(head.size(), line.size() - head.size() - tail.size());
        std::string_view stem = file;
        if (CutUnitExtension(stem) && file.find(".lpr") == std::string::npos && std::filesystem::exists(file))
            compiler.insert(std::filesystem::canonical(file).string());
    }
    f.Build("prog.lpr");
    for (const TTreeNode* n = f.scanner.Tree.First(); n; n = f.scanner.Tree.Next(n))
        if (!f.scanner.FileReadFor(n).empty())
            scan.insert(std::filesystem::canonical(f.scanner.FileReadFor(n)).string());
    EXPECT_EQ(scan, compiler);
    EXPECT_EQ(scan.size(), 8u);
    EXPECT_EQ(scan.count(root + "/here.pas"), 1u);
}

// lazbuild gives the compiler the project's own unit folders before those of its packages; the
// lists keep the packages' first for the line rules, whose last matching folder wins.
TEST(PascalScanTest, TheProjectsOwnFoldersBeforeItsPackages)
{
    for (bool pascal : {true, false}) {
        SCOPED_TRACE(pascal ? "Pascal syntax" : "line rules");
        Fixture f;
        f.scanner.PascalSyntax = pascal;
        f.File("Demo.lpr", "program Demo;\nuses Shared, Twice;\nbegin end.\n");
        for (const char* file : {"pkg/shared.pas", "own1/shared.pas", "own1/twice.pas", "own2/twice.pas"})
            f.File(file, "unit X;\n");
        TProjectSettings project;
        for (const char* folder : {"pkg", "own1", "own2"})
            project.UnitFolders.push_back((f.dir.Path() / folder).string());
        project.PackageUnitFolders = 1;
        f.scanner.BuildProject("Demo.lpr", project);
        EXPECT_EQ(f.FileOf("Shared.pas"), "own1/shared.pas");
        EXPECT_EQ(f.FileOf("Twice.pas"), pascal ? "own1/twice.pas" : "own2/twice.pas");
    }
}

TEST(PascalScanTest, DelphiTargetsReadPasFilesOnly)
{
    Fixture f;
    f.File("Demo.dpr", "program Demo;\nuses Both, OnlyPp;\nbegin end.\n");
    f.File("Both.pp", "unit Both;\n");
    f.File("Both.pas", "unit Both;\n");
    f.File("OnlyPp.pp", "unit OnlyPp;\n");
    f.Build("Demo.dpr");
    EXPECT_EQ(f.FileOf("Both.pas"), "Both.pas");
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : OnlyPp.pas"});
}

TEST(PascalScanTest, MacPasFilesNameDotPUnits)
{
    Fixture f;
    f.File("Demo.lpr", "program Demo;\n{$MODE MACPAS}\nuses Old;\nbegin end.\n");
    f.File("old.p", "unit Old;\n");
    f.Build("Demo.lpr");
    EXPECT_EQ(f.FileOf("Old.pas"), "old.p");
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

// Include files as Free Pascal 3.2.2 searched them (`fpc -vut`, {$I finc} in sub/a.pas with
// {$INCLUDEPATH incs}): ./sub/finc, finc, ./incs/finc, then ./sub/finc.inc, finc.inc,
// ./incs/finc.inc, then .pp, then .pas: each form in every place before the next form; the
// {$INCLUDEPATH} folder taken from the current folder, not the unit's.
TEST(PascalScanTest, IncludeFilesInTheCompilersOrder)
{
    Fixture f;
    f.scanner.SearchPaths = {"inc1"};
    f.File("Demo.lpr", "program Demo;\nbegin end.\n");
    TProjectSettings project;
    project.IncludeFolders = {(f.dir.Path() / "projinc").string()};
    f.scanner.BuildProject("Demo.lpr", project);
    f.scanner.AddIncludePathOfFile("incs");
    for (const char* file : {"src/a", "a.inc", "b.inc", "src/b.pp", "src/c.pp", "c.pas", "incs/d.inc", "inc1/d.inc",
                             "projinc/e.inc", "inc1/e.inc", "inc1/g.pas", "f.inc.inc", "src/h", "h.inc"})
        f.File(file, file);
    struct Case { const char* name, *found; } cases[] = {
        {"a", "src/a"},          // as written, before any .inc
        {"b", "b.inc"},          // .inc in the current folder before .pp beside the includer
        {"c", "src/c.pp"},       // .pp before .pas
        {"d", "incs/d.inc"},     // the file's {$INCLUDEPATH} before the search folders
        {"e", "projinc/e.inc"},  // the project's include folders before the search folders
        {"g", "inc1/g.pas"},     // the search folders last
        {"f.inc", "(none)"},     // a name with an extension is taken as written
        {"h.", "src/h"},         // `h.` as written, then without the dot (fpc read zqx for {$I zqx.})
        {"a.", "src/a"},
    };
    const std::string includer = (f.dir.Path() / "src" / "Sub.pas").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path, bytes;
        const bool found = f.scanner.FindIncludeFile(c.name, includer, path, bytes);
        EXPECT_EQ(found ? bytes : "(none)", c.found);
    }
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
