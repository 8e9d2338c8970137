/*
 * Shows a flat list of levelled entries as a tree in a window that does not block the main one.
 * ShowEntries stores what each entry is about in data roles of its item, and a change of the
 * current item reads them back and emits the matching signals. The items hold plain pointers to
 * tree nodes, so Clear has to run before those nodes are destroyed.
 */
#include "ResultsList.h"

#include "core/TextCodec.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The roles are set and read on column 0, whichever column was clicked.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kFileRole = Qt::UserRole + 2;
constexpr int kLineRole = Qt::UserRole + 3;

QStringList Columns(const std::string& text)
{
    return QString::fromStdString(ToUtf8(text)).split(u'\t');
}

} // namespace

TResultsList::TResultsList(QWidget* parent) : QDialog(parent)
{
    setObjectName("ResultsList");
    setModal(false);
    resize(460, 300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    Summary = new QLabel;
    Summary->setObjectName("Summary");
    Summary->setWordWrap(true);
    column->addWidget(Summary);
    List = new QTreeWidget;
    List->setObjectName("List");
    List->setRootIsDecorated(true);
    List->setUniformRowHeights(true);
    List->setAlternatingRowColors(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(List, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnClose = new QPushButton("Close");
    BtnClose->setObjectName("BtnClose");
    buttons->addWidget(BtnClose);
    column->addLayout(buttons);

    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    // `item` is null when nothing is current. An entry with both a node and a file emits both
    // signals, the node first.
    connect(List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (const TTreeNode* node = NodeOf(item))
            emit NodeChosen(node);
        if (item && !item->data(0, kFileRole).toByteArray().isEmpty())
            emit LineChosen(item->data(0, kFileRole).toByteArray().toStdString(),
                            static_cast<long>(item->data(0, kLineRole).toLongLong()));
    });
}

void TResultsList::ShowEntries(const QString& caption, const QString& summary, const QStringList& columns,
                               const std::vector<TResultEntry>& entries)
{
    setWindowTitle(caption);
    Summary->setText(summary);
    List->clear();
    List->setColumnCount(std::max<int>(1, static_cast<int>(columns.size())));
    List->setHeaderLabels(columns);
    List->setHeaderHidden(columns.isEmpty());
    List->setRootIsDecorated(false);
    // The last line of each level, the parent of a line one level deeper.
    std::vector<QTreeWidgetItem*> parents;
    std::vector<std::pair<QTreeWidgetItem*, bool>> opened; // a line and whether it starts open
    for (const TResultEntry& e : entries) {
        // Clamps the level to the parents at hand: a negative one becomes 0, and level 3 straight
        // after a level 0 entry becomes 1.
        const std::size_t level = std::min<std::size_t>(static_cast<std::size_t>(std::max(e.Level, 0)), parents.size());
        auto* item = level > 0 ? new QTreeWidgetItem(parents[level - 1], Columns(e.Text))
                               : new QTreeWidgetItem(List, Columns(e.Text));
        // The pointer travels as an integer; an entry without a node stores 0, which NodeOf turns
        // back into null.
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(e.Node)));
        if (!e.File.empty()) {
            item->setData(0, kFileRole, QByteArray::fromStdString(e.File));
            item->setData(0, kLineRole, QVariant::fromValue(static_cast<qlonglong>(e.Line)));
        }
        // Drops the lines that can no longer be parents. After levels 0, 1, 2 a new level 1 cuts
        // the list to one line and then adds itself.
        parents.resize(level);
        parents.push_back(item);
        opened.emplace_back(item, !e.Collapsed);
        if (level > 0)
            List->setRootIsDecorated(true);
    }
    // Expanding waits until the children exist, and comes before the columns are measured so that
    // lines opened here count towards the width.
    for (const auto& [item, open] : opened)
        if (item->childCount() > 0)
            item->setExpanded(open);
    int wanted = 0;
    for (int c = 0; c < List->columnCount(); ++c) {
        List->resizeColumnToContents(c);
        wanted += List->columnWidth(c);
    }
    // Wide enough for the longest line, within reason.
    resize(std::clamp(wanted + 48, 460, 900), height());
    show();
    raise();
}

void TResultsList::Clear()
{
    List->clear();
    hide();
}

const TTreeNode* TResultsList::NodeOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<const TTreeNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}
