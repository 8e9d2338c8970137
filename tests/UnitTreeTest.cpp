#include "scanner/UnitTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

/// The answers of the text lookups, found by walking the whole tree.
struct TWalked {
    bool has = false, read = false;
    const TTreeNode* last = nullptr;
};
TWalked Walk(const TUnitTree& tree, const std::string& text)
{
    TWalked w;
    for (const TTreeNode* n = tree.First(); n; n = tree.Next(n))
        if (n->Text() == text) {
            w.has = true;
            w.read = w.read || !n->IsRepeatCopy();
            w.last = n;
        }
    return w;
}

} // namespace

TEST(UnitTreeTest, TextLookupsAgreeWithAWalkAfterEveryChange)
{
    // Adds, renames, clears and moves in a random order, each lookup asked twice in a row and
    // right after the change that affects it, as the sweep asks them.
    const std::vector<std::string> texts = {"A.pas*", "A.pas", "a.pas", "B.pas*", "B.pas", " B.pas", "", "*",
                                            "SomeRatherLongUnitName.pas*", "SomeRatherLongUnitName.pas"};
    std::mt19937 random(12);
    TUnitTree tree;
    std::vector<TTreeNode*> nodes;
    for (int step = 0; step < 4000; ++step) {
        const std::string& text = texts[random() % texts.size()];
        SCOPED_TRACE("step " + std::to_string(step) + " text '" + text + "'");
        switch (random() % 10) {
        case 0: case 1: case 2: {
            TTreeNode* parent = nodes.empty() || random() % 4 == 0 ? nullptr : nodes[random() % nodes.size()];
            nodes.push_back(tree.AddChild(parent, text, 4, random() % 3 == 0));
            break;
        }
        case 3: case 4:
            if (!nodes.empty())
                tree.SetText(nodes[random() % nodes.size()], text);
            break;
        case 5:
            if (random() % 20 == 0) {
                tree.Clear();
                nodes.clear();
            }
            break;
        case 6:
            if (random() % 20 == 0) {
                TUnitTree moved(std::move(tree));
                tree = std::move(moved);
            }
            break;
        default:
            break;
        }
        // The copies of every text the walks read agree with the nodes' own.
        for (const TTreeNode* n = tree.First(); n; n = tree.Next(n)) {
            ASSERT_EQ(tree.TextOf(n), n->Text());
            ASSERT_EQ(n->Pending(), !n->Text().empty() && n->Text().back() == '*') << n->Text();
        }
        for (const std::string& probe : {text, texts[random() % texts.size()]}) {
            const TWalked w = Walk(tree, probe);
            for (int again = 0; again < 2; ++again) {
                ASSERT_EQ(tree.HasText(probe), w.has) << probe;
                ASSERT_EQ(tree.HasReadText(probe), w.read) << probe;
                ASSERT_EQ(tree.FindNodeByText(probe), w.last) << probe;
            }
        }
    }
}
