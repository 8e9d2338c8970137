#pragma once
#include <QIcon>
#include <QListView>
#include <QTreeView>

/// The project tree's view: indent 19, lines and expand buttons, a tool tip for a text that
/// is cut off, the selected node drawn with `selectedIcon`, the selection hidden while the
/// view does not have the focus, texts edited in place on a click on the selected node or F2.
/// A right click selects nothing: the popup acts on the selected node.
class TUnitTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TUnitTreeView(const QIcon& selectedIcon, QWidget* parent = nullptr);

    /// True when the text of the node at `index` does not show whole in the view.
    bool IsCutOff(const QModelIndex& index) const;

signals:
    /// A double click with the left button anywhere in the view, after the view handled it.
    void DblClick();

protected:
    bool viewportEvent(QEvent* event) override;
    /// A right click selects nothing (the popup acts on the selected node); a click beside
    /// every node keeps the selection.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

/// The current-file list: one line per row, 13 pixels high, at most one selected line.
class TLinesView : public QListView {
    Q_OBJECT
public:
    explicit TLinesView(QWidget* parent = nullptr);
};
