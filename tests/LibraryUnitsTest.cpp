#include "scanner/LibraryUnits.h"
#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

/// A Free Pascal install of the x86_64-linux target whose environment is `env`.
TFpcInstall Install(std::map<std::string, std::string> env)
{
    TFpcInstall install;
    install.Version = "3.2.2";
    install.Cpu = "x86_64";
    install.Os = "linux";
    TargetDefines("fpc-linux-x86_64", install.Defines);
    install.Environment = [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    return install;
}

/// `folders` one a line, each relative to `base`.
std::string Relative(const std::vector<std::string>& folders, const fs::path& base)
{
    std::string out;
    for (const auto& f : folders)
        out += fs::path(f).lexically_relative(base).string() + "\n";
    return out;
}

/// The folders a compile by the installed fpc searches for units ("Using unit path:" of -vut),
/// or nothing when fpc is not installed.
std::optional<std::set<std::string>> FpcUnitPaths(const TTempDir& dir)
{
    if (std::system("command -v fpc > /dev/null 2>&1") != 0)
        return std::nullopt;
    dir.Write("t.pas", "program t; begin end.\n");
    const std::string command = "cd '" + dir.Path().string() + "' && fpc -vut t.pas 2>&1";
    std::set<std::string> folders;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    char line[4096];
    const std::string mark = "Using unit path: ";
    while (std::fgets(line, sizeof line, pipe)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '/'))
            l.pop_back();
        if (l.rfind(mark, 0) == 0)
            folders.insert(l.substr(mark.size()));
    }
    ::pclose(pipe);
    return folders;
}

} // namespace

TEST(LibraryUnitsTest, FpcConfigUnitFoldersAsTheCompilerReadsThem)
{
    // Measured with fpc 3.2.2 -vut, the file given as $HOME/.fpc.cfg: it searched u/d, home/lib,
    // v, x86_64-linux, envdir, w and u/a/rtl, u/b/rtl, u/c/rtl from the rows below (in the
    // reverse order: the configuration's folders go first), and none of the others.
    TTempDir dir;
    const fs::path base = fs::canonical(dir.Path());
    for (const char* folder : {"u/a/rtl", "u/b/rtl", "u/c/rtl", "u/d", "u/e", "v", "w", "x86_64-linux", "3.2.2",
                               "home/lib", "envdir", "inc"})
        fs::create_directories(base / folder);
    dir.Write("inc/extra.cfg", "-Fu" + (base / "w").string() + "\n");
    const std::string t = base.string();
    struct Case {
        const char* name;
        std::string config;
        const char* folders;
    };
    const Case cases[] = {
        // '#' and ';' lines are comments; blanks, tabs and commas around a line do not count
        {"comments and separators", "# -Fu" + t + "/w\n; -Fu" + t + "/w\n \t,  -Fu" + t + "/v  ,\r\n", "v\n"},
        // the compiler's macros, letter case ignored
        {"macros", "-Fu" + t + "/$fpcCpu-$FPCOS\n-Fu" + t + "/$fpcversion\n", "x86_64-linux\n3.2.2\n"},
        {"target macro", "-Fu" + t + "/$FPCTARGET\n", "x86_64-linux\n"},
        // ':' and ';' part a list; a folder given twice counts once
        {"lists", "-Fu" + t + "/v:" + t + "/w;" + t + "/u/d\n-Fu" + t + "/v\n", "v\nw\nu/d\n"},
        // folders that do not exist are left out
        {"missing folders", "-Fu" + t + "/none\n-Fu" + t + "/v\n", "v\n"},
        // a '*' stands for every subfolder that holds the rest of the path
        {"wildcard inside", "-Fu" + t + "/u/*/rtl\n", "u/a/rtl\nu/b/rtl\nu/c/rtl\n"},
        // a '*' at the end: every subfolder
        {"wildcard at the end", "-Fu" + t + "/u/*\n", "u/a\nu/b\nu/c\nu/d\nu/e\n"},
        // nested conditions on the target's symbols, in any letter case
        {"conditions", "#IFDEF linux\n#IFDEF WINDOWS\n-Fu" + t + "/u/a\n#ELSE\n-Fu" + t + "/u/d\n#ENDIF\n#ELSE\n-Fu" + t +
                           "/u/e\n#ENDIF\n#IFNDEF CPUX86_64\n-Fu" + t + "/w\n#ENDIF\n",
         "u/d\n"},
        // #DEFINE and #UNDEF change the blocks after them; a leading '~' is $HOME
        {"defines", "#DEFINE MINE\n#IFDEF MINE\n-Fu~/lib\n#ENDIF\n#UNDEF MINE\n#IFDEF MINE\n-Fu" + t + "/u/e\n#ENDIF\n",
         "home/lib\n"},
        // $NAME$ is an environment variable; an unset one stays as written
        {"environment", "-Fu" + t + "/$QMDIR$\n-Fu" + t + "/$QMUNSET$/v\n", "envdir\n"},
        // #INCLUDE looks in the #CFGDIR folders; a skipped one is not read
        {"include", "#IFDEF WINDOWS\n#INCLUDE " + t + "/inc/extra.cfg\n#ENDIF\n#CFGDIR " + t + "/inc\n#INCLUDE extra.cfg\n",
         "w\n"},
        // only -Fu names unit folders
        {"other options", "-Fi" + t + "/v\n-Fl" + t + "/w\n-FU" + t + "/u/d\n-dFOO\n", ""},
    };
    TFpcInstall install = Install({{"HOME", t + "/home"}, {"QMDIR", "envdir"}});
    TChangeDir cd(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("fpc.cfg", c.config);
        EXPECT_EQ(Relative(FpcConfigUnitFolders(file, install), base), c.folders);
    }
}

TEST(LibraryUnitsTest, TheConfigurationFileTheCompilerReads)
{
    // fpc 3.2.2 -vut: "Configfile search: $HOME/.fpc.cfg", then the compiler's ../etc/fpc.cfg,
    // then /etc/fpc.cfg; it reads the first that exists. $PPC_CONFIG_PATH stands in for ../etc.
    TTempDir dir;
    const std::string t = fs::canonical(dir.Path()).string();
    fs::create_directories(t + "/bin");
    TFpcInstall install = Install({{"HOME", t + "/home"}});
    install.CompilerFolder = t + "/bin";
    install.SystemConfigFolder = t + "/etc";
    EXPECT_EQ(FpcConfigFile(install), "");
    dir.Write("etc/fpc.cfg", "");
    EXPECT_EQ(FpcConfigFile(install), t + "/etc/fpc.cfg");
    dir.Write("lib/etc/fpc.cfg", "");
    dir.Write("etc2/fpc.cfg", "");
    install.CompilerFolder = t + "/lib/bin";
    EXPECT_EQ(FpcConfigFile(install), t + "/lib/etc/fpc.cfg");
    install = Install({{"HOME", t + "/home"}, {"PPC_CONFIG_PATH", t + "/etc2"}});
    install.CompilerFolder = t + "/lib/bin";
    EXPECT_EQ(FpcConfigFile(install), t + "/etc2/fpc.cfg");
    dir.Write("home/.fpc.cfg", "");
    EXPECT_EQ(FpcConfigFile(install), t + "/home/.fpc.cfg");
}

TEST(LibraryUnitsTest, AnInstallsUnitsAreItsUnitFiles)
{
    TTempDir dir;
    const std::string t = fs::canonical(dir.Path()).string();
    dir.Write("std/3.2.2/units/x86_64-linux/rtl/system.ppu", "");
    dir.Write("std/3.2.2/units/x86_64-linux/fcl-base/CustApp.PPU", "");
    dir.Write("std/3.2.2/units/x86_64-linux/fcl-base/custapp.o", "");
    dir.Write("std/3.2.2/units/x86_64-win64/rtl/windows.ppu", "");
    dir.Write("mine/MyUnit.ppu", "");
    TFpcInstall install = Install({{"HOME", t + "/home"}});
    install.SystemConfigFolder = t + "/etc";
    install.StandardFolders = {t + "/none", t + "/std"};

    // No configuration: the standard folders of the version and target.
    TLibraryUnits units = LibraryOfUnitFolders(FpcUnitFolders(install));
    EXPECT_TRUE(units.Contains("System"));
    EXPECT_TRUE(units.Contains("custapp"));
    EXPECT_FALSE(units.Contains("windows"));
    EXPECT_EQ(units.Count(), 2u);

    // A configuration: its folders only.
    dir.Write("etc/fpc.cfg", "-Fu" + t + "/mine\n");
    units = LibraryOfUnitFolders(FpcUnitFolders(install));
    EXPECT_TRUE(units.Contains("myunit"));
    EXPECT_FALSE(units.Contains("system"));
}

TEST(LibraryUnitsTest, TheInstalledCompilersUnitFolders)
{
    TTempDir dir;
    const auto fpc = FpcUnitPaths(dir);
    if (!fpc)
        GTEST_SKIP() << "fpc is not installed";
    const TFpcInstall install = SystemFpcInstall("fpc-linux-x86_64");
    std::set<std::string> ours;
    for (const auto& f : FpcUnitFolders(install))
        ours.insert(f);
    // fpc also searches its own program's folder, which holds no units.
    std::set<std::string> theirs = *fpc;
    theirs.erase(install.CompilerFolder);
    EXPECT_EQ(ours, theirs);
    const TLibraryUnits& library = TLibraryUnits::ForTarget("fpc-linux-x86_64");
    EXPECT_TRUE(library.Contains("SysUtils"));
    EXPECT_TRUE(library.Contains("classes"));
    EXPECT_EQ(&library, &TLibraryUnits::ForTarget("fpc-linux-x86_64")); // read once
}

TEST(LibraryUnitsTest, NamesWithAndWithoutTheirScope)
{
    const TLibraryUnits units = TLibraryUnits::FromNames("# a comment\n  Vcl.Forms \r\nSystem.Win.Registry\nSystemX.Unit\n\n",
                                                         {"System", "System.Win", "Vcl"});
    struct Case {
        const char* name;
        bool known;
    };
    const Case cases[] = {
        {"Vcl.Forms", true}, {"vcl.forms", true}, {"Forms", true},
        // each scope that fits: System.Win.Registry as Win.Registry (with System) and Registry
        {"System.Win.Registry", true}, {"Win.Registry", true}, {"Registry", true},
        // a scope is a whole first part
        {"SystemX.Unit", true}, {"X.Unit", false}, {"Unit", false},
        {"# a comment", false}, {"", false}, {"Form", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(units.Contains(c.name), c.known);
    }
}

TEST(LibraryUnitsTest, TheShippedDelphiList)
{
    const TLibraryUnits& delphi = TLibraryUnits::ForTarget("delphi-win32");
    for (const char* name : {"System", "System.SysUtils", "SysUtils", "Vcl.Forms", "Forms", "Winapi.Windows", "Windows",
                             "Data.DB", "DB", "FMX.Forms", "Vcl.Imaging.pngimage", "pngimage", "Generics.Collections",
                             "System.Win.Registry", "Registry"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(delphi.Contains(name));
    }
    EXPECT_FALSE(delphi.Contains("madExcept"));
    EXPECT_FALSE(delphi.Contains("Delphi:"));
    EXPECT_EQ(&TLibraryUnits::ForTarget("delphi-win64"), &TLibraryUnits::ForTarget("delphi-win64"));
    EXPECT_EQ(TLibraryUnits::ForTarget("none").Count(), 0u);
}

namespace {

/// A Delphi program naming two units of the library and one of its own that is missing.
struct TLibraryScan : TScanFixture {
    TLibraryScan()
    {
        File("Demo.dpr", "program Demo;\nuses\n  SysUtils, Vcl.Forms, Own, Main;\nbegin\nend.\n");
        File("Main.pas", "unit Main;\ninterface\nuses SysUtils;\nimplementation\nend.\n");
    }
    /// The names the last build took as library units, in the order looked up.
    std::string LibraryNames() const
    {
        std::string out;
        for (const auto& r : scanner.Resolutions)
            if (r.Library)
                out += r.Name + "\n";
        return out;
    }
};

} // namespace

TEST(LibraryUnitsTest, APascalBuildDoesNotReportTheLibrarysUnits)
{
    TLibraryScan f;
    f.scanner.PascalSyntax = true;
    f.scanner.BuildProject("Demo.dpr");
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Own.pas"});
    EXPECT_EQ(f.LibraryNames(), "SysUtils.pas\nVcl.Forms.pas\n");
    EXPECT_EQ(TreeText(f.scanner.Tree, false),
              "Demo.dpr\n\tSysUtils.pas\n\tVcl.Forms.pas\n\tOwn.pas\n\tMain.pas\n\t\tSysUtils.pas\n");

    // Every node of a library unit shows as one, the repeat under Main too; no other node does.
    TLibraryNodes nodes;
    std::string shown;
    f.scanner.Tree.Walk([&](const TTreeNode* node, std::size_t) {
        shown += node->Text() + (nodes.Contains(f.scanner, node) ? " library\n" : "\n");
    });
    EXPECT_EQ(shown, "Demo.dpr\nSysUtils.pas library\nVcl.Forms.pas library\nOwn.pas\nMain.pas\nSysUtils.pas library\n");

    // A unit of the library that the project holds is read as any other.
    f.File("SysUtils.pas", "unit SysUtils;\ninterface\nuses Own;\nimplementation\nend.\n");
    f.status.clear();
    f.scanner.Rebuild();
    EXPECT_EQ(f.LibraryNames(), "Vcl.Forms.pas\n");
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Own.pas"});
    EXPECT_FALSE(nodes.Contains(f.scanner, f.scanner.FindNodeByText("SysUtils.pas")));
}

TEST(LibraryUnitsTest, TheLineRulesKnowNoLibrary)
{
    TLibraryScan f;
    f.scanner.BuildProject("Demo.dpr");
    EXPECT_EQ(f.status, (std::vector<std::string>{"Can't load file : SysUtils.pas", "Can't load file : Vcl.Forms.pas",
                                                  "Can't load file : Own.pas"}));
    EXPECT_EQ(f.LibraryNames(), "");
}

TEST(LibraryUnitsTest, AFreePascalBuildTakesTheLibraryGiven)
{
    TLibraryScan f;
    f.File("Demo.lpr", "program Demo;\nuses\n  SysUtils, Vcl.Forms, Own;\nbegin\nend.\n");
    const TLibraryUnits fpc = TLibraryUnits::FromNames("sysutils\n");
    f.scanner.LibraryUnits = &fpc;
    f.scanner.PascalSyntax = true;
    f.scanner.BuildProject("Demo.lpr");
    EXPECT_EQ(f.status, (std::vector<std::string>{"Can't load file : Vcl.Forms.pas", "Can't load file : Own.pas"}));
    EXPECT_EQ(f.LibraryNames(), "SysUtils.pas\n");
}

TEST(LibraryUnitsTest, EachNodeOfAUnitNotFoundTellsWhetherItIsTheLibrarysOrMissing)
{
    TLibraryScan f;
    f.File("Main.pas", "unit Main;\ninterface\nuses SysUtils, Own;\nimplementation\nend.\n");
    f.scanner.PascalSyntax = true;
    f.scanner.BuildProject("Demo.dpr");
    TLibraryNodes nodes;
    auto shown = [&] {
        std::string out;
        f.scanner.Tree.Walk([&](const TTreeNode* node, std::size_t level) {
            static const char* const looks[] = {"", " library", " missing"};
            out += std::string(level, '\t') + node->Text() + looks[static_cast<int>(nodes.LookupOf(f.scanner, node))] + "\n";
        });
        return out;
    };
    // The root and found units are neither; the repeats under Main look as the units they repeat.
    EXPECT_EQ(shown(), "Demo.dpr\n"
                       "\tSysUtils.pas library\n"
                       "\tVcl.Forms.pas library\n"
                       "\tOwn.pas missing\n"
                       "\tMain.pas\n"
                       "\t\tSysUtils.pas library\n"
                       "\t\tOwn.pas missing\n");

    // Once the file exists, the next build finds it: the same object learns the new build.
    f.File("Own.pas", "unit Own;\ninterface\nimplementation\nend.\n");
    f.scanner.Rebuild();
    EXPECT_EQ(nodes.LookupOf(f.scanner, f.scanner.FindNodeByText("Own.pas")), TUnitLookup::Other);
    EXPECT_EQ(nodes.LookupOf(f.scanner, f.scanner.FindNodeByText("Vcl.Forms.pas")), TUnitLookup::Library);

    // The line rules know neither.
    std::filesystem::remove("Own.pas");
    f.scanner.PascalSyntax = false;
    f.scanner.Rebuild();
    EXPECT_EQ(nodes.LookupOf(f.scanner, f.scanner.FindNodeByText("Own.pas")), TUnitLookup::Other);
}
