#pragma once
#include <QIcon>
#include <QListView>

#include <array>
#include <cstdint>
#include <vector>

class TTreeModel;

/// The project tree's view: the rows of a TTreeModel drawn as a tree, each indented 19 pixels
/// per level, with dotted lines and boxed expand buttons (also at the root). A click on a
/// button, Left, Right, +, - and * open and close nodes; the selected node is drawn with
/// `selectedIcon`; the selection is hidden while the view does not have the focus; texts are
/// edited in place on a click on the selected node or F2; a text that is cut off shows whole
/// in a tool tip. A right click selects nothing: the popup acts on the selected node.
/// Nothing here walks the levels of a row beyond the columns that show.
class TUnitTreeView : public QListView {
    Q_OBJECT
public:
    explicit TUnitTreeView(const QIcon& selectedIcon, QWidget* parent = nullptr);

    /// The model must be a TTreeModel (or null).
    void setModel(QAbstractItemModel* model) override;
    TTreeModel* Model() const { return model_; }

    /// Pixels per level of the tree.
    static constexpr int Indentation = 19;

    /// The place of the node's picture and text in the viewport.
    QRect ItemRect(const QModelIndex& index) const;
    /// The place of the node's text in the viewport.
    QRect TextRect(const QModelIndex& index) const;
    /// The place of the node's expand button (its column of the lines) in the viewport.
    QRect ButtonRect(const QModelIndex& index) const;
    /// True when the text of the node at `index` does not show whole in the view.
    bool IsCutOff(const QModelIndex& index) const;
    /// The width of the widest row: its indent, picture and text (the horizontal scroll range).
    int ContentWidth() const { return contentWidth_; }

    /// Opens a closed node and closes an open one; a closed node that held the current row
    /// becomes the current row itself.
    void Toggle(const QModelIndex& index);
    /// Closes the node; when it held the current row, the node becomes the current row.
    void CollapseByUser(const QModelIndex& index);

    /// For each level above the row's own, whether a line passes through the row there: the
    /// ancestor at that level has a later sibling. Rows asked in order cost no walk.
    const std::vector<char>& LinesThrough(int row) const;

    /// Scrolls vertically as a list does, and sideways so that the node's button, picture and
    /// text show (as far as the viewport allows).
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    /// Measures the rows (one pass) before the list lays them out.
    void doItemsLayout() override;

signals:
    /// A double click with the left button anywhere in the view, after the view handled it.
    void DblClick();

protected:
    bool viewportEvent(QEvent* event) override;
    /// A right click selects nothing (the popup acts on the selected node); a click beside
    /// every node keeps the selection; a click on a button opens or closes its node.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// True when `pos` is on the expand button of a node that has children.
    bool OnButton(const QModelIndex& index, const QPoint& pos) const;
    bool HasChildren(const QModelIndex& index) const;
    void MeasureRows();

    TTreeModel* model_ = nullptr;
    QMetaObject::Connection textChanges_;
    int contentWidth_ = 0;
    bool buttonPressed_ = false;
    struct TLinesCache {
        std::uint64_t generation = ~std::uint64_t{0};
        int row = -1;
        std::vector<char> lines;
    };
    mutable TLinesCache lines_;
};

/// The current-file list: one line per row, 13 pixels high, at most one selected line.
class TLinesView : public QListView {
    Q_OBJECT
public:
    explicit TLinesView(QWidget* parent = nullptr);
};
