// Project files read into settings: folders, defines and scopes compared as lists, and the
// trees the scanner builds from them.
#include "projects/ProjectSettings.h"
#include "projects/LazarusConditionals.h"
#include "projects/MacroExpansion.h"

#include "core/Errors.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"
#include "ScanFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kData = std::string(QUILLMONT_TEST_DATA) + "/projects";

/// `list` with the fixture folder written as "D".
std::vector<std::string> Rel(const std::vector<std::string>& list)
{
    std::vector<std::string> out;
    for (std::string s : list) {
        for (std::size_t at; (at = s.find(kData)) != std::string::npos;)
            s.replace(at, kData.size(), "D");
        out.push_back(s);
    }
    return out;
}

using TList = std::vector<std::string>;

TProjectOptions LazarusOptions()
{
    TProjectOptions options;
    options.LazarusDir = kData + "/lazarus-dir";
    return options;
}

std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TQmError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(ProjectSettings, LazarusBuildModesMacrosConditionalsAndPackageChain)
{
    struct Case {
        const char* name;
        const char* mode;
        TList units, includes, defines, status;
    };
    const TList packages = {"D/lazarus/packages/pkga", "D/lazarus/packages/pkga/source", "D/lazarus/packages/pkgb",
                            "D/lazarus-dir/lcl", "D/lazarus-dir/lcl/widgetset"};
    // The packages' folders come first: the project's own, searched last, win.
    auto with = [&](TList own) {
        TList all = packages;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    const Case cases[] = {
        // The default mode takes the project's own options: macros for linux/x86_64/gtk2, the
        // conditionals' branch for linux, -Fu of the custom options; the package chain adds
        // each package once (PkgB requires PkgA back) with its usage defines only.
        {"default mode", "",
         with({"D/lazarus/app/src", "D/lazarus/app/platform/unix/linux", "D/lazarus-dir/extra",
               "D/lazarus/shared/x86_64-3.2.2", "D/lazarus/app/linuxonly", "D/lazarus/shared/extra"}),
         {"D/lazarus/app/inc"},
         {"BASE", "WIDGET_gtk2", "LINUXONLY", "PKGA", "PKGB_LINUX", "LCLgtk2"},
         {"Unknown macro $(ProjOutDir): folder $(ProjOutDir) left out",
          "Unknown macro $(PkgOutDir): folder $(PkgOutDir) left out", "Can't find package Missing"}},
        // A named mode (any letter case) has options of its own and sets LCLWidgetType by its
        // macro values, which the conditionals and the packages see.
        {"release mode", "RELEASE", with({"D/lazarus/app/src", "D/lazarus/app/release"}), {},
         {"RELEASE", "QT", "PKGA", "PKGB_LINUX", "LCLqt5"},
         {"Unknown macro $(PkgOutDir): folder $(PkgOutDir) left out", "Can't find package Missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectOptions options = LazarusOptions();
        options.BuildMode = c.mode;
        TProjectSettings s = ReadProjectFile(kData + "/lazarus/app/demo.lpi", options);
        EXPECT_EQ(Rel({s.MainSource}), TList{"D/lazarus/app/demo.lpr"});
        EXPECT_EQ(Rel(s.UnitFolders), c.units);
        EXPECT_EQ(Rel(s.IncludeFolders), c.includes);
        EXPECT_EQ(s.Defines, c.defines);
        EXPECT_EQ(s.Status, c.status);
        EXPECT_EQ(s.Target, "fpc-linux-x86_64");
        EXPECT_FALSE(s.IsPackage);
    }
    TProjectOptions unknown = LazarusOptions();
    unknown.BuildMode = "Nightly";
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(kData + "/lazarus/app/demo.lpi", unknown); }),
              "Invalid project file " + kData + "/lazarus/app/demo.lpi: no build mode Nightly");
}

TEST(ProjectSettings, DelphiConfigurationsPlatformsAndUnknownMacros)
{
    struct Case {
        const char* config;
        const char* platform;
        TList units, defines, scopes, status;
        const char* target;
    };
    const Case cases[] = {
        // Debug/Win32: the condition of one property ('$(Platform)'=='Win32') adds a folder
        // naming $(BDSCOMMONDIR); the project's own default platform (Win64) does not apply.
        {"Debug", "Win32", {"D/delphi/debuglib", "D/delphi/lib"}, {"DEBUG", "BASE"}, {"Data.Win", "Vcl", "System", "Winapi"},
         {"Unknown macro $(BDSCOMMONDIR): folder $(BDSCOMMONDIR)\\dcp left out",
          "Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"},
         "delphi-win32"},
        // Cfg_2_Win64 adds its define before those of Cfg_2 and Base (self-references append).
        {"Debug", "Win64", {"D/delphi/debuglib", "D/delphi/lib"}, {"WIN64ONLY", "DEBUG", "BASE"}, {"Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win64"},
        {"Release", "Win32", {"D/delphi/lib"}, {"RELEASE", "BASE"}, {"Data.Win", "Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win32"},
        // None chosen: the file's own default configuration and platform (Release, Win64).
        {"", "", {"D/delphi/lib"}, {"RELEASE", "BASE"}, {"Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win64"},
        // A configuration the file does not know: only the base settings.
        {"Profile", "Win32", {"D/delphi/lib"}, {"BASE"}, {"Data.Win", "Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + "/" + c.platform);
        TProjectOptions options;
        options.Config = c.config;
        options.Platform = c.platform;
        TProjectSettings s = ReadProjectFile(kData + "/delphi/demo.dproj", options);
        EXPECT_EQ(Rel({s.MainSource}), TList{"D/delphi/demo.dpr"});
        EXPECT_EQ(Rel(s.UnitFolders), c.units);
        EXPECT_EQ(Rel(s.IncludeFolders), c.units);
        EXPECT_EQ(s.Defines, c.defines);
        EXPECT_EQ(s.UnitScopes, c.scopes);
        EXPECT_EQ(s.Status, c.status);
        EXPECT_EQ(s.Target, c.target);
    }
}

TEST(ProjectSettings, MsBuildConditions)
{
    // Conditions as the files write them, against Config=Debug, Platform=Win32, A=x.
    struct Case {
        const char* condition;
        bool expected;
    } cases[] = {
        {"", true},
        {"'$(Config)'=='Debug'", true},
        {"'$(Config)'=='debug'", true}, // MSBuild compares ignoring letter case
        {"'$(Config)'!='Debug'", false},
        {"'$(Undefined)'==''", true},
        {"'$(A)'!='' and '$(Platform)'=='Win64'", false},
        {"('$(Platform)'=='Win32' and '$(A)'=='x') or '$(B)'!=''", true},
        {"!('$(A)'=='x')", false},
        {"Exists('$(BDS)\\Bin\\CodeGear.Delphi.Targets')", false},
        {"'$(A)'==", false}, // unreadable: false
        {"true", true},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        std::string xml = "<Project><PropertyGroup><A>x</A></PropertyGroup><PropertyGroup><MainSource>no.dpr</MainSource>"
                          "<Hit Condition=\"" + std::string(c.condition) + "\">1</Hit></PropertyGroup>"
                          "<PropertyGroup Condition=\"'$(Hit)'=='1'\"><DCC_Define>HIT</DCC_Define></PropertyGroup></Project>";
        // Attribute text: quotes stay, ampersands and angle brackets need no escape here.
        TProjectSettings s = ReadProjectFile(dir.Write("c.dproj", xml), TProjectOptions{});
        EXPECT_EQ(s.Defines == TList{"HIT"}, c.expected);
    }
}

TEST(ProjectSettings, PackagesOpenedDirectly)
{
    TProjectSettings dpk = ReadProjectFile(kData + "/delphi/demo.dpk", TProjectOptions{});
    EXPECT_TRUE(dpk.IsPackage);
    ASSERT_EQ(dpk.PackageUnits.size(), 3u);
    EXPECT_EQ(dpk.PackageUnits[0].Name + "|" + dpk.PackageUnits[0].Path, "Main|Main.pas");
    EXPECT_EQ(dpk.PackageUnits[1].Name + "|" + dpk.PackageUnits[1].Path, "Helper|");
    EXPECT_EQ(dpk.PackageUnits[2].Name + "|" + dpk.PackageUnits[2].Path, "Vcl.Forms|");
    EXPECT_EQ(dpk.Target, "delphi-win32");

    TProjectSettings lpk = ReadProjectFile(kData + "/lazarus/packages/pkga/pkga.lpk", LazarusOptions());
    EXPECT_TRUE(lpk.IsPackage);
    ASSERT_EQ(lpk.PackageUnits.size(), 2u); // readme.txt is no unit
    EXPECT_EQ(lpk.PackageUnits[0].Path, "source\\pkgunit.pas");
    EXPECT_EQ(lpk.PackageUnits[1].Name, "PkgRegister");
    // Opened as the project, the package's own options count; the chain ends at PkgA again.
    EXPECT_EQ(lpk.Defines, (TList{"ONLY_WHEN_BUILDING_PKGA", "PKGB_LINUX", "LCLgtk2"}));
    EXPECT_EQ(Rel(lpk.UnitFolders), (TList{"D/lazarus/packages/pkgb", "D/lazarus-dir/lcl", "D/lazarus-dir/lcl/widgetset",
                                           "D/lazarus/packages/pkga", "D/lazarus/packages/pkga/source"}));
}

TEST(ProjectSettings, LazarusConditionalsScripts)
{
    const std::map<std::string, std::string> macros = {{"TARGETOS", "linux"}, {"LCLWIDGETTYPE", "gtk2"}, {"LAZ_FULLVERSION", "2020600"}};
    struct Case {
        const char* name;
        const char* script;
        const char* unitPath; // what UNITPATH ends as
        bool failed;
    } cases[] = {
        {"if/else chain", "if TargetOS='win32' then UnitPath:='w' else if TargetOS='linux' then UnitPath:='l' else UnitPath:='o';", "l", false},
        {"begin/end and +=", "UnitPath := 'a;';\nif LCLWidgetType+''='gtk2' then begin\n  UnitPath += 'b;'; // gtk\nend;", "a;b;", false},
        {"numbers", "if Laz_FullVersion >= 4990000 then UnitPath := 'new' else UnitPath := 'old';", "old", false},
        {"not, or, defined", "if not defined(Nothing) or undefined(TargetOS) then UnitPath := 'x';", "x", false},
        {"comments of three kinds", "{ a } (* b *) // c\nUnitPath := 'y';", "y", false},
        {"unreadable: what was set stays", "UnitPath := 'z'; if then", "z", true},
        {"unterminated string", "UnitPath := 'open", "open", false},
        {"nesting too deep stops, no crash", nullptr, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = c.script ? c.script : std::string(100000, '(');
        bool failed = false;
        auto vars = RunLazarusConditionals(script, macros, &failed);
        EXPECT_EQ(vars["UNITPATH"], c.unitPath);
        EXPECT_EQ(failed, c.failed);
    }
}

TEST(ProjectSettings, BadProjectFiles)
{
    TTempDir dir;
    const std::string broken = dir.Write("broken.lpi", "<?xml version=\"1.0\"?>\n<CONFIG><ProjectOptions>\n</CONFIG>\n");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(broken, {}); }),
              "Invalid project file " + broken + ": Start-end tags mismatch at offset 49");
    const std::string notXml = dir.Write("x.dproj", "program X; begin end.");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(notXml, {}); }).rfind("Invalid project file " + notXml + ": ", 0), 0u);
    const std::string noMain = dir.Write("nomain.dproj", "<Project><PropertyGroup/></Project>");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(noMain, {}); }), "Invalid project file " + noMain + ": no MainSource");
    const std::string other = dir.Write("other.lpi", "<CONFIG><Something/></CONFIG>");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(other, {}); }),
              "Invalid project file " + other + ": neither ProjectOptions nor Package");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(dir / "absent.dproj", {}); }), "Cannot open file " + (dir / "absent.dproj"));

    // Billion laughs: the entities are never declared, so nothing grows.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += " <!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<Project><PropertyGroup><MainSource>&lol9;</MainSource></PropertyGroup></Project>\n";
    const auto start = std::chrono::steady_clock::now();
    TProjectSettings s = ReadProjectFile(dir.Write("laughs.dproj", laughs), {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(std::filesystem::path(s.MainSource).filename(), "&lol9;");

    // Elements nested a million deep: read without recursion, then refused for what is missing.
    std::string deep = "<CONFIG>";
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</a>";
    deep += "</CONFIG>";
    const std::string deepFile = dir.Write("deep.lpi", deep);
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(deepFile, {}); }),
              "Invalid project file " + deepFile + ": neither ProjectOptions nor Package");

    // A huge file is refused by its size, unread (a sparse file of 100 MB).
    const std::string huge = dir / "huge.lpi";
    { std::ofstream(huge) << "<CONFIG>"; }
    std::filesystem::resize_file(huge, 100u << 20);
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(huge, {}); }), "Invalid project file " + huge + ": larger than 16 MB");
}

TEST(ProjectBuild, WholeTreeOfEachKind)
{
    struct Case {
        const char* name;
        std::string file;
        std::string tree;
        TList status;
    };
    const Case cases[] = {
        // The folders of the build mode, the conditionals and the package chain find every unit.
        {"lpi", "lazarus/app/demo.lpi",
         "D/lazarus/app/demo.lpr [1]\n\tHelper.pas [4]\n\t\tLinuxOnly.pas [5]\n\tPkgUnit.pas [4]\n\t\tPkgBUnit.pas [4]\n"
         "\tPlatformed.pas [4]\n",
         {"Unknown macro $(ProjOutDir): folder $(ProjOutDir) left out",
          "Unknown macro $(PkgOutDir): folder $(PkgOutDir) left out", "Can't find package Missing"}},
        // Forms is found as lib/Vcl.Forms.pas through its scope; SysUtils is a system unit
        // through System.SysUtils; the node texts stay as the clause names them.
        {"dproj", "delphi/demo.dproj",
         "D/delphi/demo.dpr [1]\n\tForms.pas [4]\n\tMain.pas [3]\n\t\tWindows.pas [4]\n\t\tHelper.pas [4]\n",
         {"Unknown macro $(BDSCOMMONDIR): folder $(BDSCOMMONDIR)\\dcp left out",
          "Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out", "Can't load file : Windows.pas"}},
        // A package's units are the root's units.
        {"dpk", "delphi/demo.dpk",
         "D/delphi/demo.dpk [1]\n\tMain.pas [3]\n\t\tWindows.pas [4]\n\t\tHelper.pas [4]\n\tHelper.pas [4]\n\tVcl.Forms.pas [4]\n",
         {"Can't load file : Windows.pas", "Can't load file : Helper.pas", "Can't load file : Vcl.Forms.pas"}},
        // Each file the package lists is a file unit, its .pp file too.
        {"lpk", "lazarus/packages/pkga/pkga.lpk",
         "D/lazarus/packages/pkga/pkga.lpk [1]\n\tsource\\pkgunit.pas [3]\n\t\tPkgBUnit.pas [4]\n\tpkgregister.pp [3]\n",
         {"Unknown macro $(PkgOutDir): folder $(PkgOutDir) left out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = kData + "/" + c.file;
        TChangeDir cd(std::filesystem::path(file).parent_path());
        TScanner scanner;
        std::vector<std::string> status;
        scanner.OnStatus = [&](const std::string& s) { status.push_back(s); };
        scanner.ProjectOptions.LazarusDir = kData + "/lazarus-dir";
        scanner.SetSystemUnits({"System.SysUtils"});
        scanner.BuildProject(file);
        EXPECT_EQ(Rel({TreeText(scanner.Tree)})[0], c.tree);
        EXPECT_EQ(status, c.status);
    }
}

TEST(ProjectBuild, ScopesFromSettingsAndFoldersAfterPathDat)
{
    TScanFixture f;
    f.File("Demo.dpr", "program Demo;\nuses\n  Forms, Grid;\nbegin\nend.\n");
    f.File("a/Vcl.Forms.pas", "unit Vcl.Forms;\ninterface\nuses FromA;\nimplementation\nend.\n");
    f.File("b/Vcl.Forms.pas", "unit Vcl.Forms;\ninterface\nuses FromB;\nimplementation\nend.\n");
    f.File("b/Grid.pas", "unit Grid;\ninterface\nuses FromB;\nimplementation\nend.\n");
    f.File("a/Grid.pas", "unit Grid;\ninterface\nuses FromA;\nimplementation\nend.\n");
    f.File("p.dproj", "<Project><PropertyGroup><MainSource>Demo.dpr</MainSource>"
                      "<DCC_UnitSearchPath>a</DCC_UnitSearchPath></PropertyGroup></Project>");
    f.scanner.SearchPaths = {"b"};
    f.scanner.UnitScopes = {"Vcl"};
    f.scanner.BuildProject(f.dir / "p.dproj");
    // The project's folder a comes after path.dat's b: the last match, a, wins, also for a
    // unit found under its scope name.
    EXPECT_EQ(Rel({TreeText(f.scanner.Tree, false)})[0],
              f.dir / "Demo.dpr" + "\n\tForms.pas\n\t\tFromA.pas\n\tGrid.pas\n\t\tFromA.pas\n");
    // Show Details of the root lists what was taken from the project file.
    EXPECT_EQ(f.scanner.DetailsOf(f.scanner.RootNode).Message,
              "Project file: " + (f.dir / "p.dproj") + "\nConfiguration: Debug\nPlatform: Win32\nMain source: " +
                  (f.dir / "Demo.dpr") + "\nUnit folder: " + (f.dir / "a") + " (DCC_UnitSearchPath)\nInclude folder: " +
                  (f.dir / "a") + " (DCC_UnitSearchPath)");
}

TEST(ProjectBuild, InvalidProjectChangesNothingAndMissingMainSourceIsReported)
{
    TScanFixture f;
    f.File("Demo.dpr", "program Demo;\nuses\n  Main;\nbegin\nend.\n");
    f.File("Main.pas", "unit Main;\ninterface\nimplementation\nend.\n");
    f.scanner.BuildProject(f.dir / "Demo.dpr");
    const std::string before = TreeText(f.scanner.Tree);
    const std::string bad = f.dir.Write("bad.dproj", "<Project><PropertyGroup>");
    EXPECT_EQ(ErrorOf([&] { f.scanner.BuildProject(bad); }).rfind("Invalid project file " + bad + ": ", 0), 0u);
    EXPECT_EQ(TreeText(f.scanner.Tree), before);
    EXPECT_EQ(f.scanner.ProjectFileName, f.dir / "Demo.dpr");

    const std::string noSource = f.dir.Write("gone.dproj", "<Project><PropertyGroup><MainSource>Gone.dpr</MainSource></PropertyGroup></Project>");
    EXPECT_EQ(ErrorOf([&] { f.scanner.BuildProject(noSource); }), "Cannot open file " + (f.dir / "Gone.dpr"));
    EXPECT_EQ(TreeText(f.scanner.Tree), f.dir / "Gone.dpr" + " [1]\n");
}

TEST(ProjectBuild, ProjectDefinesAndTargetReachThePascalSyntax)
{
    struct Case {
        const char* name;
        const char* config;
        const char* platform;
        const char* tree;
    } cases[] = {
        // Debug's DCC_Define gives DEBUG; a .dproj builds for Delphi on Windows (MSWINDOWS, WIN32).
        {"debug win32", "Debug", "Win32", "\tDebugOnly.pas*\n\tWinOnly.pas*\n\tWin32Only.pas*\n"},
        {"release win64", "Release", "Win64", "\tReleaseOnly.pas*\n\tWinOnly.pas*\n\tWin64Only.pas*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScanFixture f;
        f.File("App.dpr", "program App;\nuses\n  {$IFDEF DEBUG} DebugOnly {$ELSE} ReleaseOnly {$ENDIF},\n"
                          "  {$IFDEF MSWINDOWS} WinOnly {$ELSE} Elsewhere {$ENDIF},\n"
                          "  {$IFDEF WIN64} Win64Only {$ELSE} Win32Only {$ENDIF};\nbegin\nend.\n");
        f.File("App.dproj", "<Project><PropertyGroup Condition=\"'$(Config)'=='Debug'\"><DCC_Define>DEBUG;$(DCC_Define)</DCC_Define>"
                            "</PropertyGroup><PropertyGroup><MainSource>App.dpr</MainSource></PropertyGroup></Project>");
        f.scanner.PascalSyntax = true;
        f.scanner.AutoScan = false;
        f.scanner.ProjectOptions.Config = c.config;
        f.scanner.ProjectOptions.Platform = c.platform;
        f.scanner.BuildProject(f.dir / "App.dproj");
        EXPECT_EQ(TreeText(f.scanner.Tree, false), f.dir / "App.dpr" + "\n" + c.tree);
    }

    // A Lazarus project's defines (its own, its build mode's and its packages' usage defines).
    TChangeDir cd(kData + "/lazarus/app");
    TScanner scanner;
    scanner.PascalSyntax = true;
    scanner.AutoScan = false;
    scanner.ProjectOptions.LazarusDir = kData + "/lazarus-dir";
    scanner.BuildProject(kData + "/lazarus/app/demo.lpi");
    for (const char* symbol : {"BASE", "LINUXONLY", "PKGA", "PKGB_LINUX", "LCLGTK2", "LINUX", "FPC"})
        EXPECT_TRUE(scanner.Defines.IsDefined(symbol)) << symbol;
    EXPECT_FALSE(scanner.Defines.IsDefined("MSWINDOWS"));
}

TEST(ProjectBuild, StartUpReadsScopesAndPackageFoldersWhenThere)
{
    TTempDir dir;
    TChangeDir cd(dir.Path());
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    TScanner scanner;
    std::vector<std::string> errors;
    StartSession(scanner, [&](const std::string& e) { errors.push_back(e); });
    EXPECT_EQ(scanner.UnitScopes, TList{});
    EXPECT_EQ(scanner.ProjectOptions.PackageFolders, TList{});
    // Blank lines and blanks around entries mean nothing; package folders are taken where the
    // settings are, wherever a build runs later.
    dir.Write("scopes.dat", "Vcl\r\n\r\n  System \r\nWinapi");
    dir.Write("packages.dat", "pkgs\r\n");
    StartSession(scanner, [&](const std::string& e) { errors.push_back(e); });
    EXPECT_EQ(scanner.UnitScopes, (TList{"Vcl", "System", "Winapi"}));
    EXPECT_EQ(scanner.ProjectOptions.PackageFolders, TList{(std::filesystem::canonical(dir.Path()) / "pkgs").string()});
    EXPECT_EQ(errors, TList{});
}

namespace {

/// A project file app.lpi (main source app.lpr): `modes` inside its BuildModes (after the mode
/// Item1 "Default"; it may add the mode Item2), `options` as its compiler options, `rest` inside
/// ProjectOptions.
std::string Lpi(const std::string& modes, const std::string& options, const std::string& rest = "")
{
    const char* count = modes.find("<Item2 Name=") != std::string::npos ? "2" : "1";
    return "<?xml version=\"1.0\"?>\n<CONFIG><ProjectOptions><Version Value=\"12\"/><General><MainUnit Value=\"0\"/></General>"
           "<BuildModes Count=\"" + std::string(count) + "\"><Item1 Name=\"Default\" Default=\"True\"/>" + modes + "</BuildModes>"
           "<Units Count=\"1\"><Unit0><Filename Value=\"app.lpr\"/></Unit0></Units>" + rest +
           "</ProjectOptions><CompilerOptions>" + options + "</CompilerOptions></CONFIG>\n";
}

/// Options that read no Lazarus folder: the package search stays in the test's folders.
TProjectOptions NoLazarus(const TTempDir& dir)
{
    TProjectOptions options;
    options.LazarusDir = dir / "lazarus";
    std::filesystem::create_directories(options.LazarusDir);
    options.LazarusConfigDir = dir / "lazconfig";
    return options;
}

} // namespace

TEST(ProjectSettings, LazarusSyntaxMode)
{
    // What lazbuild 2.2.6 passed to the compiler for each project (a wrapper given as
    // --compiler logged its command line); Free Pascal keeps the last -M it is given.
    struct Case {
        const char* name;
        std::string file;
        const char* mode; // the build mode chosen, empty for the default
        const char* expected;
    } cases[] = {
        // -MObjFPC: the project says nothing.
        {"no syntax mode", Lpi("", "<Version Value=\"11\"/>"), "", "objfpc"},
        // -MObjFPC also without a Version element.
        {"no version", Lpi("", ""), "", "objfpc"},
        // -Mdelphi as written, any letter case.
        {"syntax mode", Lpi("", "<Version Value=\"11\"/><Parsing><SyntaxOptions><SyntaxMode Value=\"Delphi\"/></SyntaxOptions></Parsing>"), "", "delphi"},
        // "-Mdelphi ... -dCUSTOM -Mtp -dMATRIX -Mfpc": custom options, then the shared matrix options.
        {"custom and matrix options after it",
         Lpi("<SharedMatrixOptions Count=\"1\"><Item1 ID=\"1\" Modes=\"Default\" Value=\"-dMATRIX -Mfpc\"/></SharedMatrixOptions>",
             "<Version Value=\"11\"/><Parsing><SyntaxOptions><SyntaxMode Value=\"delphi\"/></SyntaxOptions></Parsing>"
             "<Other><CustomOptions Value=\"-dCUSTOM -Mtp\"/></Other>"),
         "", "fpc"},
        // "-MObjFPC ... -Mdelphi -dCOND": the CustomOptions a conditionals script sets.
        {"conditionals", Lpi("", "<Version Value=\"11\"/><Conditionals Value=\"CustomOptions := '-Mdelphi -dCOND';\"/>"), "", "delphi"},
        // -MObjFPC for --bm=Rel: a mode with options of its own does not inherit the Delphi of the project's.
        {"build mode's own options",
         Lpi("<Item2 Name=\"Rel\"><CompilerOptions><Version Value=\"11\"/></CompilerOptions></Item2>",
             "<Version Value=\"11\"/><Parsing><SyntaxOptions><SyntaxMode Value=\"Delphi\"/></SyntaxOptions></Parsing>"),
         "Rel", "objfpc"},
        // -MDelphi: options of version 5 say it by DelphiCompat, even beside a SyntaxMode.
        {"version 5 DelphiCompat",
         Lpi("", "<Version Value=\"5\"/><Parsing><SyntaxOptions><DelphiCompat Value=\"True\"/><SyntaxMode Value=\"fpc\"/></SyntaxOptions></Parsing>"),
         "", "delphi"},
        // -MTP for version 5 TPCompatible.
        {"version 5 TPCompatible", Lpi("", "<Version Value=\"5\"/><Parsing><SyntaxOptions><TPCompatible Value=\"True\"/></SyntaxOptions></Parsing>"), "", "tp"},
        // -MObjFPC: from version 6 on the flags mean nothing (measured for 6 to 11).
        {"version 8 DelphiCompat", Lpi("", "<Version Value=\"8\"/><Parsing><SyntaxOptions><DelphiCompat Value=\"True\"/></SyntaxOptions></Parsing>"), "", "objfpc"},
        // -MObjFPC for a package that says nothing (lazbuild pk.lpk).
        {"package",
         "<CONFIG><Package Version=\"5\"><Name Value=\"pk\"/><CompilerOptions><Version Value=\"11\"/></CompilerOptions></Package></CONFIG>",
         "", "objfpc"},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectOptions options = NoLazarus(dir);
        options.BuildMode = c.mode;
        const bool package = c.file.find("<Package") != std::string::npos;
        TProjectSettings s = ReadProjectFile(dir.Write(package ? "pk.lpk" : "app.lpi", c.file), options);
        EXPECT_EQ(s.SyntaxMode, c.expected);
    }
    // A Delphi project leaves the compiler's own default.
    EXPECT_EQ(ReadProjectFile(kData + "/delphi/demo.dproj", TProjectOptions{}).SyntaxMode, "");
}

TEST(ProjectSettings, LazarusSharedMatrixOptions)
{
    // Each row is one shared matrix option of the project, read in the build mode "Default"
    // (or "Rel"); the project's own custom options add -dW_$(LCLWidgetType). lazbuild 2.2.6
    // passed -dMATRIX for the first row and nothing for an option without Modes.
    struct Case {
        const char* name;
        const char* item; // the attributes of Item1
        const char* mode;
        TList defines;
    } cases[] = {
        {"every target, this mode", "Modes=\"Default\" Value=\"-dMATRIX\"", "", {"W_gtk2", "MATRIX"}},
        {"mode names ignore letter case", "Modes=\"Rel,default\" Value=\"-dMATRIX\"", "", {"W_gtk2", "MATRIX"}},
        {"another mode", "Modes=\"Rel\" Value=\"-dMATRIX\"", "", {"W_gtk2"}},
        // Rel writes no options of its own: it has none, not the project's.
        {"the other mode chosen", "Modes=\"Rel\" Value=\"-dMATRIX\"", "Rel", {"MATRIX"}},
        {"no Modes: no mode", "Value=\"-dMATRIX\"", "", {"W_gtk2"}},
        {"two commas are a comma of the name", "Modes=\"Default,,x\" Value=\"-dMATRIX\"", "", {"W_gtk2"}},
        {"the project as target", "Targets=\"#project\" Modes=\"Default\" Value=\"-dMATRIX\"", "", {"W_gtk2", "MATRIX"}},
        {"a pattern of targets", "Targets=\"LCL,#pro*t\" Modes=\"Default\" Value=\"-dMATRIX\"", "", {"W_gtk2", "MATRIX"}},
        {"a package only", "Targets=\"LCL\" Modes=\"Default\" Value=\"-dMATRIX\"", "", {"W_gtk2"}},
        {"empty Targets: none", "Targets=\"\" Modes=\"Default\" Value=\"-dMATRIX\"", "", {"W_gtk2"}},
        {"the project left out", "Targets=\"*,-#PROJECT\" Modes=\"Default\" Value=\"-dMATRIX\"", "", {"W_gtk2"}},
        {"an IDE macro", "Modes=\"Default\" Type=\"IDEMacro\" MacroName=\"LCLWidgetType\" Value=\"qt5\"", "", {"W_qt5"}},
        {"an output folder is no option", "Modes=\"Default\" Type=\"OutDir\" Value=\"-dMATRIX\"", "", {"W_gtk2"}},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectOptions options = NoLazarus(dir);
        options.BuildMode = c.mode;
        const std::string file = Lpi(std::string("<Item2 Name=\"Rel\"/><SharedMatrixOptions Count=\"1\"><Item1 ") + c.item +
                                         "/><Item2 Modes=\"Default\" Value=\"-dBEYOND_COUNT\"/></SharedMatrixOptions>",
                                     "<Other><CustomOptions Value=\"-dW_$(LCLWidgetType)\"/></Other>");
        TProjectSettings s = ReadProjectFile(dir.Write("app.lpi", file), options);
        EXPECT_EQ(s.Defines, c.defines);
    }
}

TEST(ProjectSettings, LazarusMainSource)
{
    struct Case {
        const char* name;
        std::string units;
        const char* main; // relative to the test's folder
    } cases[] = {
        {"beside the project", "<Units Count=\"1\"><Unit0><Filename Value=\"app.lpr\"/></Unit0></Units>", "proj/app.lpr"},
        {"in a folder above it", "<Units Count=\"1\"><Unit0><Filename Value=\"..\\src\\app.lpr\"/></Unit0></Units>", "src/app.lpr"},
        {"two levels up, slashes", "<Units Count=\"1\"><Unit0><Filename Value=\"../../app.lpr\"/></Unit0></Units>", "../app.lpr"},
        // Lazarus 3 writes Unit elements without numbers and without Count.
        {"unnumbered units, the second the main one",
         "<Units><Unit><Filename Value=\"../src/first.pas\"/></Unit><Unit><Filename Value=\"../src/prog.pp\"/></Unit></Units>",
         "src/prog.pp"},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool second = c.units.find("prog.pp") != std::string::npos;
        const std::string file = "<CONFIG><ProjectOptions><General><MainUnit Value=\"" + std::string(second ? "1" : "0") +
                                 "\"/></General>" + c.units + "</ProjectOptions></CONFIG>";
        TProjectSettings s = ReadProjectFile(dir.Write("top/proj/app.lpi", file), NoLazarus(dir));
        EXPECT_EQ(s.MainSource, (std::filesystem::path(dir / "top") / c.main).lexically_normal().string());
    }
}

TEST(ProjectSettings, LazarusRequiredPackageDefaultFilename)
{
    // The project's tree holds pkgs/dep/dep.lpk; another dep.lpk lies outside every folder
    // searched. Each package file tells itself by its usage define.
    TTempDir dir;
    auto package = [&](const std::string& path, const std::string& name, const std::string& define) {
        dir.Write(path, "<CONFIG><Package><Name Value=\"" + name + "\"/><UsageOptions><CustomOptions Value=\"-d" + define +
                            "\"/></UsageOptions></Package></CONFIG>");
    };
    package("checkout/app/pkgs/dep/dep.lpk", "dep", "IN_TREE");
    package("elsewhere/dep/dep.lpk", "dep", "ELSEWHERE");
    package("elsewhere/other/other.lpk", "dep", "OTHER_NAME");
    package("elsewhere/only/Only.lpk", "only", "ONLY");
    struct Case {
        const char* name;
        const char* dependency; // inside the Item of RequiredPackages
        TList defines;
    } cases[] = {
        {"found by the search", "<PackageName Value=\"dep\"/>", {"IN_TREE"}},
        {"a default file not preferred: the search first",
         "<PackageName Value=\"dep\"/><DefaultFilename Value=\"..\\..\\elsewhere\\dep\\dep.lpk\"/>", {"IN_TREE"}},
        {"a preferred default file, relative to the project",
         "<PackageName Value=\"dep\"/><DefaultFilename Value=\"..\\..\\elsewhere\\dep\\dep.lpk\" Prefer=\"True\"/>", {"ELSEWHERE"}},
        {"a preferred file of another name is not the package",
         "<PackageName Value=\"dep\"/><DefaultFilename Value=\"../../elsewhere/other/other.lpk\" Prefer=\"True\"/>", {"IN_TREE"}},
        {"a preferred file that is missing",
         "<PackageName Value=\"dep\"/><DefaultFilename Value=\"../../elsewhere/gone/dep.lpk\" Prefer=\"True\"/>", {"IN_TREE"}},
        {"not found by the search: the default file (its name in any letter case)",
         "<PackageName Value=\"ONLY\"/><DefaultFilename Value=\"../../elsewhere/only/Only.lpk\"/>", {"ONLY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Lpi("", "", "<RequiredPackages Count=\"1\"><Item1>" + std::string(c.dependency) +
                                                 "</Item1></RequiredPackages>");
        TProjectSettings s = ReadProjectFile(dir.Write("checkout/app/app.lpi", file), NoLazarus(dir));
        EXPECT_EQ(s.Defines, c.defines);
        EXPECT_EQ(s.Status, TList{});
    }
}

// A required package outside the project's tree is found as lazbuild finds it: through the
// user's package links of Lazarus (packagefiles.xml, written when a package is built or
// opened), else in the repository holding the project (app/demo/demo.lpi beside pkg/).
TEST(ProjectSettings, LazarusPackagesLinkedOrInTheProjectsRepository)
{
    TTempDir dir;
    auto package = [&](const std::string& path, const std::string& name, const std::string& define) {
        dir.Write(path, "<CONFIG><Package><Name Value=\"" + name + "\"/><UsageOptions><CustomOptions Value=\"-d" + define +
                            "\"/></UsageOptions></Package></CONFIG>");
    };
    package("repo/pkg/repodep.lpk", "repodep", "IN_REPOSITORY");
    package("linked/dep/linkdep.lpk", "linkdep", "LINKED");
    package("repo/pkg/linkdep.lpk", "linkdep", "NOT_LINKED");
    std::filesystem::create_directories(dir.Path() / "repo" / ".git");
    TProjectOptions options = NoLazarus(dir);
    dir.Write("lazconfig/packagefiles.xml",
              "<?xml version=\"1.0\"?>\n<CONFIG><UserPkgLinks Version=\"3\" Count=\"2\"><Item1><Name Value=\"LinkDep\"/>"
              "<Filename Value=\"" + (dir / "linked/dep/linkdep.lpk") + "\"/></Item1><Item2><Name Value=\"gone\"/>"
              "<Filename Value=\"" + (dir / "nowhere/gone.lpk") + "\"/></Item2></UserPkgLinks></CONFIG>\n");
    // fcl-process is one of Free Pascal's own packages: its units come with the compiler.
    const std::string file = Lpi("", "", "<RequiredPackages Count=\"4\"><Item1><PackageName Value=\"repodep\"/></Item1>"
                                         "<Item2><PackageName Value=\"linkdep\"/></Item2><Item3><PackageName Value=\"gone\"/></Item3>"
                                         "<Item4><PackageName Value=\"fcl-process\"/><DependencyType Value=\"FPMake\"/></Item4>"
                                         "</RequiredPackages>");
    TProjectSettings s = ReadProjectFile(dir.Write("repo/app/demo/demo.lpi", file), options);
    EXPECT_EQ(s.Defines, (TList{"IN_REPOSITORY", "LINKED"}));
    EXPECT_EQ(s.Status, TList{"Can't find package gone"});
}

TEST(ProjectSettings, ConditionalsCompareAsLazarusDoes)
{
    const std::map<std::string, std::string> macros = {{"TARGETOS", "linux"}, {"EMPTY", ""}};
    struct Case {
        const char* condition;
        bool expected;
    } cases[] = {
        {"TargetOS = 'linux'", true},
        {"TargetOS = 'Linux'", false}, // byte for byte: letter case counts
        {"TargetOS <> 'Linux'", true},
        {"'abc' < 'abd'", true},
        {"'B' < 'a'", true}, // by byte value
        {"Nothing = ''", false}, // an undefined variable equals nothing ...
        {"Nothing <> ''", false}, // ... and differs from nothing
        {"Nothing <> 'x'", false},
        {"'x' <> Nothing", false},
        {"Empty = ''", true}, // a macro with an empty value is defined
        {"not (Nothing = 'x')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        auto vars = RunLazarusConditionals(std::string("if ") + c.condition + " then Hit := 'y';", macros);
        EXPECT_EQ(vars.count("HIT") == 1, c.expected);
    }
}

TEST(ProjectSettings, ConditionalsManyVariablesInLinearTime)
{
    // Distinct variables, each set twice: every assignment once looked through all variables set
    // before it (200,000 took 27 s). Eight times the variables must cost about eight times as
    // much, not 64 times.
    auto run = [](int count) {
        std::string script;
        for (int i = 0; i < count; ++i)
            script += "V" + std::to_string(i) + " := 'x'; V" + std::to_string(i) + " += 'y';\n";
        script += "UnitPath := V" + std::to_string(count - 1) + ";";
        const auto start = std::chrono::steady_clock::now();
        auto vars = RunLazarusConditionals(script, {});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(vars.size(), static_cast<std::size_t>(count) + 1);
        EXPECT_EQ(vars["UNITPATH"], "xy");
        return took;
    };
    const auto small = run(12500);
    const auto large = run(100000);
    EXPECT_LT(large, small * 24);
}

TEST(ProjectSettings, EveryReaderIsBounded)
{
    // Small files whose values refer to themselves twice: each step doubles the value, so
    // without a bound a few hundred bytes ask for gigabytes (a 588-byte .dproj ran 31 s and
    // ended in bad_alloc). Each is refused quickly as an invalid project file.
    auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string valueCap = "a value expands to more than 1 MB";
    const std::string workCap = "values expand to more than 16 MB in all";
    // A 512 KB value made by 19 doublings, then used again and again.
    const std::string halfMeg = "<A>x</A>" + repeat("<A>$(A)$(A)</A>", 19);
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string reason;
    } cases[] = {
        {"property doubling", "p.dproj",
         "<Project><PropertyGroup><MainSource>a.dpr</MainSource><A>x</A>" + repeat("<A>$(A)$(A)</A>", 40) +
             "</PropertyGroup></Project>",
         valueCap},
        {"a large value used in many properties", "p.dproj",
         "<Project><PropertyGroup><MainSource>a.dpr</MainSource>" + halfMeg + repeat("<B>$(A)</B>", 40) + "</PropertyGroup></Project>",
         workCap},
        {"a large value used in many conditions", "p.dproj",
         "<Project><PropertyGroup><MainSource>a.dpr</MainSource>" + halfMeg +
             repeat("<C Condition=\"'$(A)'=='x'\">1</C>", 40) + "</PropertyGroup></Project>",
         workCap},
        {"script doubling", "app.lpi",
         Lpi("", "<Conditionals Value=\"s := 'x';" + repeat(" s := s + s;", 40) + "\"/>"), valueCap},
        {"script appending to itself", "app.lpi",
         Lpi("", "<Conditionals Value=\"s := 'x';" + repeat(" s += s;", 40) + "\"/>"), valueCap},
        {"script reading a large value again and again", "app.lpi",
         Lpi("", "<Conditionals Value=\"s := 'x';" + repeat(" s += s;", 19) + repeat(" t := s;", 40) + "\"/>"), workCap},
        {"a large macro used many times", "app.lpi",
         Lpi("<SharedMatrixOptions Count=\"1\"><Item1 Modes=\"Default\" Type=\"IDEMacro\" MacroName=\"M\" Value=\"" +
                 std::string(4096, 'm') + "\"/></SharedMatrixOptions>",
             "<Other><CustomOptions Value=\"" + repeat("$(M)", 300) + "\"/></Other>"),
         valueCap},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write(c.file, c.text);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorOf([&] { ReadProjectFile(file, NoLazarus(dir)); }), "Invalid project file " + file + ": " + c.reason);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }

    // A script read on its own throws the bound's error, and one just under the bounds runs.
    const std::string doubling = "s := 'x';" + repeat(" s := s + s;", 40);
    EXPECT_THROW(RunLazarusConditionals(doubling, {}), TProjectBoundError);
    EXPECT_EQ(RunLazarusConditionals("s := 'x';" + repeat(" s += s;", 20), {})["S"].size(), 1u << 20);

    // A required package that goes past a bound is left out with the reason; the project stays.
    dir.Write("checkout/app/big/big.lpk", "<CONFIG><Package><Name Value=\"big\"/><CompilerOptions><Conditionals Value=\"" +
                                              doubling + "\"/></CompilerOptions></Package></CONFIG>");
    const std::string project = dir.Write(
        "checkout/app/app.lpi", Lpi("", "<Other><CustomOptions Value=\"-dAPP\"/></Other>",
                                    "<RequiredPackages Count=\"1\"><Item1><PackageName Value=\"big\"/></Item1></RequiredPackages>"));
    TProjectSettings s = ReadProjectFile(project, NoLazarus(dir));
    EXPECT_EQ(s.Defines, TList{"APP"});
    EXPECT_EQ(s.Status, TList{"Invalid project file " + (dir / "checkout/app/big/big.lpk") + ": " + valueCap});
}

TEST(ProjectSettings, DelphiOptionSetImports)
{
    // The project imports option sets as Delphi writes them; an option set merges its values
    // with the project's ($(DCC_Define) is the value so far) like a PropertyGroup in its place.
    TTempDir dir;
    auto optset = [](const std::string& body) {
        return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\"><PropertyGroup>" + body +
               "</PropertyGroup></Project>";
    };
    dir.Write("sets/release.optset", optset("<DCC_Define>OPTSET;$(DCC_Define)</DCC_Define>"
                                            "<DCC_UnitSearchPath>optlib;$(DCC_UnitSearchPath)</DCC_UnitSearchPath>"));
    // Imports of its own, relative to itself; one of them imports it back.
    dir.Write("sets/outer.optset", "<Project><PropertyGroup><DCC_Define>OUTER;$(DCC_Define)</DCC_Define></PropertyGroup>"
                                   "<Import Project=\"inner/inner.optset\" Condition=\"Exists('inner\\inner.optset')\"/></Project>");
    dir.Write("sets/inner/inner.optset", "<Project><PropertyGroup><DCC_Define>INNER;$(DCC_Define)</DCC_Define></PropertyGroup>"
                                         "<Import Project=\"../outer.optset\"/></Project>");
    dir.Write("sets/self.optset", "<Project><PropertyGroup><DCC_Define>SELF;$(DCC_Define)</DCC_Define></PropertyGroup>"
                                  "<Import Project=\"$(MSBuildThisFileDirectory)self.optset\"/></Project>");
    dir.Write("sets/conditional.optset", optset("<DCC_Define Condition=\"'$(Config)'=='Release'\">RELONLY;$(DCC_Define)</DCC_Define>"));
    struct Case {
        const char* name;
        const char* imports; // after the base PropertyGroup
        TList defines;
        TList units;
    } cases[] = {
        {"an option set", "<Import Project=\"sets\\release.optset\"/>", {"OPTSET", "BASE"}, {"D/optlib", "D/baselib"}},
        {"as Delphi writes it, condition true",
         "<Import Project=\"sets\\release.optset\" Condition=\"'$(Config)'=='Release' And Exists('sets\\release.optset')\"/>",
         {"OPTSET", "BASE"}, {"D/optlib", "D/baselib"}},
        {"condition false", "<Import Project=\"sets\\release.optset\" Condition=\"'$(Config)'=='Debug'\"/>", {"BASE"}, {"D/baselib"}},
        {"in an import group", "<ImportGroup Condition=\"'$(Base)'!=''\"><Import Project=\"sets/release.optset\"/></ImportGroup>",
         {"OPTSET", "BASE"}, {"D/optlib", "D/baselib"}},
        {"a missing file is left out", "<Import Project=\"sets\\gone.optset\"/><Import Project=\"$(BDS)\\x.targets\"/>", {"BASE"}, {"D/baselib"}},
        {"imports of imports, each file once", "<Import Project=\"sets/outer.optset\"/>", {"INNER", "OUTER", "BASE"}, {"D/baselib"}},
        {"a file importing itself", "<Import Project=\"sets/self.optset\"/><Import Project=\"sets/self.optset\"/>", {"SELF", "BASE"}, {"D/baselib"}},
        {"conditions inside see the project's values", "<Import Project=\"sets/conditional.optset\"/>", {"RELONLY", "BASE"}, {"D/baselib"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("p.dproj", "<Project><PropertyGroup><Base>true</Base><MainSource>p.dpr</MainSource>"
                                                      "<DCC_Define>BASE</DCC_Define><DCC_UnitSearchPath>baselib</DCC_UnitSearchPath>"
                                                      "</PropertyGroup>" + std::string(c.imports) + "</Project>");
        TProjectOptions options;
        options.Config = "Release";
        TProjectSettings s = ReadProjectFile(file, options);
        EXPECT_EQ(s.Defines, c.defines);
        TList units;
        for (const auto& u : s.UnitFolders)
            units.push_back("D" + u.substr(dir.Path().string().size()));
        EXPECT_EQ(units, c.units);
    }

    // A chain of 40 option sets, each importing the next: refused, not followed forever.
    for (int i = 0; i < 40; ++i)
        dir.Write("chain/" + std::to_string(i) + ".optset",
                  "<Project><Import Project=\"" + std::to_string(i + 1) + ".optset\"/></Project>");
    const std::string chained = dir.Write("chain.dproj", "<Project><PropertyGroup><MainSource>p.dpr</MainSource></PropertyGroup>"
                                                         "<Import Project=\"chain/0.optset\"/></Project>");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(chained, {}); }),
              "Invalid project file " + chained + ": imports nested more than 32 deep");
}

TEST(ProjectBuild, PackageFilesOfEveryUnitExtensionInTheLineSyntax)
{
    // A Lazarus package lists its units' files: .pp and .p files are its units as .pas files
    // are, in the line syntax too (which would look for Name.pas).
    TScanFixture f;
    f.File("pk.lpk", "<CONFIG><Package><Name Value=\"pk\"/><Files>"
                     "<Item1><Filename Value=\"a.pas\"/><UnitName Value=\"A\"/></Item1>"
                     "<Item2><Filename Value=\"src\\b.pp\"/><UnitName Value=\"B\"/></Item2>"
                     "<Item3><Filename Value=\"C.P\"/><UnitName Value=\"C\"/></Item3>"
                     "<Item4><Filename Value=\"d.inc\"/></Item4></Files></Package></CONFIG>");
    f.File("a.pas", "unit A;\ninterface\nuses FromA;\nimplementation\nend.\n");
    f.File("src/b.pp", "unit B;\ninterface\nuses FromB;\nimplementation\nend.\n");
    f.File("C.P", "unit C;\ninterface\nuses FromC;\nimplementation\nend.\n");
    f.File("FromA.pas", "unit FromA;\ninterface\nimplementation\nend.\n");
    f.File("FromB.pas", "unit FromB;\ninterface\nimplementation\nend.\n");
    f.File("FromC.pas", "unit FromC;\ninterface\nimplementation\nend.\n");
    f.scanner.ProjectOptions.LazarusDir = f.dir / "no-lazarus";
    std::vector<std::string> status;
    f.scanner.OnStatus = [&](const std::string& s) { status.push_back(s); };
    f.scanner.BuildProject(f.dir / "pk.lpk");
    EXPECT_EQ(TreeText(f.scanner.Tree, false),
              f.dir / "pk.lpk" + "\n\ta.pas\n\t\tFromA.pas\n\tsrc\\b.pp\n\t\tFromB.pas\n\tC.P\n\t\tFromC.pas\n");
    EXPECT_EQ(status, TList{});
}

TEST(ProjectSettings, LazbuildAgreesOnModeAndDefines)
{
    // lazbuild itself, when installed, builds each project with a compiler that logs its command
    // line: the last -M and the -d options it passes for the project's main source must be the
    // syntax mode and the defines read here.
    if (std::system("command -v lazbuild >/dev/null 2>&1 && command -v fpc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lazbuild or fpc not installed";
    struct Case {
        const char* name;
        std::string file;
        const char* mode;
    } cases[] = {
        {"syntax mode, custom and matrix options",
         Lpi("<SharedMatrixOptions Count=\"3\"><Item1 ID=\"1\" Modes=\"Default\" Value=\"-dMATRIX -Mfpc\"/>"
             "<Item2 ID=\"2\" Value=\"-dNOMODES\"/><Item3 ID=\"3\" Targets=\"LCL\" Modes=\"default\" Value=\"-dLCLONLY\"/>"
             "</SharedMatrixOptions>",
             "<Version Value=\"11\"/><Parsing><SyntaxOptions><SyntaxMode Value=\"delphi\"/></SyntaxOptions></Parsing>"
             "<Other><CustomOptions Value=\"-dCUSTOM -Mtp\"/></Other>"),
         ""},
        {"an IDE macro the conditionals compare, in letter case",
         Lpi("<SharedMatrixOptions Count=\"2\"><Item1 ID=\"1\" Targets=\"#pro*\" Modes=\"Default\" Type=\"IDEMacro\" "
             "MacroName=\"LCLWidgetType\" Value=\"qt5\"/><Item2 ID=\"2\" Targets=\"*,-#project\" Modes=\"Default\" "
             "Value=\"-dNOTFORPROJECT\"/></SharedMatrixOptions>",
             "<Version Value=\"11\"/><Conditionals Value=\"if LCLWidgetType = 'qt5' then CustomOptions += '-dQT';"
             " if LCLWidgetType = 'QT5' then CustomOptions += ' -dUPPER'; if Nothing <> 'x' then CustomOptions += ' -dUNDEF';"
             " CustomOptions += ' -Mdelphi';\"/><Other><CustomOptions Value=\"-dW_$(LCLWidgetType)\"/></Other>"),
         ""},
        {"another build mode with options of its own",
         Lpi("<Item2 Name=\"Rel\"><CompilerOptions><Version Value=\"11\"/><Other><CustomOptions Value=\"-dREL\"/></Other>"
             "</CompilerOptions></Item2><SharedMatrixOptions Count=\"1\"><Item1 ID=\"1\" Modes=\"Default,Rel\" Value=\"-dBOTH\"/>"
             "</SharedMatrixOptions>",
             "<Version Value=\"11\"/><Parsing><SyntaxOptions><SyntaxMode Value=\"Delphi\"/></SyntaxOptions></Parsing>"
             "<Other><CustomOptions Value=\"-dDEFAULTMODE\"/></Other>"),
         "Rel"},
        {"another build mode without options of its own",
         Lpi("<Item2 Name=\"Rel\"/>", "<Version Value=\"11\"/><Parsing><SyntaxOptions><SyntaxMode Value=\"Delphi\"/>"
             "</SyntaxOptions></Parsing><Other><CustomOptions Value=\"-dDEFAULTMODE\"/></Other>"),
         "Rel"},
        {"options of version 5",
         Lpi("", "<Version Value=\"5\"/><Parsing><SyntaxOptions><DelphiCompat Value=\"True\"/></SyntaxOptions></Parsing>"), ""},
    };
    TTempDir dir;
    const std::string log = dir / "compiler.log";
    const std::string compiler = dir.Write("compiler.sh", "#!/bin/sh\necho \"$@\" >> '" + log + "'\nexec fpc \"$@\"\n");
    std::filesystem::permissions(compiler, std::filesystem::perms::owner_all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("app/app.lpi", c.file);
        dir.Write("app/app.lpr", "program app;\nbegin\nend.\n");
        std::filesystem::remove(log);
        const std::string command = "lazbuild --pcp='" + (dir / "pcp") + "' --compiler='" + compiler + "'" +
                                    (*c.mode ? std::string(" --bm=") + c.mode : std::string()) + " '" + file + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string mode;
        TList defines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 8 || line.compare(line.size() - 8, 8, " app.lpr") != 0)
                continue;
            std::istringstream words(line);
            for (std::string word; words >> word;)
                if (word.rfind("-M", 0) == 0)
                    mode = LowerCase(word.substr(2));
                else if (word.rfind("-d", 0) == 0)
                    defines.push_back(word.substr(2));
        }
        TProjectOptions options = NoLazarus(dir);
        options.BuildMode = c.mode;
        TProjectSettings s = ReadProjectFile(file, options);
        EXPECT_FALSE(mode.empty());
        EXPECT_EQ(s.SyntaxMode, mode);
        EXPECT_EQ(s.Defines, defines);
    }
}

TEST(ProjectSettings, LazarusPackageFiles)
{
    // The Files of a package as Lazarus 2.2 loads them (packagedefs.pas): a file is a unit unless
    // its Type names another kind, and a unit's name is its file's.
    struct Case {
        const char* name;
        const char* item; // inside Item1
        const char* unit; // "Name|Path", empty for none
    } cases[] = {
        {"a unit", "<Filename Value=\"src\\a.pas\"/><UnitName Value=\"A\"/>", "A|src\\a.pas"},
        {"no UnitName: the file's name", "<Filename Value=\"b.pp\"/>", "b|b.pp"},
        {"a UnitName in another letter case stays", "<Filename Value=\"cc.p\"/><UnitName Value=\"CC\"/>", "CC|cc.p"},
        {"a UnitName that is not the file's", "<Filename Value=\"d.pas\"/><UnitName Value=\"Other\"/>", "d|d.pas"},
        {"an include file", "<Filename Value=\"e.pas\"/><Type Value=\"Include\"/>", ""},
        {"a text file", "<Filename Value=\"f.pas\"/><Type Value=\"Text\"/>", ""},
        {"the main unit", "<Filename Value=\"g.pas\"/><Type Value=\"Main Unit\"/>", "g|g.pas"},
        {"a type Lazarus does not know", "<Filename Value=\"h.pas\"/><Type Value=\"Strange\"/>", "h|h.pas"},
        {"not a Pascal file", "<Filename Value=\"i.inc\"/>", ""},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("pk.lpk", "<CONFIG><Package><Name Value=\"pk\"/><Files Count=\"1\"><Item1>" +
                                                         std::string(c.item) + "</Item1></Files></Package></CONFIG>");
        TProjectSettings s = ReadProjectFile(file, NoLazarus(dir));
        TList units;
        for (const auto& u : s.PackageUnits)
            units.push_back(u.Name + "|" + u.Path);
        EXPECT_EQ(units, *c.unit ? TList{c.unit} : TList{});
    }
}
