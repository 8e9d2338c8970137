// The tree view over the flat rows: its geometry, its lines, and the clicks and keys that open
// and close nodes.
#include "TreeModel.h"
#include "UnitTreeView.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// A view of a small tree: P { A { A1, A2 { A21 } }, B }, shown and collapsed.
class TreeViewTest : public ::testing::Test {
protected:
    TreeViewTest()
    {
        model.Reset([&] {
            TTreeNode* p = tree.AddChild(nullptr, "P", 1);
            TTreeNode* a = tree.AddChild(p, "A", 4);
            tree.AddChild(a, "A1", 5);
            tree.AddChild(tree.AddChild(a, "A2", 5), "A21", 5);
            tree.AddChild(p, "B", 4);
        });
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    const TTreeNode* Node(const char* text) const { return tree.FindNodeByText(text); }
    QModelIndex Row(const char* text) const { return model.IndexOf(Node(text)); }
    std::string Rows() const
    {
        std::string out;
        for (int row = 0; row < model.rowCount(); ++row)
        {
            const TTreeNode* node = model.NodeAt(row);
            out += model.index(row).data().toString().toStdString();
            out += model.IsExpanded(node) && !node->Children().empty() ? "+ " : " ";
        }
        return out;
    }
    QString Current() const { return view.currentIndex().data().toString(); }
    void Key(Qt::Key key) { QTest::keyClick(&view, key); }
    void ClickButton(const char* text)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.ButtonRect(Row(text)).center());
    }

    TUnitTree tree;
    TTreeModel model{tree};
    TUnitTreeView view{QIcon{}};
};

TEST_F(TreeViewTest, RowsAreIndentedNineteenPixelsPerLevelWithButtonsAtTheRoot)
{
    model.ExpandAll();
    struct Case {
        const char* node;
        int buttonLeft;
    } cases[] = {{"P", 0}, {"A", 19}, {"A1", 38}, {"A21", 57}, {"B", 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(view.ButtonRect(Row(c.node)), QRect(c.buttonLeft, view.visualRect(Row(c.node)).top(), 19,
                                                      view.visualRect(Row(c.node)).height()));
        EXPECT_EQ(view.ItemRect(Row(c.node)).left(), c.buttonLeft + 19);
        EXPECT_LT(view.ItemRect(Row(c.node)).right(), view.ContentWidth());
    }
    // The widest row sets the width, its text measured from the widths of its characters.
    EXPECT_GE(view.ContentWidth() - view.ItemRect(Row("A21")).right(), 1);
    EXPECT_LE(view.ContentWidth() - view.ItemRect(Row("A21")).right(), 8);
}

TEST_F(TreeViewTest, LinesAndButtonsAreDrawnInTheirColumns)
{
    model.ExpandAll();
    QTest::qWait(0);
    const QImage shot = view.viewport()->grab().toImage();
    const QRgb background = shot.pixel(view.viewport()->width() - 1, view.viewport()->height() - 1);
    auto inked = [&](const QRect& place) {
        int n = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                n += shot.rect().contains(x, y) && shot.pixel(x, y) != background ? 1 : 0;
        return n;
    };
    auto column = [&](const char* node, int level) {
        const QRect row = view.visualRect(Row(node));
        return QRect(row.left() + level * 19, row.top(), 19, row.height());
    };
    // A box with a minus for an open node with children, lines only for one without.
    EXPECT_GT(inked(view.ButtonRect(Row("P"))), 25);
    EXPECT_GT(inked(view.ButtonRect(Row("A2"))), 25);
    EXPECT_GT(inked(view.ButtonRect(Row("A1"))), 0);
    EXPECT_LT(inked(view.ButtonRect(Row("A1"))), 20);
    // A's line goes on down to B, through the rows of A's subtree; P has no later sibling.
    EXPECT_GT(inked(column("A21", 1)), 0);
    EXPECT_EQ(inked(column("A21", 0)), 0);
    // A2 is A's last child: no line passes its children in A2's column.
    EXPECT_EQ(inked(column("A21", 2)), 0);
    EXPECT_EQ(inked(column("B", 2)), 0);
}

TEST_F(TreeViewTest, LinesThroughARowAreTheSameWhicheverRowWasAskedBefore)
{
    model.ExpandAll();
    auto walked = [&](int row) {
        std::vector<char> lines(static_cast<std::size_t>(model.DepthAt(row)));
        const TTreeNode* n = model.NodeAt(row);
        for (std::size_t level = lines.size(); level-- > 0;) {
            n = n->Parent();
            lines[level] = n->IndexInParent() + 1 < model.SiblingsOf(n).size() ? 1 : 0;
        }
        return lines;
    };
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(view.LinesThrough(row), walked(row)) << "in order, row " << row;
    for (int row = model.rowCount() - 1; row >= 0; --row)
        EXPECT_EQ(view.LinesThrough(row), walked(row)) << "backwards, row " << row;
    model.Collapse(Row("A2"));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(view.LinesThrough(row), walked(row)) << "after a collapse, row " << row;
}

TEST_F(TreeViewTest, ButtonClicksAndKeysOpenAndCloseNodes)
{
    ClickButton("P");
    EXPECT_EQ(Rows(), "P+ A B ");
    EXPECT_FALSE(view.selectionModel()->hasSelection()); // a button selects nothing
    ClickButton("A");
    EXPECT_EQ(Rows(), "P+ A+ A1 A2 B ");
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.ButtonRect(Row("A2")).center());
    EXPECT_EQ(Rows(), "P+ A+ A1 A2 B "); // a double click on a button is two clicks

    // Closing a node that holds the current row makes the node current.
    view.setCurrentIndex(Row("A1"));
    ClickButton("A");
    EXPECT_EQ(Rows(), "P+ A B ");
    EXPECT_EQ(Current(), "A");

    view.setFocus();
    struct Step {
        Qt::Key key;
        const char* rows;
        const char* current;
    } steps[] = {
        {Qt::Key_Right, "P+ A+ A1 A2 B ", "A"},   // opens
        {Qt::Key_Right, "P+ A+ A1 A2 B ", "A1"},  // goes to the first child
        {Qt::Key_Right, "P+ A+ A1 A2 B ", "A1"},  // no children: stays
        {Qt::Key_Left, "P+ A+ A1 A2 B ", "A"},    // goes to the parent
        {Qt::Key_Left, "P+ A B ", "A"},           // closes
        {Qt::Key_Left, "P+ A B ", "P"},           // goes to the parent
        {Qt::Key_Minus, "P ", "P"},               // closes
        {Qt::Key_Plus, "P+ A B ", "P"},           // opens, A's children kept closed
        {Qt::Key_Asterisk, "P+ A+ A1 A2+ A21 B ", "P"}, // opens everything under P
        {Qt::Key_Down, "P+ A+ A1 A2+ A21 B ", "A"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        Key(s.key);
        EXPECT_EQ(Rows(), s.rows);
        EXPECT_EQ(Current().toStdString(), s.current);
    }
}

TEST_F(TreeViewTest, TheSelectionShowsOnTheTextOnlyWhileTheViewHasTheFocus)
{
    view.setPalette([&] {
        QPalette p = view.palette(); // the window's own palette hides it while unfocused
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        return p;
    }());
    model.ExpandAll();
    view.setCurrentIndex(Row("A1"));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    QTest::qWait(0);
    const QRgb highlight = view.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    auto highlighted = [&](const QRect& place) {
        const QImage shot = view.viewport()->grab().toImage();
        int n = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                n += shot.rect().contains(x, y) && shot.pixel(x, y) == highlight ? 1 : 0;
        return n;
    };
    const QRect row = view.visualRect(Row("A1"));
    const QRect text = view.TextRect(Row("A1"));
    EXPECT_GT(highlighted(text), text.width() * text.height() / 2);
    EXPECT_EQ(highlighted(row) , highlighted(text)); // not beside the text
    view.clearFocus();
    QTest::qWait(0);
    EXPECT_EQ(highlighted(row), 0);
}

TEST_F(TreeViewTest, ADeepRowIsScrolledToSidewaysAndItsTextTipped)
{
    TTreeNode* deepest = nullptr;
    model.Reset([&] {
        TTreeNode* n = tree.AddChild(nullptr, "Deep.dpr", 1);
        for (int i = 0; i < 30000; ++i)
            n = tree.AddChild(n, "U" + std::to_string(i) + ".pas", 5);
        deepest = n;
    });
    model.ExpandAll();
    const QModelIndex row = model.IndexOf(deepest);
    view.scrollTo(row);
    QTest::qWait(0);
    EXPECT_GE(view.ContentWidth(), 30001 * 19);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 30000 * 19 - view.viewport()->width());
    EXPECT_FALSE(view.IsCutOff(row));
    EXPECT_TRUE(view.viewport()->rect().contains(view.ItemRect(row)));
    EXPECT_TRUE(view.viewport()->rect().contains(view.ButtonRect(row)));
    // The root's text lies thirty thousand levels to the left.
    EXPECT_TRUE(view.IsCutOff(model.index(0)));
}

} // namespace
