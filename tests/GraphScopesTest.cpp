/*
 * Checks the scopes cut from a unit graph for drawing: the neighbourhood of one unit, the cycle a
 * unit belongs to, and the folders with the uses between them. Graphs come from small Pascal
 * projects scanned through the fixture, or from a tree built by hand where hundreds of units are
 * needed. ScopeText turns a scope into lines of text, so most tests compare nodes, arrows, marks
 * and their order in one string. The rest check the errors for bad requests and the limit on the
 * number of nodes.
 */
#include "analysis/GraphScopes.h"
#include "core/Errors.h"
#include "projects/ProjectSettings.h"
#include "AnalysisFixture.h"

#include <gtest/gtest.h>

namespace {

/// A scope one line a node ("A.pas interface focus", "(not found) folder not-found"; a folder by
/// its whole path) then one
/// line an arrow ("A.pas -> B.pas implementation x2 cycle"), then "left out N" when any were.
std::string ScopeText(const TScopeGraph& g)
{
    std::string out;
    for (const TScopeNode& n : g.Nodes) {
        out += (n.Path.empty() ? n.Label : n.Path) + " " + ScopeNodeKindText(n.Kind) + (n.NotFound ? " not-found" : "");
        out += n.Mark == TScopeMark::smNone ? "\n" : std::string(" ") + ScopeMarkText(n.Mark) + "\n";
    }
    for (const TScopeArrow& a : g.Arrows) {
        // Arrows refer to nodes by their index in g.Nodes, so the name is looked up there, with
        // the label standing in where a node has no path.
        auto name = [&](std::uint32_t n) { return g.Nodes[n].Path.empty() ? g.Nodes[n].Label : g.Nodes[n].Path; };
        out += name(a.From) + " -> " + name(a.To) + (a.Interface ? " interface" : " implementation");
        if (a.Count != 1)
            out += " x" + std::to_string(a.Count);
        out += a.Mark == TScopeMark::smNone ? "\n" : std::string(" ") + ScopeMarkText(a.Mark) + "\n";
    }
    if (g.LeftOut)
        out += "left out " + std::to_string(g.LeftOut) + "\n";
    return out;
}

struct TUnitSpec {
    const char* name;
    const char* interfaceUses;
    const char* implementationUses;
    // Defaults to false so that the tables below can leave it out for plain units.
    bool form = false;
};

/// Demo.dpr -> A; A uses B in its interface and C (a form) in its implementation; C uses B; B
/// uses D, D uses E, E is not found.
const std::vector<TUnitSpec> kChain = {
    {"A", "B", "C"}, {"B", "D", ""}, {"C", "", "B", true}, {"D", "E", ""},
};

/// A graph of a tree built by hand: P.dpr -> Hub.pas -> U0..U(n-1).pas, U0 -> Deep.pas.
TUnitGraph Hub(TUnitTree& tree, int units)
{
    TTreeNode* root = tree.AddChild(nullptr, "P.dpr", 1);
    TTreeNode* hub = tree.AddChild(root, "Hub.pas", 4);
    // With n units, n at least 1, the graph has n + 3 nodes. Deep.pas hangs under U0 alone and so
    // lies two uses away from Hub, within reach at depth 2 but not at depth 1.
    for (int i = 0; i < units; ++i) {
        TTreeNode* u = tree.AddChild(hub, "U" + std::to_string(i) + ".pas", 4);
        if (i == 0)
            tree.AddChild(u, "Deep.pas", 4);
    }
    return TUnitGraph::FromTree(tree);
}

} // namespace

TEST(GraphScopesTest, NeighbourhoodsReachTheirDepthBothWays)
{
    // Units are asked for in any letter case, with or without the extension. At depth 1 from B the
    // scope holds its users A and C and the unit D it uses; depth 2 adds E through D and Demo.dpr
    // through A. Arrows between two kept nodes are shown even when neither is the focus, as A.pas
    // -> C.pas is.
    struct Case {
        const char* unit;
        int depth;
        const char* expected;
    } cases[] = {
        {"b", 1,
         "B.pas interface focus\nA.pas interface\nD.pas interface\nC.pas form\n"
         "B.pas -> D.pas interface\nA.pas -> B.pas interface\nA.pas -> C.pas implementation\n"
         "C.pas -> B.pas implementation\n"},
        {"B.PAS", 2,
         "B.pas interface focus\nA.pas interface\nD.pas interface\nC.pas form\nDemo.dpr project\n"
         "E.pas interface not-found\n"
         "B.pas -> D.pas interface\nA.pas -> B.pas interface\nA.pas -> C.pas implementation\n"
         "D.pas -> E.pas interface\nC.pas -> B.pas implementation\nDemo.dpr -> A.pas interface\n"},
        {"E", 1, "E.pas interface not-found focus\nD.pas interface\nD.pas -> E.pas interface\n"},
        {"demo.DPR", 1, "Demo.dpr project focus\nA.pas interface\nDemo.dpr -> A.pas interface\n"},
    };
    TAnalysisFixture f;
    for (const auto& u : kChain)
        f.Unit(u.name, u.interfaceUses, u.implementationUses, u.form);
    // The project names only A; the other units are reached through their uses, and E ends up as a
    // node without a file.
    TUnitGraph g = f.Build("A");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.depth));
        EXPECT_EQ(ScopeText(NeighbourhoodScope(g, c.unit, c.depth)), c.expected);
    }
}

TEST(GraphScopesTest, AUnitUsedInImplementationsAloneIsOfThatKind)
{
    // One interface use is enough for the interface kind: in the chain above B keeps it although C
    // uses B in its implementation. Here the only use of B is in an implementation.
    TAnalysisFixture f;
    f.Unit("A", "", "B");
    f.Unit("B", "", "");
    TUnitGraph g = f.Build("A");
    EXPECT_EQ(ScopeText(NeighbourhoodScope(g, "A", 1)),
              "A.pas interface focus\nDemo.dpr project\nB.pas implementation\n"
              "A.pas -> B.pas implementation\nDemo.dpr -> A.pas interface\n");
}

TEST(GraphScopesTest, AMissingUnitABadDepthOrNoCycleIsAnError)
{
    TAnalysisFixture f;
    for (const auto& u : kChain)
        f.Unit(u.name, u.interfaceUses, u.implementationUses, u.form);
    TUnitGraph g = f.Build("A");
    struct Case {
        // Each call is stored unexecuted so that it can run inside the try below. The lambdas hold
        // g by reference, so g has to be declared before the table.
        std::function<void()> scope;
        const char* message;
    } cases[] = {
        {[&] { NeighbourhoodScope(g, "Nowhere", 1); }, "No unit Nowhere in the tree"},
        {[&] { NeighbourhoodScope(g, "A", 0); }, "The depth of a neighbourhood is 1, 2 or 3, not 0"},
        {[&] { NeighbourhoodScope(g, "A", 4); }, "The depth of a neighbourhood is 1, 2 or 3, not 4"},
        {[&] { CycleScope(g, "Nowhere"); }, "No unit Nowhere in the tree"},
        {[&] { CycleScope(g, "b"); }, "B.pas is in no cycle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.scope();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "no error";
        } catch (const TQmError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(GraphScopesTest, ACycleScopeMarksInterfaceCyclesAndTheCandidates)
{
    // Marks look at interface uses alone. In the second case A, B and C form a cycle, but only
    // through C's implementation, so nothing is marked. In the third every use lies on an
    // interface cycle, yet only A -> D and D -> A, the shortest one, are candidates, although C
    // was asked for and is not on it. A unit naming itself is a cycle of one.
    struct Case {
        const char* name;
        std::vector<TUnitSpec> units;
        const char* unit;
        const char* expected;
    } cases[] = {
        {"an interface cycle: every use a candidate",
         {{"A", "B", ""}, {"B", "A", ""}}, "B",
         "B.pas interface focus\nA.pas interface\nB.pas -> A.pas interface candidate\n"
         "A.pas -> B.pas interface candidate\n"},
        {"closed through an implementation use: no mark",
         {{"A", "B", ""}, {"B", "C", ""}, {"C", "", "A"}}, "A",
         "A.pas interface focus\nB.pas interface\nC.pas interface\nA.pas -> B.pas interface\n"
         "B.pas -> C.pas interface\nC.pas -> A.pas implementation\n"},
        {"an interface group holding more than the shortest cycle",
         {{"A", "B, D", ""}, {"B", "C", ""}, {"C", "D", ""}, {"D", "A, B", ""}}, "C",
         "C.pas interface focus\nD.pas interface\nA.pas interface\nB.pas interface\n"
         "C.pas -> D.pas interface cycle\nD.pas -> A.pas interface candidate\nD.pas -> B.pas interface cycle\n"
         "A.pas -> B.pas interface cycle\nA.pas -> D.pas interface candidate\nB.pas -> C.pas interface cycle\n"},
        {"a unit naming itself", {{"A", "A", ""}}, "A", "A.pas interface focus\nA.pas -> A.pas interface candidate\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAnalysisFixture f;
        for (const auto& u : c.units)
            f.Unit(u.name, u.interfaceUses, u.implementationUses, u.form);
        TUnitGraph g = f.Build("A");
        EXPECT_EQ(ScopeText(CycleScope(g, c.unit)), c.expected);
    }
}

TEST(GraphScopesTest, FoldersCountTheirUsesAndMarkTheirCycles)
{
    TAnalysisFixture f;
    f.scanner.SearchPaths = {"lib", "pkg", "pkg/sub"};
    // The units form no cycle: L1 uses P1, P1 uses L2 and L2 uses P2. Their folders do, since lib
    // uses pkg through L1 and pkg uses lib through P1. The use of A by Demo stays within one
    // folder and gives no arrow.
    f.Unit("A", "L1, L2", "Gone");
    f.File("lib/L1.pas", "unit L1;\ninterface\nuses P1;\nimplementation\nend.\n");
    f.File("lib/L2.pas", "unit L2;\ninterface\nimplementation\nuses P2;\nend.\n");
    f.File("pkg/P1.pas", "unit P1;\ninterface\nimplementation\nuses L2;\nend.\n");
    f.File("pkg/sub/P2.pas", "unit P2;\ninterface\nimplementation\nend.\n");
    // As the command line opens it: by its absolute name.
    const std::string root = f.dir.Path().string();
    f.File("Demo.dpr", "program Demo;\nuses A;\nbegin\nend.\n");
    f.scanner.BuildProject(root + "/Demo.dpr");
    TUnitGraph g = TUnitGraph::FromScanner(f.scanner);

    TProjectSettings settings;
    settings.ProjectFile = root + "/Demo.lpi";
    settings.UnitFolders = {root + "/pkg/", root + "/lib"};
    // Makes the first of the unit folders, pkg, a package that takes in pkg/sub, while lib stays a
    // plain folder. The uses L1 -> P1 and L2 -> P2 then fall on one arrow, counted x2 and shown as
    // interface because one of them is.
    settings.PackageUnitFolders = 1;
    struct Case {
        const char* name;
        const TProjectSettings* settings;
        // With a limit of 3, lib takes part in 5 uses, the project folder in 3 and pkg in 2, so
        // these stay. The folder pkg/sub and the (not found) node have one use each and are the 2
        // left out.
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"one node a folder", nullptr, kScopeNodeLimit,
         "~/lib folder cycle\n~ project\n~/pkg folder cycle\n~/pkg/sub folder\n(not found) folder not-found\n"
         "~ -> ~/lib interface x2\n~/lib -> ~/pkg interface cycle\n~/pkg -> ~/lib implementation cycle\n"
         "~/lib -> ~/pkg/sub implementation\n~ -> (not found) implementation\n"},
        {"a package's folders are one", &settings, kScopeNodeLimit,
         "~/lib folder cycle\n~ project\n~/pkg package cycle\n(not found) folder not-found\n"
         "~ -> ~/lib interface x2\n~/lib -> ~/pkg interface x2 cycle\n~/pkg -> ~/lib implementation cycle\n"
         "~ -> (not found) implementation\n"},
        {"the folders with most uses are kept", nullptr, 3,
         "~/lib folder cycle\n~ project\n~/pkg folder cycle\n"
         "~ -> ~/lib interface x2\n~/lib -> ~/pkg interface cycle\n~/pkg -> ~/lib implementation cycle\nleft out 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = ScopeText(FoldersScope(g, c.settings, c.limit));
        // Replaces each occurrence of the temporary folder's path, which differs from run to run.
        // The loop ends because the ~ put in its place doesn't contain that path.
        for (std::size_t at; (at = text.find(root)) != std::string::npos;)
            text.replace(at, root.size(), "~");
        EXPECT_EQ(text, c.expected);
    }

    // Labels start at the folder the project's own folders share; a package shows its last two parts.
    const std::string top = f.dir.Path().filename().string();
    std::vector<std::string> labels;
    for (const TScopeNode& n : FoldersScope(g, &settings).Nodes)
        labels.push_back(n.Label);
    EXPECT_EQ(labels, (std::vector<std::string>{top + "/lib", top, top + "/pkg", "(not found)"}));
}

TEST(GraphScopesTest, TheNearestTwoHundredFiftyNodesAreKept)
{
    // Hub and P.dpr take two places, leaving 248 for units. With 247 units Deep.pas gets the last
    // place; with 248 it is the one too many. With 400 units at depth 1 there are 402 nodes in
    // reach, so 152 are left out and U247 is the last kept. Deep.pas, being out of reach, isn't
    // counted.
    struct Case {
        int units, depth;
        std::size_t nodes, leftOut;
        const char* last;
    } cases[] = {
        {247, 2, 250, 0, "Deep.pas"}, // Hub, P and the units: the one two uses away fits
        {248, 2, 250, 1, "U247.pas"}, // it is the one left out
        {400, 1, 250, 152, "U247.pas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        TUnitTree tree;
        TUnitGraph g = Hub(tree, c.units);
        TScopeGraph s = NeighbourhoodScope(g, "Hub", c.depth);
        // Stops before front and back are read if the count is wrong.
        ASSERT_EQ(s.Nodes.size(), c.nodes);
        EXPECT_EQ(s.LeftOut, c.leftOut);
        EXPECT_EQ(s.Nodes.front().Label, "Hub.pas");
        EXPECT_EQ(s.Nodes.back().Label, c.last);
        // Arrow ends are indexes into the nodes kept, so an arrow to a node that was left out must
        // be gone too.
        for (const TScopeArrow& a : s.Arrows)
            EXPECT_LT(std::max(a.From, a.To), s.Nodes.size());
    }
}
