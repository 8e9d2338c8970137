#include "UnitTreeView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

class TSelectedIconDelegate : public QStyledItemDelegate {
public:
    TSelectedIconDelegate(const QIcon& icon, QObject* parent) : QStyledItemDelegate(parent)
    {
        // The picture as drawn, not tinted with the selection's colour.
        const QPixmap picture = icon.pixmap(icon.availableSizes().value(0, QSize(16, 12)));
        icon_.addPixmap(picture, QIcon::Normal);
        icon_.addPixmap(picture, QIcon::Selected);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            option->icon = icon_;
    }

private:
    QIcon icon_;
};

class TLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

/// Selected rows look unselected while the view has no focus.
void HideInactiveSelection(QAbstractItemView* view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    view->setPalette(palette);
}

} // namespace

TUnitTreeView::TUnitTreeView(const QIcon& selectedIcon, QWidget* parent) : QTreeView(parent)
{
    // The classic look: dotted lines between the nodes and boxed expand buttons.
    if (QStyle* classic = QStyleFactory::create("Windows")) {
        classic->setParent(this);
        setStyle(classic);
    }
    setItemDelegate(new TSelectedIconDelegate(selectedIcon, this));
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setIconSize(QSize(16, 12));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Wide and deep nodes scroll sideways rather than being squeezed.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    HideInactiveSelection(this);
}

bool TUnitTreeView::IsCutOff(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QRect place = visualRect(index);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = place;
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    const int shownRight = std::min(place.right() + 1, viewport()->width());
    return place.left() < 0 || place.left() + needed > shownRight;
}

bool TUnitTreeView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (IsCutOff(index))
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
    else
        QToolTip::hideText();
    return true;
}

void TUnitTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TUnitTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        QTreeView::mouseReleaseEvent(event);
}

void TUnitTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

TLinesView::TLinesView(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new TLineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}
