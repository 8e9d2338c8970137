#pragma once
#include "scanner/UnitTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>

/// The unit tree as an item model: one column, each index carrying its node. The model
/// follows single appends and text changes row by row; a whole build or load is one reset.
class TTreeModel : public QAbstractItemModel, private ITreeListener {
    Q_OBJECT
public:
    explicit TTreeModel(TUnitTree& tree, QObject* parent = nullptr);
    ~TTreeModel() override;

    /// The node pictures, indexed by a node's Icon.
    void SetIcons(QList<QIcon> icons);
    const QList<QIcon>& Icons() const { return icons_; }

    /// Runs `change`, which may clear and refill the tree, as one reset of the model: the
    /// views hear of it once, when it ends, also when it ends by an error.
    void Reset(const std::function<void()>& change);
    /// Tells the views that `node`'s icon or text changed behind the model's back.
    void NodeChanged(const TTreeNode* node);

    QModelIndex IndexOf(const TTreeNode* node) const;
    static TTreeNode* NodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// An edit in place: the edited text becomes the node's text, as UTF-8.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void BeforeAppend(TTreeNode* parent, std::size_t row) override;
    void AfterAppend() override;
    void TextChanged(TTreeNode* node) override;
    const std::vector<TTreeNode*>& ChildrenOf(const QModelIndex& parent) const;

    TUnitTree& tree_;
    QList<QIcon> icons_;
};
