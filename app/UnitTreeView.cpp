#include "UnitTreeView.h"

#include "TreeModel.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace {

constexpr int kIndent = TUnitTreeView::Indentation;
constexpr QSize kIconSize(16, 12);
/// From the left of an item to its picture, and from there to the text's box.
constexpr int kIconLeft = 2, kTextBoxLeft = kIconLeft + 16 + 2;
/// The text's margin inside its box (the selection's colour, the focus frame).
constexpr int kTextMargin = 2;
/// Coordinates stay far from int's limits, whatever the depth.
constexpr long long kFar = INT_MAX / 4;

int Clamped(long long x) { return static_cast<int>(std::clamp(x, -kFar, kFar)); }

bool HasLaterSibling(const TTreeModel& model, const TTreeNode* node)
{
    return node->IndexInParent() + 1 < model.SiblingsOf(node).size();
}

/// The places in a row: the node's column of the lines (its button), its picture, its text box.
struct TRowPlaces {
    QRect button, icon, text;
    /// The picture and the text.
    QRect Item() const { return QRect(QPoint(icon.left() - kIconLeft, text.top()), text.bottomRight()); }
};

TRowPlaces PlacesIn(const QRect& row, int depth, int textWidth)
{
    const long long column = row.left() + static_cast<long long>(depth) * kIndent;
    const int item = Clamped(column + kIndent);
    TRowPlaces p;
    p.button = QRect(Clamped(column), row.top(), kIndent, row.height());
    p.icon = QRect(item + kIconLeft, row.top() + (row.height() - kIconSize.height()) / 2, kIconSize.width(),
                   kIconSize.height());
    p.text = QRect(item + kTextBoxLeft, row.top(), textWidth + 2 * kTextMargin, row.height());
    return p;
}

/// Draws a row: the lines and buttons of the columns that show, the picture (the selected
/// node's own picture when selected) and the text in its box.
class TTreeRowDelegate : public QStyledItemDelegate {
public:
    TTreeRowDelegate(TUnitTreeView* view, const QIcon& selectedIcon) : QStyledItemDelegate(view), view_(view)
    {
        selectedPicture_ = selectedIcon.pixmap(kIconSize);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TTreeModel* model = view_->Model();
        if (!model || !index.isValid())
            return;
        const int row = index.row();
        const int depth = model->DepthAt(row);
        const TTreeNode* node = model->NodeAt(row);
        const QRect& r = option.rect;
        const int shown = view_->viewport()->width();
        QStyle* style = view_->style();
        painter->save();

        const long long firstColumn = r.left() >= 0 ? 0 : -static_cast<long long>(r.left()) / kIndent;
        const long long lastColumn = std::min<long long>(depth, (shown - static_cast<long long>(r.left())) / kIndent);
        if (firstColumn <= lastColumn) {
            QStyleOption branch;
            branch.palette = option.palette;
            branch.direction = option.direction;
            branch.fontMetrics = option.fontMetrics;
            const QStyle::State base = option.state & (QStyle::State_Enabled | QStyle::State_Active);
            const std::vector<char>& through = view_->LinesThrough(row);
            painter->setPen(option.palette.color(QPalette::Text));
            for (long long column = firstColumn; column <= lastColumn; ++column) {
                QStyle::State state = base;
                if (column == depth) {
                    state |= QStyle::State_Item;
                    if (HasLaterSibling(*model, node))
                        state |= QStyle::State_Sibling;
                    if (!node->Children().empty())
                        state |= model->IsExpanded(node) ? QStyle::State_Children | QStyle::State_Open
                                                         : QStyle::State_Children;
                } else if (through[static_cast<std::size_t>(column)]) {
                    state |= QStyle::State_Sibling;
                } else {
                    continue;
                }
                branch.state = state;
                branch.rect = QRect(Clamped(r.left() + column * kIndent), r.top(), kIndent, r.height());
                style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, view_);
            }
        }

        const QString text = index.data(Qt::DisplayRole).toString();
        const TRowPlaces places = PlacesIn(r, depth, option.fontMetrics.horizontalAdvance(text));
        if (places.icon.left() < shown && places.text.right() >= 0) {
            const bool selected = option.state & QStyle::State_Selected;
            if (selected)
                painter->drawPixmap(places.icon.topLeft(), selectedPicture_);
            else
                qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).paint(painter, places.icon);
            const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                               : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                       : QPalette::Inactive;
            if (selected)
                painter->fillRect(places.text, option.palette.brush(group, QPalette::Highlight));
            // A node's own font (a missing unit's italics) and colour show, its colour unless the
            // node is selected.
            const QVariant font = index.data(Qt::FontRole);
            painter->setFont(font.canConvert<QFont>() ? font.value<QFont>().resolve(option.font) : option.font);
            // A node's own colour (a library unit's grey) shows unless the node is selected.
            const QVariant foreground = selected ? QVariant() : index.data(Qt::ForegroundRole);
            painter->setPen(foreground.canConvert<QColor>() ? foreground.value<QColor>()
                                                           : option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(places.text.adjusted(kTextMargin, 0, -kTextMargin, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            if (option.state & QStyle::State_HasFocus) {
                QStyleOptionFocusRect focus;
                focus.QStyleOption::operator=(option);
                focus.rect = places.text;
                focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
                focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
                style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view_);
            }
        }
        painter->restore();
    }

    /// Every row as wide as the widest: the list then scrolls sideways over all of them.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int height = std::max(QStyledItemDelegate::sizeHint(option, index).height(), kIconSize.height() + 2);
        return {view_->ContentWidth(), height};
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect text = view_->TextRect(index);
        const int width = std::max(text.width() + 24, option.rect.right() - text.left());
        editor->setGeometry(text.left(), option.rect.top(), std::min(width, view_->viewport()->width()),
                            option.rect.height());
    }

private:
    TUnitTreeView* view_;
    QPixmap selectedPicture_;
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

TUnitTreeView::TUnitTreeView(const QIcon& selectedIcon, QWidget* parent) : QListView(parent)
{
    // The classic look: dotted lines between the nodes and boxed expand buttons.
    if (QStyle* classic = QStyleFactory::create("Windows")) {
        classic->setParent(this);
        setStyle(classic);
    }
    setItemDelegate(new TTreeRowDelegate(this, selectedIcon));
    setUniformItemSizes(true);
    setIconSize(kIconSize);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Wide and deep nodes scroll sideways rather than being squeezed.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(kIndent);
    HideInactiveSelection(this);
}

void TUnitTreeView::setModel(QAbstractItemModel* model)
{
    disconnect(textChanges_);
    model_ = qobject_cast<TTreeModel*>(model);
    Q_ASSERT(model_ || !model);
    lines_ = {};
    QListView::setModel(model);
    // A text that changed may be the widest.
    if (model_)
        textChanges_ = connect(model_, &QAbstractItemModel::dataChanged, this, [this] { scheduleDelayedItemsLayout(); });
}

void TUnitTreeView::MeasureRows()
{
    // A row's width is estimated from its bytes, each by the width of its character: a pass
    // over half a million rows costs milliseconds, where measuring each text costs seconds.
    const QFontMetrics metrics(font());
    std::array<int, 128> advance{};
    for (int c = 32; c < 128; ++c)
        advance[static_cast<std::size_t>(c)] = metrics.horizontalAdvance(QChar(c));
    const int wide = metrics.horizontalAdvance(QChar('W'));
    long long widest = 0;
    const int rows = model_ ? model_->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        long long text = 0;
        for (const char c : model_->NodeAt(row)->Text()) {
            const auto b = static_cast<unsigned char>(c);
            // A byte that continues a UTF-8 character adds nothing; one that begins one, or
            // stands for a character of its own, counts as wide.
            text += b < 0x80 ? advance[b] : b >= 0xC0 ? wide : 0;
        }
        widest = std::max(widest, (model_->DepthAt(row) + 1LL) * kIndent + kTextBoxLeft + text + 2 * kTextMargin + 2);
    }
    contentWidth_ = Clamped(widest);
}

void TUnitTreeView::doItemsLayout()
{
    MeasureRows();
    QListView::doItemsLayout();
}

QRect TUnitTreeView::ItemRect(const QModelIndex& index) const
{
    if (!model_ || !index.isValid())
        return {};
    return PlacesIn(visualRect(index), model_->DepthAt(index.row()), fontMetrics().horizontalAdvance(index.data().toString()))
        .Item();
}

QRect TUnitTreeView::TextRect(const QModelIndex& index) const
{
    if (!model_ || !index.isValid())
        return {};
    return PlacesIn(visualRect(index), model_->DepthAt(index.row()), fontMetrics().horizontalAdvance(index.data().toString()))
        .text;
}

QRect TUnitTreeView::ButtonRect(const QModelIndex& index) const
{
    if (!model_ || !index.isValid())
        return {};
    return PlacesIn(visualRect(index), model_->DepthAt(index.row()), 0).button;
}

bool TUnitTreeView::IsCutOff(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QRect item = ItemRect(index);
    return item.left() < 0 || item.right() >= viewport()->width();
}

const std::vector<char>& TUnitTreeView::LinesThrough(int row) const
{
    const std::uint64_t generation = model_->Generation();
    const auto depth = static_cast<std::size_t>(model_->DepthAt(row));
    if (lines_.generation == generation && lines_.row == row)
        return lines_.lines;
    if (lines_.generation == generation && lines_.row >= 0 && row == lines_.row + 1) {
        // The next row is a child of this one, or a later sibling of it or of an ancestor.
        lines_.lines.push_back(HasLaterSibling(*model_, model_->NodeAt(lines_.row)) ? 1 : 0);
        lines_.lines.resize(depth);
    } else {
        lines_.lines.assign(depth, 0);
        const TTreeNode* node = model_->NodeAt(row);
        for (std::size_t level = depth; level-- > 0;) {
            node = node->Parent();
            lines_.lines[level] = HasLaterSibling(*model_, node) ? 1 : 0;
        }
    }
    lines_.generation = generation;
    lines_.row = row;
    return lines_.lines;
}

bool TUnitTreeView::HasChildren(const QModelIndex& index) const
{
    const TTreeNode* node = TTreeModel::NodeOf(index);
    return node && !node->Children().empty();
}

bool TUnitTreeView::OnButton(const QModelIndex& index, const QPoint& pos) const
{
    return HasChildren(index) && ButtonRect(index).contains(pos);
}

void TUnitTreeView::Toggle(const QModelIndex& index)
{
    if (!model_ || !index.isValid())
        return;
    if (model_->IsExpanded(TTreeModel::NodeOf(index)))
        CollapseByUser(index);
    else
        model_->Expand(index);
}

void TUnitTreeView::CollapseByUser(const QModelIndex& index)
{
    if (!model_ || !index.isValid())
        return;
    const TTreeNode* node = TTreeModel::NodeOf(index);
    const TTreeNode* current = TTreeModel::NodeOf(currentIndex());
    if (current && current != node) {
        const TTreeNode* p = current->Parent();
        while (p && p != node)
            p = p->Parent();
        if (p == node)
            setCurrentIndex(index);
    }
    // Selecting may have changed the rows above; the node's row is looked up again.
    model_->Collapse(model_->IndexOf(node));
}

void TUnitTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    executeDelayedItemsLayout();
    QListView::scrollTo(index, hint);
    if (!model_ || !index.isValid())
        return;
    const int left = ButtonRect(index).left();
    const int right = ItemRect(index).right();
    const int width = viewport()->width();
    QScrollBar* bar = horizontalScrollBar();
    if (left < 0 || right - left >= width)
        bar->setValue(bar->value() + left);
    else if (right >= width)
        bar->setValue(bar->value() + right - width + 1);
}

bool TUnitTreeView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A cut-off text shows whole; a node that says what it is (a unit not found) says it below.
    QStringList tip;
    if (IsCutOff(index))
        tip << index.data().toString();
    if (index.isValid() && ItemRect(index).contains(help->pos()))
        if (const QString own = index.data(Qt::ToolTipRole).toString(); !own.isEmpty())
            tip << own;
    if (!tip.isEmpty())
        QToolTip::showText(help->globalPos(), tip.join('\n'), viewport(), ItemRect(index));
    else
        QToolTip::hideText();
    return true;
}

void TUnitTreeView::mousePressEvent(QMouseEvent* event)
{
    buttonPressed_ = false;
    if (event->button() == Qt::RightButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (event->button() == Qt::LeftButton && OnButton(index, pos)) {
        buttonPressed_ = true;
        setFocus(Qt::MouseFocusReason);
        Toggle(index);
        return;
    }
    QListView::mousePressEvent(event);
}

void TUnitTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of a press on a button neither selects nor starts an edit.
    if (event->button() == Qt::RightButton || buttonPressed_) {
        buttonPressed_ = false;
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void TUnitTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QPersistentModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid() && OnButton(index, pos)) {
        // A double click on a button is two clicks: its second press toggled the node again.
        buttonPressed_ = true;
    } else {
        QListView::mouseDoubleClickEvent(event);
        // As in a tree view: a double click on a node opens or closes it.
        if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex() &&
            state() != EditingState && HasChildren(index))
            Toggle(index);
    }
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void TUnitTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (model_ && current.isValid() && state() != EditingState) {
        const bool expanded = model_->IsExpanded(TTreeModel::NodeOf(current));
        switch (event->key()) {
        case Qt::Key_Left:
            if (expanded && HasChildren(current))
                CollapseByUser(current);
            else if (const QModelIndex parent = model_->ParentIndex(current); parent.isValid())
                setCurrentIndex(parent);
            return;
        case Qt::Key_Right:
            if (HasChildren(current)) {
                if (!expanded)
                    model_->Expand(current);
                else
                    setCurrentIndex(model_->index(current.row() + 1));
            }
            return;
        case Qt::Key_Plus:
            model_->Expand(current);
            return;
        case Qt::Key_Minus:
            CollapseByUser(current);
            return;
        case Qt::Key_Asterisk:
            model_->ExpandSubtree(current);
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

TLinesView::TLinesView(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new TLineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}
