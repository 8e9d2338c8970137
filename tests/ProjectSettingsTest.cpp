// Project files read into settings: folders, defines and scopes compared as lists, and the
// trees the scanner builds from them.
#include "projects/ProjectSettings.h"
#include "projects/ProjectXml.h"

#include "core/Errors.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"
#include "ScanFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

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
        {"lpk", "lazarus/packages/pkga/pkga.lpk",
         "D/lazarus/packages/pkga/pkga.lpk [1]\n\tsource\\pkgunit.pas [3]\n\t\tPkgBUnit.pas [4]\n\tPkgRegister.pas [4]\n",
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
