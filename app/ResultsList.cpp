#include "ResultsList.h"

#include "core/TextCodec.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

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
    connect(List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (const TTreeNode* node = NodeOf(item))
            emit NodeChosen(node);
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
    QTreeWidgetItem* heading = nullptr;
    for (const TResultEntry& e : entries) {
        auto* item = e.Level > 0 && heading ? new QTreeWidgetItem(heading, Columns(e.Text))
                                            : new QTreeWidgetItem(List, Columns(e.Text));
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(e.Node)));
        if (e.Level == 0) {
            heading = item;
        } else {
            List->setRootIsDecorated(true);
        }
    }
    List->expandAll();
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
