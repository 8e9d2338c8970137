#include "analysis/TreeFind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Demo.dpr
///   Main.pas
///     Data.pas
///     MAINTAIN.pas
///   Util.pas
///     data.pas*
/// Other.dpr
struct SmallTree {
    TUnitTree tree;
    std::vector<TTreeNode*> n; // in tree order
    SmallTree()
    {
        TTreeNode* demo = tree.AddChild(nullptr, "Demo.dpr", 1);
        TTreeNode* main = tree.AddChild(demo, "Main.pas", 3);
        TTreeNode* data = tree.AddChild(main, "Data.pas", 4);
        TTreeNode* maintain = tree.AddChild(main, "MAINTAIN.pas", 5);
        TTreeNode* util = tree.AddChild(demo, "Util.pas", 4);
        TTreeNode* data2 = tree.AddChild(util, "data.pas*", 4);
        TTreeNode* other = tree.AddChild(nullptr, "Other.dpr", 1);
        n = {demo, main, data, maintain, util, data2, other};
    }
    int Place(const TTreeNode* node) const
    {
        for (std::size_t i = 0; i < n.size(); ++i)
            if (n[i] == node)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST(TreeFindTest, NextAndPreviousMatchInTreeOrderGoingRound)
{
    SmallTree t;
    struct Case {
        const char* name;
        int from; // -1: no selection
        const char* needle;
        bool forward, includeFrom;
        int expected; // -1: none
    } cases[] = {
        {"no selection starts at the first node", -1, "data", true, false, 2},
        {"no selection backward starts at the last node", -1, "data", false, false, 5},
        {"letter case ignored, from a match to the next", 2, "DATA", true, false, 5},
        {"goes round past the end", 5, "data", true, false, 2},
        {"backward goes round past the start", 2, "data", false, false, 5},
        {"backward steps into the previous sibling's deepest last node", 4, "main", false, false, 3},
        {"backward from a first child reaches its parent", 2, ".pas", false, false, 1},
        {"the only match is the node itself", 3, "tain", true, false, 3},
        {"typing keeps a selection that still matches", 3, "main", true, true, 3},
        {"typing moves on from a selection that no longer matches", 1, "maint", true, true, 3},
        {"nothing matches", 0, "zzz", true, false, -1},
        {"an empty text matches nothing", 0, "", true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TTreeNode* from = c.from < 0 ? nullptr : t.n[static_cast<std::size_t>(c.from)];
        EXPECT_EQ(t.Place(FindNextNode(t.tree, from, c.needle, c.forward, c.includeFrom)), c.expected);
    }

    const TFindCount count = CountMatches(t.tree, "Data", t.n[5]);
    EXPECT_EQ(count.Matches, 2u);
    EXPECT_EQ(count.Position, 2u);
    EXPECT_EQ(CountMatches(t.tree, "pas", t.n[0]).Position, 0u);
    EXPECT_EQ(CountMatches(t.tree, "pas", t.n[0]).Matches, 5u);
}

TEST(TreeFindTest, AccentedLettersInEitherEncodingMatchInAnyCase)
{
    TUnitTree tree;
    TTreeNode* utf8 = tree.AddChild(nullptr, "Gr\xC3\xBC\xC3\x9F" "e.pas");  // Grüße.pas as UTF-8
    TTreeNode* cp1252 = tree.AddChild(nullptr, "\xC9t\xE9.pas");              // Été.pas as Windows-1252
    EXPECT_EQ(FindNextNode(tree, nullptr, "GR\xC3\x9C\xC3\x9F", true), utf8); // "GRÜß"
    EXPECT_EQ(FindNextNode(tree, nullptr, "\xC3\xA9T\xC3\x89", true), cp1252); // "éTÉ"
    EXPECT_FALSE(TextContains("Ete.pas", "\xC3\xA9t\xC3\xA9"));
}

TEST(TreeFindTest, TenThousandLevelsDeepBothWays)
{
    TUnitTree tree;
    TTreeNode* node = tree.AddChild(nullptr, "Deep.dpr", 1);
    const TTreeNode* top = node;
    for (int i = 0; i < 10000; ++i)
        node = tree.AddChild(node, "U" + std::to_string(i) + ".pas", 5);
    EXPECT_EQ(FindNextNode(tree, top, "u9999.", true), node);
    EXPECT_EQ(FindNextNode(tree, top, "deep", false), top); // round the whole chain, back to itself
    EXPECT_EQ(FindNextNode(tree, node, "u0.", true)->Parent(), top);
    EXPECT_EQ(PreviousNode(tree, nullptr), node);
    EXPECT_EQ(CountMatches(tree, "U", node).Matches, 10000u);
}
