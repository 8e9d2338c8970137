/*
 * Checks that cycles among units are found in a graph built from a unit tree, and told apart as
 * interface or implementation cycles. Most tests declare units with their uses, build the graph
 * through the fixture, run FindCycles and compare the result as text; the last builds its tree by
 * hand to reach a great depth. A cycle carries both its chain of uses and the units of its group,
 * and the two can differ in length.
 */
#include "analysis/Cycles.h"
#include "AnalysisFixture.h"

#include <gtest/gtest.h>

namespace {

/// The cycles one a line: "interface A.pas -> B.pas -> A.pas (2)", the group size in brackets.
std::string CyclesText(const TUnitGraph& graph, const std::vector<TCycle>& cycles)
{
    std::string out;
    for (const TCycle& c : cycles)
        out += std::string(c.InterfaceOnly ? "interface " : "implementation ") + ChainText(graph, c.Edges, 0) + " (" +
               std::to_string(c.Units.size()) + ")\n";
    return out;
}

} // namespace

TEST(CyclesTest, CyclesOfEachKindAreFoundAndToldApart)
{
    struct Unit { const char* name, *interfaceUses, *implementationUses; bool form; };
    // A cycle that needs an implementation use is written from the unit with that use, as with C
    // in the three-unit case. Interface cycles come first whatever the tree order, so C and D
    // precede B and A in the case of two separate cycles. Units can count twice: A and B form an
    // interface cycle of 2 and belong to the group of 3 closed through C.
    struct Case {
        const char* name;
        std::vector<Unit> units;
        const char* project;
        const char* expected;
    } cases[] = {
        {"no cycle: a diamond", {{"A", "B, C", "", false}, {"B", "D", "", false}, {"C", "", "D", false}, {"D", "", "", false}},
         "A", ""},
        {"two units using each other in their interfaces",
         {{"A", "B", "", false}, {"B", "A", "", false}}, "A",
         "interface A.pas -> B.pas -> A.pas (2)\n"},
        {"three units, the cycle closed by an implementation use: it starts there",
         {{"A", "B", "", false}, {"B", "C", "", false}, {"C", "", "A", false}}, "A",
         "implementation C.pas -> A.pas -> B.pas -> C.pas (3)\n"},
        {"an interface cycle inside a larger group closed through an implementation use",
         {{"A", "B", "", false}, {"B", "A", "C", false}, {"C", "A", "", false}}, "A",
         "interface A.pas -> B.pas -> A.pas (2)\nimplementation B.pas -> C.pas -> A.pas -> B.pas (3)\n"},
        {"a unit naming itself", {{"A", "A", "", false}}, "A", "interface A.pas -> A.pas (1)\n"},
        {"the form icon of a read unit does not hide its interface use",
         {{"A", "B", "", false}, {"B", "A", "", true}}, "A",
         "interface A.pas -> B.pas -> A.pas (2)\n"},
        {"two separate cycles, in the order of the tree",
         {{"A", "B", "", false}, {"B", "", "A", false}, {"C", "D", "", false}, {"D", "C", "", false}}, "A, C",
         "interface C.pas -> D.pas -> C.pas (2)\nimplementation B.pas -> A.pas -> B.pas (2)\n"},
        {"letter case does not split a cycle", {{"A", "b", "", false}, {"B", "a", "", false}}, "A",
         "interface A.pas -> b.pas -> A.pas (2)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAnalysisFixture f;
        for (const auto& u : c.units)
            f.Unit(u.name, u.interfaceUses, u.implementationUses, u.form);
        TUnitGraph g = f.Build(c.project);
        std::vector<TCycle> cycles = FindCycles(g);
        EXPECT_EQ(CyclesText(g, cycles), c.expected);
        // As interface cycles are listed first, the start of the expected text tells whether there
        // is one. With no cycles the text is empty, rfind finds nothing and the expected answer is
        // false.
        EXPECT_EQ(HasInterfaceCycle(cycles), std::string(c.expected).rfind("interface", 0) == 0);
    }
}

TEST(CyclesTest, EveryUseOfAnInterfaceCycleIsACandidateWithItsNode)
{
    TAnalysisFixture f;
    f.Unit("A", "B", "");
    f.Unit("B", "C", "");
    f.Unit("C", "A", "");
    TUnitGraph g = f.Build("A");
    // The tree is checked first because the uses compared below name nodes of it. A.pas stands in
    // it twice, the second time as the leaf that closes the cycle.
    ASSERT_EQ(TreeText(f.scanner.Tree, false), "Demo.dpr\n\tA.pas\n\t\tB.pas\n\t\t\tC.pas\n\t\t\t\tA.pas\n");
    std::vector<TCycle> cycles = FindCycles(g);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_TRUE(cycles[0].InterfaceOnly);
    EXPECT_EQ(EdgesText(g, cycles[0].Edges),
              "A.pas -> B.pas interface @2\nB.pas -> C.pas interface @3\nC.pas -> A.pas interface @4\n");
}

TEST(CyclesTest, AGroupGivesItsShortestCycle)
{
    // A, B, C, D all reach each other; the shortest interface cycle through A is A -> D -> A.
    TAnalysisFixture f;
    // Longer ways round exist, such as B -> C -> D -> B and A -> B -> C -> D -> A, but the group
    // must yield one cycle, the one with two uses. Its unit list still names all four.
    f.Unit("A", "B, D", "");
    f.Unit("B", "C", "");
    f.Unit("C", "D", "");
    f.Unit("D", "A, B", "");
    TUnitGraph g = f.Build("A");
    std::vector<TCycle> cycles = FindCycles(g);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(ChainText(g, cycles[0].Edges, 0), "A.pas -> D.pas -> A.pas");
    // Every unit of the group, in the order the units first stand in the tree.
    std::vector<std::string> units;
    for (std::uint32_t v : cycles[0].Units)
        units.push_back(g.Vertices[v].Name);
    EXPECT_EQ(units, (std::vector<std::string>{"A.pas", "B.pas", "C.pas", "D.pas"}));
}

TEST(CyclesTest, LongCyclesNeedNoDeepStack)
{
    // U0 -> U1 -> ... -> U(n-1) -> U0 through interface uses, as deep in the tree as in the graph.
    TUnitTree tree;
    TTreeNode* node = tree.AddChild(nullptr, "P.dpr", 1);
    const int length = 100000;
    // Each unit becomes the child of the one before, so `node` ends at U99999, and a search that
    // recursed once per unit would go 100000 calls deep.
    for (int i = 0; i < length; ++i)
        node = tree.AddChild(node, "U" + std::to_string(i) + ".pas", 4);
    // This is the second node named U0.pas. The tree now has 100001 unit nodes, but both U0.pas
    // nodes are one vertex of the graph, so the cycle has 100000 units and as many uses.
    tree.AddChild(node, "U0.pas", 4);
    TUnitGraph g = TUnitGraph::FromTree(tree);
    std::vector<TCycle> cycles = FindCycles(g);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_TRUE(cycles[0].InterfaceOnly);
    EXPECT_EQ(cycles[0].Edges.size(), std::size_t(length));
    EXPECT_EQ(cycles[0].Units.size(), std::size_t(length));
}
