// Project files read into settings by their kind, their errors, and the trees the scanner
// builds from them.
#include "projects/ProjectSettings.h"

#include "core/Errors.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"
#include "ProjectFixture.h"
#include "ScanFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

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
        // through System.SysUtils; the node texts stay as the clause names them. The file's own
        // default configuration (Release, Win64) leaves debuglib, which holds Helper, out.
        {"dproj", "delphi/demo.dproj",
         "D/delphi/demo.dpr [1]\n\tForms.pas [4]\n\tMain.pas [3]\n\t\tWindows.pas [4]\n\t\tHelper.pas [4]\n",
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out", "Can't load file : Windows.pas",
          "Can't load file : Helper.pas"}},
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
