#include "analysis/UnitGraph.h"
#include "AnalysisFixture.h"

#include <gtest/gtest.h>

namespace {

/// The vertices one a line: "Name kind state folder", the folder relative to `base` ("~").
std::string VerticesText(const TUnitGraph& graph, const std::string& base)
{
    static const char* states[] = {"found", "not-found", "unknown"};
    std::string out;
    for (const auto& v : graph.Vertices) {
        std::string folder = v.Folder;
        if (!base.empty() && folder.rfind(base, 0) == 0)
            folder = "~" + folder.substr(base.size());
        out += v.Name + " " + VertexKindText(v.Kind) + " " + states[static_cast<int>(v.State)] + " " + folder + "\n";
    }
    return out;
}

std::vector<std::uint32_t> AllEdges(const TUnitGraph& graph)
{
    std::vector<std::uint32_t> all(graph.Edges.size());
    for (std::uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

} // namespace

TEST(UnitGraphTest, OneVertexPerUnitAndOneEdgePerUseWithItsSection)
{
    TAnalysisFixture f;
    f.File("path.dat", "lib\n");
    f.scanner.SearchPaths = {"lib"};
    f.Unit("Main", "Data, Shared", "data, Log", true);
    f.Unit("Data", "Shared", "", true); // its read nodes turn to the form icon
    f.Unit("Shared", "", "");
    f.File("lib/Log.pas", "unit Log;\n");
    TUnitGraph g = f.Build("Main in 'Main.pas' {Form1},\n  Data,\n  Missing");
    std::string base = std::filesystem::canonical(f.dir.Path()).string();

    // Data.pas and data.pas are one unit, read twice; Missing.pas was looked up in vain.
    EXPECT_EQ(VerticesText(g, base), "Demo.dpr project found \n"
                                     "Main.pas form found ~\n"
                                     "Data.pas form found ~\n"
                                     "Shared.pas unit found ~\n"
                                     "Log.pas unit found ~/lib\n"
                                     "Missing.pas unit not-found \n");
    // A use keeps its section when the unit's node later takes the form icon.
    EXPECT_EQ(EdgesText(g, AllEdges(g)), "Demo.dpr -> Main.pas file @1\n"
                                         "Main.pas -> Data.pas interface @2\n"
                                         "Data.pas -> Shared.pas interface @3\n"
                                         "Main.pas -> Shared.pas interface @4\n"
                                         "Main.pas -> Data.pas implementation @5\n"
                                         "Data.pas -> Shared.pas interface @6\n"
                                         "Main.pas -> Log.pas implementation @7\n"
                                         "Demo.dpr -> Data.pas interface @8\n"
                                         "Demo.dpr -> Missing.pas interface @9\n");
    EXPECT_EQ(g.Vertices[2].Node->Text(), "Data.pas"); // the node that was read
    EXPECT_EQ(g.NodeIndex(g.Vertices[2].Node), 2u);
    EXPECT_EQ(g.VertexOf(g.Edges[4].Node), 2);
    EXPECT_EQ(EdgesText(g, {g.OutEdges(0).begin(), g.OutEdges(0).end()}),
              "Demo.dpr -> Main.pas file @1\nDemo.dpr -> Data.pas interface @8\nDemo.dpr -> Missing.pas interface @9\n");
}

TEST(UnitGraphTest, ATreeAloneTakesSectionsFromIconsAndReadUnitsFromChildren)
{
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "/p/Demo.dpr", 1);
    TTreeNode* a = tree.AddChild(root, "A.pas", 3);
    TTreeNode* b = tree.AddChild(a, "B.pas", 4);
    tree.AddChild(a, "C.pas*", 5);
    tree.AddChild(b, "a.pas", 3); // the form icon below a unit: a unit read, its use unknown
    tree.AddChild(b, "D.pas", 0); // a loaded overview has no icons
    TUnitGraph g = TUnitGraph::FromTree(tree);
    EXPECT_EQ(VerticesText(g, ""), "Demo.dpr project found /p\nA.pas form found \nB.pas unit found \n"
                                   "D.pas unit unknown \nC.pas unit unknown \n");
    EXPECT_EQ(EdgesText(g, AllEdges(g)), "Demo.dpr -> A.pas file @1\nA.pas -> B.pas interface @2\n"
                                         "B.pas -> A.pas unknown @3\nB.pas -> D.pas unknown @4\n"
                                         "A.pas -> C.pas implementation @5\n");
    EXPECT_TRUE(TUnitGraph::BindsInterface(g.Edges[1]));
    EXPECT_FALSE(TUnitGraph::BindsInterface(g.Edges[2]));
    EXPECT_FALSE(TUnitGraph::BindsInterface(g.Edges[4]));

    TUnitTree other;
    other.AddChild(nullptr, "X", 1);
    EXPECT_EQ(g.VertexOf(other.First()), -1); // a node of another tree with the same serial
}

TEST(UnitGraphTest, UsedByListsEveryFileNamingTheUnitInAnyLetterCase)
{
    TAnalysisFixture f;
    f.Unit("A", "Common", "");
    f.Unit("B", "", "COMMON");
    f.Unit("Common", "", "");
    TUnitGraph g = f.Build("Common in 'common.pas',\n  A,\n  B");

    long common = g.Find("common");
    ASSERT_GE(common, 0);
    for (const char* typed : {"Common", "COMMON.PAS", "common.pas*", " Common.pas "}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(g.Find(typed), common);
    }
    EXPECT_EQ(EdgesText(g, UsedBy(g, static_cast<std::uint32_t>(common))),
              "Demo.dpr -> common.pas file @1\nA.pas -> common.pas interface @3\nB.pas -> common.pas implementation @5\n");

    EXPECT_EQ(g.Find("Comm"), -1);
    EXPECT_EQ(g.Find(""), -1);
    ASSERT_EQ(g.Find("demo.DPR"), 0);
    EXPECT_TRUE(UsedBy(g, 0).empty());
}

TEST(UnitGraphTest, WhyLinkedGivesTheShortestChainNotTheTreePath)
{
    TAnalysisFixture f;
    f.Unit("A", "B", "");
    f.Unit("B", "C", "");
    f.Unit("C", "D", "");
    f.Unit("D", "", "");
    f.Unit("E", "", "D");
    TUnitGraph g = f.Build("A, E");
    // D is read four levels down below A; E names it too.
    ASSERT_EQ(TreeText(f.scanner.Tree, false),
              "Demo.dpr\n\tA.pas\n\t\tB.pas\n\t\t\tC.pas\n\t\t\t\tD.pas\n\tE.pas\n\t\tD.pas\n");

    auto d = static_cast<std::uint32_t>(g.Find("D"));
    std::vector<std::uint32_t> chain = WhyLinked(g, d);
    EXPECT_EQ(ChainText(g, chain, d), "Demo.dpr -> E.pas -> D.pas");
    EXPECT_EQ(EdgesText(g, chain), "Demo.dpr -> E.pas interface @5\nE.pas -> D.pas implementation @6\n");
    auto c = static_cast<std::uint32_t>(g.Find("c"));
    EXPECT_EQ(ChainText(g, WhyLinked(g, c), c), "Demo.dpr -> A.pas -> B.pas -> C.pas");
    EXPECT_TRUE(WhyLinked(g, 0).empty());
    EXPECT_EQ(ChainText(g, {}, 0), "Demo.dpr");
}

TEST(UnitGraphTest, DeepTreesNeedNoDeepStack)
{
    // A chain of implementation uses as deep as a large project's tree gets.
    TUnitTree tree;
    TTreeNode* node = tree.AddChild(nullptr, "P.dpr", 1);
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        node = tree.AddChild(node, "U" + std::to_string(i) + ".pas", 5);
    TUnitGraph g = TUnitGraph::FromTree(tree);
    ASSERT_EQ(g.Vertices.size(), std::size_t(depth) + 1);
    EXPECT_EQ(WhyLinked(g, depth).size(), std::size_t(depth));
}
