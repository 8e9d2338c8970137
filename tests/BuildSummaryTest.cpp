// The status line of a build and the summary of its defines.
#include "analysis/BuildSummary.h"

#include "ScanFixture.h"
#include "analysis/ResolutionReport.h"
#include "analysis/UnitGraph.h"
#include "scanner/LibraryUnits.h"

#include <gtest/gtest.h>

namespace {

/// A program using a unit found beside it, which uses one found nowhere and a library unit.
void WriteProgram(TScanFixture& f, const std::string& name)
{
    f.File(name, "program Demo;\n\nuses\n  Util,\n  Helper in 'Helper.pas';\n\nbegin\nend.\n");
    f.File("Util.pas", "unit Util;\ninterface\nuses Missing, LibUnit;\nimplementation\nuses Helper;\nend.\n");
    f.File("Helper.pas", "unit Helper;\ninterface\nimplementation\nend.\n");
}

TEST(BuildSummaryTest, SaysWhatTheBuildRead)
{
    static const TLibraryUnits library = TLibraryUnits::FromNames("LibUnit\n");
    struct Case {
        const char* name;
        std::function<void(TScanFixture&)> setUp;
        const char* project;
        const char* expected;
    };
    const std::string lpi =
        "<?xml version=\"1.0\"?>\n<CONFIG><ProjectOptions>\n"
        "<BuildModes><Item1 Name=\"Default\" Default=\"True\"/><Item2 Name=\"Debug\">"
        "<CompilerOptions><Other><CustomOptions Value=\"-dDBG\"/></Other></CompilerOptions></Item2></BuildModes>\n"
        "<Units><Unit0><Filename Value=\"demo.lpr\"/></Unit0></Units>\n</ProjectOptions></CONFIG>\n";
    const std::string dproj = "<Project><PropertyGroup><MainSource>demo.dpr</MainSource></PropertyGroup></Project>";
    const Case cases[] = {
        // The project named in the tree is no unit; Helper, named twice, is one; the unit found
        // nowhere is not found in either syntax.
        {"a program, line syntax", [](TScanFixture& f) { WriteProgram(f, "demo.dpr"); }, "demo.dpr",
         "demo.dpr, delphi-win32, line syntax, 4 units, 2 not found"},
        // The Pascal syntax tells the library unit apart from the missing one.
        {"a program, Pascal syntax",
         [](TScanFixture& f) {
             WriteProgram(f, "demo.dpr");
             f.scanner.PascalSyntax = true;
         },
         "demo.dpr", "demo.dpr, delphi-win32, Pascal syntax, 4 units, 1 not found"},
        // The target chosen is the build's, whatever the file's default.
        {"a chosen target",
         [](TScanFixture& f) {
             WriteProgram(f, "demo.dpr");
             f.scanner.Target = "fpc-win64";
         },
         "demo.dpr", "demo.dpr, fpc-win64, line syntax, 4 units, 2 not found"},
        // A Lazarus project says its default build mode when none is chosen ...
        {"lpi, default mode",
         [&](TScanFixture& f) {
             WriteProgram(f, "demo.lpr");
             f.dir.Write("demo.lpi", lpi);
         },
         "demo.lpi", "demo.lpi, Default, fpc-linux-x86_64, line syntax, 4 units, 2 not found"},
        // ... and the chosen one as the file spells it.
        {"lpi, chosen mode",
         [&](TScanFixture& f) {
             WriteProgram(f, "demo.lpr");
             f.dir.Write("demo.lpi", lpi);
             f.scanner.ProjectOptions.BuildMode = "DEBUG";
         },
         "demo.lpi", "demo.lpi, Debug, fpc-linux-x86_64, line syntax, 4 units, 2 not found"},
        // A Delphi project says its configuration and platform; the platform gives the target.
        {"dproj",
         [&](TScanFixture& f) {
             WriteProgram(f, "demo.dpr");
             f.dir.Write("demo.dproj", dproj);
             f.scanner.ProjectOptions.Config = "Release";
             f.scanner.ProjectOptions.Platform = "Win64";
         },
         "demo.dproj", "demo.dproj, Release, Win64, delphi-win64, line syntax, 4 units, 2 not found"},
        // One of each is said in the singular.
        {"one unit",
         [](TScanFixture& f) { f.File("one.dpr", "program One;\nuses Gone;\nbegin\nend.\n"); }, "one.dpr",
         "one.dpr, delphi-win32, line syntax, 1 unit, 1 not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScanFixture f;
        f.scanner.LibraryUnits = &library;
        EXPECT_EQ(BuildStatusText(f.scanner), "");
        c.setUp(f);
        f.scanner.BuildProject(f.dir / c.project);
        EXPECT_EQ(BuildStatusText(f.scanner), c.expected);
    }
}

TEST(BuildSummaryTest, UnitsAreCountedAsTheGraphCountsThem)
{
    // The status line counts without the graph: its figures must be the graph's, for units
    // named in two letter cases, read twice, found in a search folder, found nowhere (by one
    // file, and by another that reads it after all), library units and units left pending.
    static const TLibraryUnits library = TLibraryUnits::FromNames("LibUnit\nSysUtils\n");
    for (const bool pascal : {false, true})
        for (const bool autoScan : {true, false}) {
            SCOPED_TRACE(std::string(pascal ? "Pascal" : "line") + (autoScan ? "" : ", not scanned"));
            TScanFixture f;
            f.scanner.LibraryUnits = &library;
            f.scanner.PascalSyntax = pascal;
            f.scanner.AutoScan = autoScan;
            f.File("path.dat", "lib\n");
            f.scanner.SearchPaths = {"lib"};
            f.File("demo.dpr", "program Demo;\n\nuses\n  Util,\n  util,\n  Helper in 'Helper.pas',\n  Gone,\n  SysUtils;\n\nbegin\nend.\n");
            f.File("Util.pas", "unit Util;\ninterface\nuses Missing, LibUnit, Shared;\nimplementation\nuses Helper, Gone;\nend.\n");
            f.File("Helper.pas", "unit Helper;\ninterface\nuses Missing;\nimplementation\nend.\n");
            f.File("lib/Shared.pas", "unit Shared;\ninterface\nuses SysUtils;\nimplementation\nend.\n");
            f.scanner.BuildProject(f.dir / "demo.dpr");
            const TUnitGraph graph = TUnitGraph::FromScanner(f.scanner);
            const TUnitGraph::TUnitCounts counts = TUnitGraph::CountUnits(f.scanner);
            EXPECT_EQ(counts.Units, graph.Vertices.size() - graph.Projects.size());
            EXPECT_EQ(counts.NotFound, ResolutionReportOf(graph, f.scanner).Missing.size());
            // Not a vacuous agreement: units of each kind are there.
            EXPECT_GE(counts.Units, autoScan ? 7u : 4u);
            EXPECT_GE(counts.NotFound, autoScan ? 2u : 0u);
        }
}

TEST(BuildSummaryTest, DefinesSummaryNamesTheProjectsAndCountsTheTargets)
{
    TScanFixture f;
    EXPECT_EQ(DefinesSummary(f.scanner), "");
    f.File("demo.dpr", "program Demo;\nbegin\nend.\n");

    // No target symbols: only the settings' own, by name.
    f.scanner.Target = "none";
    f.scanner.DefineSettings = {"ZED", "Alpha=1"};
    f.scanner.BuildProject(f.dir / "demo.dpr");
    EXPECT_EQ(DefinesSummary(f.scanner), "ALPHA, ZED");
    EXPECT_EQ(DefinesList(f.scanner), "ALPHA=1\nZED\n");

    f.scanner.DefineSettings = {};
    f.scanner.BuildProject(f.dir / "demo.dpr");
    EXPECT_EQ(DefinesSummary(f.scanner), "none");

    // A target's symbols are counted, and a setting that gives one of them another value is
    // named; the list holds them all.
    TDefines target;
    TargetDefines("delphi-win32", target);
    ASSERT_TRUE(target.IsDefined("MSWINDOWS"));
    f.scanner.Target = "delphi-win32";
    f.scanner.DefineSettings = {"DEBUG", "MSWINDOWS=2"};
    f.scanner.BuildProject(f.dir / "demo.dpr");
    EXPECT_EQ(DefinesSummary(f.scanner),
              "DEBUG, MSWINDOWS + " + std::to_string(target.All().size() - 1) + " of delphi-win32");
    const std::string list = DefinesList(f.scanner);
    EXPECT_NE(list.find("\nMSWINDOWS=2\n"), std::string::npos) << list;
    EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')), target.All().size() + 1);
}

} // namespace
