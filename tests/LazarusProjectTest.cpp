// Lazarus project and package files read into settings: build modes, macros, conditionals,
// shared matrix options, syntax modes and the chain of required packages.
#include "projects/LazarusProject.h"

#include "core/Strings.h"
#include "projects/ProjectSettings.h"
#include "ProjectFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TEST(LazarusProject, LazarusBuildModesMacrosConditionalsAndPackageChain)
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

TEST(LazarusProject, LazarusSyntaxMode)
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

TEST(LazarusProject, LazarusSharedMatrixOptions)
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

TEST(LazarusProject, LazarusMainSource)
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

TEST(LazarusProject, LazarusRequiredPackageDefaultFilename)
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
TEST(LazarusProject, LazarusPackagesLinkedOrInTheProjectsRepository)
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

TEST(LazarusProject, LazbuildAgreesOnModeAndDefines)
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

TEST(LazarusProject, LazarusPackageFiles)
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
