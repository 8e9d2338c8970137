#include "TreeModel.h"

#include "core/TextCodec.h"

TTreeModel::TTreeModel(TUnitTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree)
{
    tree_.SetListener(this);
}

TTreeModel::~TTreeModel()
{
    if (tree_.Listener() == this)
        tree_.SetListener(nullptr);
}

void TTreeModel::SetIcons(QList<QIcon> icons)
{
    icons_ = std::move(icons);
    if (!tree_.Empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void TTreeModel::Reset(const std::function<void()>& change)
{
    struct TGuard {
        TTreeModel& model;
        explicit TGuard(TTreeModel& m) : model(m)
        {
            model.beginResetModel();
            model.tree_.SetListener(nullptr);
        }
        ~TGuard()
        {
            model.tree_.SetListener(&model);
            model.endResetModel();
        }
    } guard(*this);
    change();
}

void TTreeModel::NodeChanged(const TTreeNode* node)
{
    if (!node)
        return;
    QModelIndex i = IndexOf(node);
    emit dataChanged(i, i);
}

QModelIndex TTreeModel::IndexOf(const TTreeNode* node) const
{
    if (!node)
        return {};
    return createIndex(static_cast<int>(node->IndexInParent()), 0, const_cast<TTreeNode*>(node));
}

TTreeNode* TTreeModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

const std::vector<TTreeNode*>& TTreeModel::ChildrenOf(const QModelIndex& parent) const
{
    TTreeNode* node = NodeOf(parent);
    return node ? node->Children() : tree_.TopLevel();
}

QModelIndex TTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const auto& children = ChildrenOf(parent);
    if (static_cast<std::size_t>(row) >= children.size())
        return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)]);
}

QModelIndex TTreeModel::parent(const QModelIndex& child) const
{
    TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(ChildrenOf(parent).size());
}

int TTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TTreeModel::data(const QModelIndex& index, int role) const
{
    const TTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(ToUtf8(node->Text()));
    case Qt::DecorationRole:
        if (node->Icon >= 0 && node->Icon < icons_.size())
            return icons_[node->Icon];
        return {};
    default:
        return {};
    }
}

bool TTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TTreeNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole)
        return false;
    // An editor closed without a change keeps the bytes, which need not be UTF-8.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    tree_.SetText(node, value.toString().toStdString());
    if (tree_.Listener() != this)
        NodeChanged(node);
    return true;
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TTreeModel::BeforeAppend(TTreeNode* parent, std::size_t row)
{
    beginInsertRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void TTreeModel::AfterAppend() { endInsertRows(); }

void TTreeModel::TextChanged(TTreeNode* node) { NodeChanged(node); }
