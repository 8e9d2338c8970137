/*
 * Checks the placing of scope graphs in three stages: ScopeRows gives each unit a row, LayoutScope
 * turns rows into boxes and curves, and ScopePicture draws the result. Rows are compared with
 * exact tables, while layouts are held to geometric rules that must be true of any graph. Scope
 * and Tangle build the input, and arrows refer to nodes by their index in the name list.
 */
#include "analysis/ScopeDot.h"
#include "analysis/ScopeLayout.h"
#include "analysis/ScopeRender.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

/// A scope of `names` with arrows "A>B" (A uses B).
TScopeGraph Scope(const std::vector<std::string>& names, const std::vector<std::pair<int, int>>& arrows)
{
    TScopeGraph g;
    for (std::size_t i = 0; i < names.size(); ++i)
        g.Nodes.push_back({names[i], TScopeNodeKind::nkInterface, false, TScopeMark::smNone, static_cast<long>(i), {}});
    // Each arrow is an interface use with a count of 1 and leaves its mark at the default; tests
    // that need something else change the graph afterwards.
    for (auto [from, to] : arrows)
        g.Arrows.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), true, 1});
    return g;
}

/// `count` units, each using `uses` others at random (a fixed seed), cycles and self-uses among them.
TScopeGraph Tangle(int count, int uses)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Unit" + std::to_string(i) + (i % 7 == 0 ? "WithAMuchLongerNameThanMost" : ""));
    // The sequence of mt19937 is fixed by the C++ standard, and a plain remainder adds no step
    // that depends on the library, so a failing graph comes back the same on every platform. The
    // same pair can be drawn more than once, which gives duplicate arrows.
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> arrows;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < uses; ++k)
            arrows.push_back({i, static_cast<int>(random() % static_cast<unsigned>(count))});
    return Scope(names, arrows);
}

bool Finite(TLayoutPoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

} // namespace

TEST(ScopeLayoutTest, RowsPutUsedUnitsBelowTheirUsersACycleInOneLevelAndWrapWideLevels)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::pair<int, int>> arrows;
        std::size_t rowWidth;
        std::vector<std::uint32_t> rows;
    };
    // In the longest chain case A uses C directly, which alone would give C row 1, but A, B, C
    // makes it row 2. With a width of 2, five used units fill rows 1, 1, 2, 2, 3. Three names of
    // 60 letters wrap after two although the width is 10, so label length counts too. In the last
    // case U3 has wrapped to row 2, which pushes L to row 3.
    const std::vector<Case> cases = {
        {"nothing", {}, {}, 10, {}},
        {"a chain", {"A", "B", "C"}, {{0, 1}, {1, 2}}, 10, {0, 1, 2}},
        {"the longest chain wins", {"A", "B", "C"}, {{0, 2}, {0, 1}, {1, 2}}, 10, {0, 1, 2}},
        {"a cycle shares a level", {"A", "B", "C", "D"}, {{0, 1}, {1, 2}, {2, 1}, {2, 3}}, 10, {0, 1, 1, 2}},
        {"a unit using itself", {"A", "B"}, {{0, 0}, {0, 1}}, 10, {0, 1}},
        {"a wide level wraps", {"P", "U1", "U2", "U3", "U4", "U5"}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}, 2, {0, 1, 1, 2, 2, 3}},
        {"long labels wrap sooner", {"P", std::string(60, 'a'), std::string(60, 'b'), std::string(60, 'c')},
         {{0, 1}, {0, 2}, {0, 3}}, 10, {0, 1, 1, 2}},
        {"a level below a wrapped one", {"P", "U1", "U2", "U3", "L"}, {{0, 1}, {0, 2}, {0, 3}, {3, 4}}, 2, {0, 1, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScopeRows(Scope(c.names, c.arrows), c.rowWidth), c.rows);
    }
}

TEST(ScopeLayoutTest, EveryNodeHasAFinitePlaceNoTwoBoxesOverlapAndArrowsStayInTheDrawing)
{
    for (auto [count, uses] : {std::pair{1, 0}, std::pair{12, 2}, std::pair{250, 10}}) {
        SCOPED_TRACE(count);
        const TScopeGraph g = Tangle(count, uses);
        const TScopeLayout layout = LayoutScope(g);
        // The loops below index the graph and the layout side by side, so a difference in size has
        // to end the test here.
        ASSERT_EQ(layout.Nodes.size(), g.Nodes.size());
        ASSERT_EQ(layout.Arrows.size(), g.Arrows.size());
        const std::vector<std::uint32_t> rows = ScopeRows(g);
        for (std::size_t a = 0; a < layout.Nodes.size(); ++a) {
            const TLaidNode& n = layout.Nodes[a];
            ASSERT_TRUE(Finite(n.Centre));
            EXPECT_EQ(n.Row, rows[a]);
            EXPECT_GE(n.Centre.X - n.Width / 2, 0);
            EXPECT_GE(n.Centre.Y - n.Height / 2, 0);
            EXPECT_LE(n.Centre.X + n.Width / 2, layout.Width);
            EXPECT_LE(n.Centre.Y + n.Height / 2, layout.Height);
            // Starting at a + 1 looks at each pair once, which for 250 nodes makes 31125 pairs.
            for (std::size_t b = a + 1; b < layout.Nodes.size(); ++b) {
                const TLaidNode& m = layout.Nodes[b];
                // Two boxes are apart when they clear each other on one axis, and touching edges
                // count as clear. Boxes 40 and 60 wide need centres at least 50 apart in X, unless
                // their Y distance already separates them.
                const bool apart = std::abs(n.Centre.X - m.Centre.X) >= (n.Width + m.Width) / 2 ||
                                   std::abs(n.Centre.Y - m.Centre.Y) >= (n.Height + m.Height) / 2;
                ASSERT_TRUE(apart) << g.Nodes[a].Label << " overlaps " << g.Nodes[b].Label;
            }
        }
        for (std::size_t k = 0; k < layout.Arrows.size(); ++k) {
            const TLaidArrow& a = layout.Arrows[k];
            for (const TLayoutPoint& p : a.Curve) {
                ASSERT_TRUE(Finite(p));
                EXPECT_TRUE(p.X >= 0 && p.X <= layout.Width && p.Y >= 0 && p.Y <= layout.Height) << k;
            }
            ASSERT_TRUE(Finite(a.Tip));
            // A use down the rows ends on the top of the box of the unit used.
            const TScopeArrow& arrow = g.Arrows[k];
            // Self-uses and arrows within a row or up the rows, as cycles and wrapped levels
            // produce, have no fixed end here and are left out. Y grows downwards, so the top of a
            // box is its centre minus half its height.
            if (rows[arrow.To] > rows[arrow.From]) {
                const TLaidNode& used = layout.Nodes[arrow.To];
                EXPECT_NEAR(a.Tip.Y, used.Centre.Y - used.Height / 2, 0.01);
            }
        }
    }
}

TEST(ScopeLayoutTest, APictureShowsTheLayoutAsValidSvgWhateverTheLabelsHold)
{
    if (!CanRenderDot())
        GTEST_SKIP() << "built without Graphviz";
    // The graph holds a two-way use between nodes 1 and 2 and a self-use of node 3, besides labels
    // with quotes, markup, a byte that is not UTF-8 and a backslash.
    TScopeGraph g = Scope({"A\"quoted\"", "B<&>", "Caf\xE9", "\\back"}, {{0, 1}, {1, 2}, {2, 1}, {3, 3}, {0, 3}});
    g.Title = "cycle of <A & B>";
    g.LeftOut = 3;
    g.Nodes[0].Mark = TScopeMark::smFocus;
    g.Arrows[2].Interface = false;
    g.Arrows[2].Mark = TScopeMark::smCandidate;
    const TScopeLayout layout = LayoutScope(g);
    const std::string svg = ScopePicture(g, "svg", &layout);
    EXPECT_NE(svg.find("B&lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(svg.find("3 more left out"), std::string::npos);
    // Without xmllint the test still passes on the text checks alone.
    if (HasProgram("xmllint")) {
        TTempDir dir;
        EXPECT_EQ(XmlLintErrors(dir.Write("scope.svg", svg)), "");
    }
    EXPECT_EQ(ScopePicture(g, "png").substr(0, 4), "\x89PNG");
    // An empty scope is still a picture.
    EXPECT_NE(ScopePicture(TScopeGraph{}, "svg").find("<svg"), std::string::npos);
}
