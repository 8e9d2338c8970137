/*
 * Checks the lines built from a unit graph for three questions: who uses a unit, which cycles
 * exist, and which units were not found. Most tests write small unit files, build Demo.dpr over
 * them and compare whole texts, so order, wording and indents all count. Where a result exists
 * both as entries and as plain text, the entries are also checked for the tree node they lead to,
 * which the plain text cannot show.
 */
#include "analysis/AnalysisText.h"
#include "AnalysisFixture.h"

#include <gtest/gtest.h>

namespace {

/// The entries one a line as the window holds them: the level as indent, the node's path after
/// " @ " ("-" for none), "[closed]" on a line the window shows closed.
std::string EntriesWithNodes(const std::vector<TResultEntry>& entries)
{
    // Each level indents by two blanks, so an entry of level 2 starts after four. An entry without
    // a node is tested first and gets "-", since the path of a null node is empty and would leave
    // nothing visible after the mark.
    std::string out;
    for (const TResultEntry& e : entries)
        out += std::string(2 * static_cast<std::size_t>(e.Level), ' ') + e.Text + " @ " +
               (e.Node ? NodePathText(e.Node) : "-") + (e.Collapsed ? " [closed]" : "") + "\n";
    return out;
}

} // namespace

TEST(AnalysisTextTest, NodePathNamesEachNodeAsTheTreeShowsIt)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts; // from the root down
        const char* expected;
    } cases[] = {
        {"a root alone, without its folder", {"/home/me/proj/Demo.dpr"}, "Demo.dpr"},
        {"a root written on Windows", {"C:\\proj\\Demo.dpr", "Main.pas"}, "Demo.dpr -> Main.pas"},
        {"pending marks and blanks go", {"Demo.dpr", " Main.pas *", "Data.pas*"}, "Demo.dpr -> Main.pas -> Data.pas"},
        {"a folder in a unit's text stays", {"Demo.dpr", "sub/Main.pas"}, "Demo.dpr -> sub/Main.pas"},
    };
    // Each text is added below the node before it, so the tree is a single chain and `node` ends
    // as its deepest one. The path must then name every text from the root down. The first text
    // gets the project's icon 1, the others the interface unit's icon 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUnitTree tree;
        TTreeNode* node = nullptr;
        for (const char* text : c.texts)
            node = tree.AddChild(node, text, node ? 4 : 1);
        EXPECT_EQ(NodePathText(node), c.expected);
    }
    EXPECT_EQ(NodePathText(nullptr), "");
}

// Util is named four times by three files: twice by A, once by B and once by the project. The four
// edges must fold into three lines, with A's two sections joined in one.
TEST(AnalysisTextTest, UsedByListsEachFileOnceWithItsSectionsAndFirstUse)
{
    TAnalysisFixture f;
    f.Unit("A", "Util", "Util");
    f.Unit("B", "", "Util");
    f.Unit("Util", "", "");
    TUnitGraph g = f.Build("A, B, Util");
    const long util = g.Find("Util");
    // The result is signed so that it can be negative when the unit is not found; this has to stop
    // the test before the cast below turns such a value into a huge index.
    ASSERT_GE(util, 0);
    const auto u = static_cast<std::uint32_t>(util);
    ASSERT_EQ(g.InEdges(u).size(), 4u);

    const std::vector<TResultEntry> entries = UsedByEntries(g, u);
    EXPECT_EQ(UsedByText(g, u), "A.pas\tinterface and implementation\tDemo.dpr -> A.pas -> Util.pas\n"
                                "B.pas\timplementation\tDemo.dpr -> B.pas -> Util.pas\n"
                                "Demo.dpr\tinterface\tDemo.dpr -> Util.pas\n");
    // A's line is about its first use, the one in its interface.
    ASSERT_EQ(entries.size(), 3u);
    // A names Util in both sections, so two of its child nodes carry that unit. Index 0 is the one
    // from the interface, as children keep the order in which they were added.
    EXPECT_EQ(entries[0].Node, g.Edges[g.InEdges(u)[0]].Node);
    EXPECT_EQ(entries[0].Node->Parent()->Text(), "A.pas");
    EXPECT_EQ(entries[0].Node->IndexInParent(), 0u);
    // A unit no file names has no lines.
    EXPECT_EQ(UsedByText(g, g.Projects[0]), "");
}

TEST(AnalysisTextTest, CyclesListEveryUnitOfTheirGroupByNameUnderAClosedLine)
{
    TAnalysisFixture f;
    // Zeta -> alpha -> Mid -> Zeta through interfaces; Mid -> Tail -> Mid through an
    // implementation use closes a larger group; Self names itself.
    f.Unit("Zeta", "alpha", "");
    // The lower-case name is deliberate: in plain byte order "alpha" would come after "Mid" and
    // "Zeta", so the expected lists show that letter case is ignored when the group is sorted.
    f.Unit("alpha", "Mid", "");
    f.Unit("Mid", "Zeta", "Tail");
    f.Unit("Tail", "Mid", "");
    f.Unit("Self", "Self", "");
    // The project names only Zeta and Self; alpha, Mid and Tail are reached through the units that
    // use them, which is why their expected paths run through Zeta.
    TUnitGraph g = f.Build("Zeta, Self");
    const std::vector<TCycle> cycles = FindCycles(g);
    // Three cycles are expected. Zeta, alpha and Mid form a group of 3 through interface uses
    // alone; Mid's implementation use of Tail widens it to 4. The interface-only cycles list one
    // candidate for each of their uses, three for the first and one for Self, while the last cycle
    // lists none. Self, alone in its group, gets no group line.
    EXPECT_EQ(EntriesWithNodes(CycleEntries(g, cycles)),
              "interface-only cycle: Zeta.pas -> alpha.pas -> Mid.pas -> Zeta.pas @ Demo.dpr -> Zeta.pas\n"
              "  candidate to move: alpha.pas in the interface of Zeta.pas (Demo.dpr -> Zeta.pas -> alpha.pas)"
              " @ Demo.dpr -> Zeta.pas -> alpha.pas\n"
              "  candidate to move: Mid.pas in the interface of alpha.pas (Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas)"
              " @ Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas\n"
              "  candidate to move: Zeta.pas in the interface of Mid.pas"
              " (Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas -> Zeta.pas)"
              " @ Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas -> Zeta.pas\n"
              "  3 units in its group, each reaching every other through interface uses @ - [closed]\n"
              "    alpha.pas @ Demo.dpr -> Zeta.pas -> alpha.pas\n"
              "    Mid.pas @ Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas\n"
              "    Zeta.pas @ Demo.dpr -> Zeta.pas\n"
              "interface-only cycle: Self.pas -> Self.pas @ Demo.dpr -> Self.pas\n"
              "  candidate to move: Self.pas in the interface of Self.pas (Demo.dpr -> Self.pas -> Self.pas)"
              " @ Demo.dpr -> Self.pas -> Self.pas\n"
              "cycle through an implementation use: Mid.pas -> Tail.pas -> Mid.pas @ Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas\n"
              "  4 units in its group, each reaching every other through their uses @ - [closed]\n"
              "    alpha.pas @ Demo.dpr -> Zeta.pas -> alpha.pas\n"
              "    Mid.pas @ Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas\n"
              "    Tail.pas @ Demo.dpr -> Zeta.pas -> alpha.pas -> Mid.pas -> Tail.pas\n"
              "    Zeta.pas @ Demo.dpr -> Zeta.pas\n");
    // quillmont-scan writes the same lines, indented by level.
    const std::string text = CyclesText(g, cycles);
    // The plain text has no closed lines, so the group's members must follow their heading
    // directly, without the node paths.
    EXPECT_NE(text.find("\n  4 units in its group, each reaching every other through their uses\n    alpha.pas\n"),
              std::string::npos);
    // An empty list still gives a line of its own, not an empty text.
    EXPECT_EQ(CyclesText(g, {}), "no cycles\n");
}

TEST(AnalysisTextTest, AMissingUnitListsEachFileNamingItOnceWithItsCount)
{
    TAnalysisFixture f;
    f.Unit("A", "Missing", "Missing");
    f.Unit("B", "", "Missing");
    TUnitGraph g = f.Build("A, B, Missing");
    // No Missing.pas is written, so the unit stays unresolved although A, B and the project all
    // name it.
    const TResolutionReport report = ResolutionReportOf(g);
    ASSERT_EQ(report.Missing.size(), 1u);
    // The report keeps all four uses, two of them A's; only the lines made from it fold them into
    // "3 files" and "2 uses".
    ASSERT_EQ(report.Missing[0].Uses.size(), 4u);
    EXPECT_EQ(EntriesWithNodes(ReportEntries(g, report)),
              "not found: Missing.pas, named by 3 files @ Demo.dpr -> A.pas -> Missing.pas [closed]\n"
              "  A.pas (interface and implementation, 2 uses): Demo.dpr -> A.pas -> Missing.pas"
              " @ Demo.dpr -> A.pas -> Missing.pas\n"
              "  B.pas (implementation): Demo.dpr -> B.pas -> Missing.pas @ Demo.dpr -> B.pas -> Missing.pas\n"
              "  Demo.dpr (interface): Demo.dpr -> Missing.pas @ Demo.dpr -> Missing.pas\n");
    EXPECT_EQ(ReportText(g), "not found: Missing.pas, named by 3 files\n"
                             "  A.pas (interface and implementation, 2 uses): Demo.dpr -> A.pas -> Missing.pas\n"
                             "  B.pas (implementation): Demo.dpr -> B.pas -> Missing.pas\n"
                             "  Demo.dpr (interface): Demo.dpr -> Missing.pas\n");

    // Named by one file once: "1 file", no count of uses.
    TAnalysisFixture one;
    one.Unit("A", "", "");
    TUnitGraph g1 = one.Build("A, Gone");
    EXPECT_EQ(ReportText(g1), "not found: Gone.pas, named by 1 file\n"
                              "  Demo.dpr (interface): Demo.dpr -> Gone.pas\n");
}
