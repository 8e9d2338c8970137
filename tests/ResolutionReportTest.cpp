/*
 * Builds small projects on disk, turns the scanner's tree into a unit graph and checks the report
 * drawn from it. The report sorts units by how their lookup went: not found, present in more than
 * one search folder or, when the scanner is handed over too, belonging to the library. Its entries
 * are indexes into the graph's vertices and edges, so a report has to be read against the graph it
 * was made from, and the tests take a new graph after each rebuild.
 */
#include "analysis/ResolutionReport.h"
#include "analysis/AnalysisText.h"
#include "AnalysisFixture.h"

#include <gtest/gtest.h>

TEST(ResolutionReportTest, MissingUnitsWithTheirUsersAndUnitsInSeveralFolders)
{
    TAnalysisFixture f;
    f.scanner.SearchPaths = {"lib1", "lib2"};
    // The second argument becomes A's interface clause and the third its implementation clause, as
    // the edge texts below show.
    f.Unit("A", "", "Missing, Other");
    f.File("lib1/Util.pas", "unit Util;\n");
    // The name differs from the project's Util in letter case, and the folder search still counts
    // it as a match.
    f.File("lib2/UTIL.PAS", "unit Util;\n");
    f.File("lib1/Other.pas", "unit Other;\n");
    f.File("Local.pas", "unit Local;\n");
    f.File("lib1/Local.pas", "unit Local;\n"); // found as named first: the folders are not looked at
    TUnitGraph g = f.Build("A, Missing, Util, Local");
    ASSERT_EQ(TreeText(f.scanner.Tree, false),
              "Demo.dpr\n\tA.pas\n\t\tMissing.pas\n\t\tOther.pas\n\tMissing.pas\n\tUtil.pas\n\tLocal.pas\n");
    // Two nodes name Missing.pas, but the failed lookup is reported once.
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Missing.pas"});

    TResolutionReport report = ResolutionReportOf(g);
    ASSERT_EQ(report.Missing.size(), 1u);
    EXPECT_EQ(g.Vertices[report.Missing[0].Vertex].Name, "Missing.pas");
    // A's use, an unread repeat, is listed with the project's, whose lookup failed.
    EXPECT_EQ(EdgesText(g, report.Missing[0].Uses),
              "A.pas -> Missing.pas implementation @2\nDemo.dpr -> Missing.pas interface @4\n");

    // Util alone qualifies: Other lies in one folder, and Local was found beside the project
    // before the folders came into play.
    ASSERT_EQ(report.InSeveralFolders.size(), 1u);
    const TUnitVertex& util = g.Vertices[report.InSeveralFolders[0]];
    EXPECT_EQ(util.Name, "Util.pas");
    EXPECT_EQ(util.SearchFolders, (std::vector<std::string>{"lib1", "lib2"}));
    std::string base = std::filesystem::canonical(f.dir.Path()).string();
    EXPECT_EQ(util.Folder, base + "/lib2"); // the last folder wins
    EXPECT_EQ(g.Vertices[static_cast<std::size_t>(g.Find("Local"))].Folder, base);
    EXPECT_EQ(g.Vertices[static_cast<std::size_t>(g.Find("Other"))].Folder, base + "/lib1");

    // A new build forgets the lookups of the last one.
    f.File("Missing.pas", "unit Missing;\n");
    std::filesystem::remove(f.dir / "lib2/UTIL.PAS");
    f.scanner.Rebuild();
    // The graph is a temporary that is gone after this line, so the indexes in the new report have
    // nothing to refer to; the checks below ask just whether its lists are empty.
    report = ResolutionReportOf(TUnitGraph::FromScanner(f.scanner));
    EXPECT_TRUE(report.Missing.empty());
    EXPECT_TRUE(report.InSeveralFolders.empty());
}

TEST(ResolutionReportTest, ALoadedTreeReportsNothing)
{
    TAnalysisFixture f;
    f.Unit("A", "", "");
    // The returned graph is dropped: the build is there to leave a failed lookup of Missing.pas
    // behind in the scanner.
    f.Build("A, Missing");
    // The same scanner's tree replaced by nodes it did not add: its lookups no longer apply.
    f.scanner.Tree.Clear();
    TTreeNode* root = f.scanner.Tree.AddChild(nullptr, "Demo.dpr", 1);
    f.scanner.Tree.AddChild(root, "A.pas", 4);
    f.scanner.Tree.AddChild(root, "Missing.pas", 4);
    TUnitGraph g = TUnitGraph::FromScanner(f.scanner);
    EXPECT_TRUE(ResolutionReportOf(g).Missing.empty());
    // Unknown is a state of its own: a vertex whose lookup is not on record must not be taken for
    // a missing one.
    EXPECT_EQ(g.Vertices[2].State, TFileState::fsUnknown);
}

TEST(ResolutionReportTest, LibraryUnitsStandApartFromTheMissing)
{
    TAnalysisFixture f;
    f.scanner.PascalSyntax = true;
    f.Unit("A", "SysUtils, Missing", "Vcl.Forms");
    TUnitGraph g = f.Build("A, SysUtils, Missing");
    // The two library names fail no lookup here; Missing.pas is the one unit reported.
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Missing.pas"});

    // Without the scanner the graph cannot tell them apart.
    EXPECT_EQ(ResolutionReportOf(g).Missing.size(), 3u);
    // Of the three entries above, one stays in Missing and two move to Library, each with its
    // uses.
    TResolutionReport report = ResolutionReportOf(g, f.scanner);
    ASSERT_EQ(report.Missing.size(), 1u);
    EXPECT_EQ(g.Vertices[report.Missing[0].Vertex].Name, "Missing.pas");
    ASSERT_EQ(report.Library.size(), 2u);
    EXPECT_EQ(g.Vertices[report.Library[0].Vertex].Name, "SysUtils.pas");
    EXPECT_EQ(EdgesText(g, report.Library[0].Uses),
              "A.pas -> SysUtils.pas interface @2\nDemo.dpr -> SysUtils.pas interface @5\n");
    EXPECT_EQ(g.Vertices[report.Library[1].Vertex].Name, "Vcl.Forms.pas");

    // The report's other parts as before, the library units after them.
    EXPECT_EQ(ResolutionReportText(g, f.scanner), "not found: Missing.pas, named by 2 files\n"
                                                  "  A.pas (interface): Demo.dpr -> A.pas -> Missing.pas\n"
                                                  "  Demo.dpr (interface): Demo.dpr -> Missing.pas\n"
                                                  "Library units (not searched):\n"
                                                  "  SysUtils.pas (2 uses)\n"
                                                  "  Vcl.Forms.pas (1 use)\n");
    // With Missing.pas on disk the opening line changes, while the library section stays word for
    // word.
    f.Unit("Missing", "", "");
    f.scanner.Rebuild();
    g = TUnitGraph::FromScanner(f.scanner);
    EXPECT_EQ(ResolutionReportText(g, f.scanner), "every unit found outside the library, none in more than one search folder\n"
                                                  "Library units (not searched):\n"
                                                  "  SysUtils.pas (2 uses)\n"
                                                  "  Vcl.Forms.pas (1 use)\n");
    // A build by the line rules knows no library.
    f.scanner.PascalSyntax = false;
    f.scanner.Rebuild();
    g = TUnitGraph::FromScanner(f.scanner);
    EXPECT_EQ(ResolutionReportText(g, f.scanner), ReportText(g));
    EXPECT_TRUE(ResolutionReportOf(g, f.scanner).Library.empty());
}
