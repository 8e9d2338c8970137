/*
 * Presents the unit tree as a flat list: rows_ holds the visible nodes in depth-first order with
 * their depths, and expanded_ holds a flag per node, found by its serial. Expanding and collapsing
 * set flags first and then bring rows_ in line, telling the views about it. As the tree's listener
 * the model also follows appended nodes and changed texts. Code that changes rows_ raises
 * generation_, which makes the remembered append position stale.
 */
#include "TreeModel.h"

#include "Pictures.h"
#include "core/TextCodec.h"

#include <QFont>

#include <unordered_map>

TTreeModel::TTreeModel(TUnitTree& tree, QObject* parent) : QAbstractListModel(parent), tree_(tree)
{
    expanded_.assign(tree_.Count(), false);
    RebuildRows();
    tree_.SetListener(this);
}

TTreeModel::~TTreeModel()
{
    // Another listener may have taken over since; it must not be removed.
    if (tree_.Listener() == this)
        tree_.SetListener(nullptr);
}

// The three icon lists run parallel, so that an icon number checked against icons_ also fits the
// greyed and missing ones.
void TTreeModel::SetIcons(QList<QIcon> icons)
{
    icons_ = std::move(icons);
    greyedIcons_.clear();
    missingIcons_.clear();
    for (const QIcon& icon : icons_) {
        const QList<QSize> sizes = icon.availableSizes();
        const QPixmap picture = icon.pixmap(sizes.isEmpty() ? QSize(16, 12) : sizes.front());
        greyedIcons_.append(QIcon(GreyedPicture(picture)));
        missingIcons_.append(QIcon(MissingPicture(picture)));
    }
    // With no rows there would be no valid index to name in the signal.
    if (!rows_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

void TTreeModel::SetScanner(const TScanner* scanner)
{
    scanner_ = scanner;
    if (!rows_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole, Qt::ForegroundRole, Qt::FontRole, Qt::ToolTipRole});
}

TUnitLookup TTreeModel::LookupOf(const TTreeNode* node) const
{
    return scanner_ ? libraryNodes_.LookupOf(*scanner_, node) : TUnitLookup::Other;
}

// Runs `change` on the tree as one model reset. The guard's destructor also runs if `change`
// throws, so the begun reset is ended and the listener restored. Meanwhile the model does not
// listen, because row insertions must not be announced inside a reset. Every node starts collapsed
// afterwards.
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
            model.expanded_.assign(model.tree_.Count(), false);
            model.RebuildRows();
            model.endResetModel();
        }
    } guard(*this);
    change();
}

// Emits nothing itself, so it belongs inside a reset or the constructor. The flags must be set up
// before it, as they decide which nodes are visible.
void TTreeModel::RebuildRows()
{
    rows_.clear();
    rows_.shrink_to_fit();
    AppendVisible(tree_.TopLevel(), 0, rows_);
    ++generation_;
    hint_ = 0;
}

void TTreeModel::NodeChanged(const TTreeNode* node)
{
    const QModelIndex i = IndexOf(node);
    if (i.isValid())
        emit dataChanged(i, i);
}

// Tries the last row found before scanning all rows. The hint is checked against the node, so one
// left stale by inserted or removed rows costs only a scan.
int TTreeModel::RowOf(const TTreeNode* node) const
{
    if (!node)
        return -1;
    const int count = rowCount();
    if (hint_ < count && rows_[static_cast<std::size_t>(hint_)].Node == node)
        return hint_;
    for (int row = 0; row < count; ++row)
        if (rows_[static_cast<std::size_t>(row)].Node == node)
            return hint_ = row;
    return -1;
}

QModelIndex TTreeModel::IndexOf(const TTreeNode* node) const
{
    const int row = RowOf(node);
    return row < 0 ? QModelIndex() : index(row);
}

TTreeNode* TTreeModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

const std::vector<TTreeNode*>& TTreeModel::SiblingsOf(const TTreeNode* node) const
{
    return node->Parent() ? node->Parent()->Children() : tree_.TopLevel();
}

bool TTreeModel::IsExpanded(const TTreeNode* node) const
{
    // A serial past the end of the flags counts as collapsed.
    return node && node->Serial() < expanded_.size() && expanded_[node->Serial()];
}

// Changes the flag alone; the caller has to bring rows_ in line.
void TTreeModel::SetExpanded(const TTreeNode* node, bool expanded)
{
    if (node->Serial() >= expanded_.size())
        expanded_.resize(node->Serial() + 1, false);
    expanded_[node->Serial()] = expanded;
}

// Returns the row after the last visible descendant. With depths 1, 2, 3, 2, 1 from row 0 on, the
// end of row 0 is 4.
int TTreeModel::SubtreeEnd(int row) const
{
    const std::uint32_t depth = rows_[static_cast<std::size_t>(row)].Depth;
    std::size_t end = static_cast<std::size_t>(row) + 1;
    while (end < rows_.size() && rows_[end].Depth > depth)
        ++end;
    return static_cast<int>(end);
}

void TTreeModel::AppendVisible(const std::vector<TTreeNode*>& nodes, std::uint32_t depth, std::vector<TRow>& out) const
{
    // An explicit stack of the sibling lists being walked: trees are tens of thousands of
    // levels deep.
    struct TFrame {
        const std::vector<TTreeNode*>* nodes;
        std::size_t next;
        std::uint32_t depth;
    };
    std::vector<TFrame> stack{{&nodes, 0, depth}};
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.next == top.nodes->size()) {
            stack.pop_back();
            continue;
        }
        // The frame moves on and its depth is copied before the push below, which may move the
        // stack's storage and leave `top` dangling.
        TTreeNode* node = (*top.nodes)[top.next++];
        const std::uint32_t d = top.depth;
        out.push_back({node, d});
        if (!node->Children().empty() && IsExpanded(node))
            stack.push_back({&node->Children(), 0, d + 1});
    }
}

// Expects the node's flag to be set and none of its descendants to be in rows_ yet, or they would
// appear twice.
void TTreeModel::InsertSubtree(int row)
{
    // A reference into rows_, to be used only before the insertion below, which may move the rows.
    const TRow& at = rows_[static_cast<std::size_t>(row)];
    if (!IsExpanded(at.Node))
        return;
    std::vector<TRow> added;
    AppendVisible(at.Node->Children(), at.Depth + 1, added);
    if (added.empty())
        return;
    beginInsertRows({}, row + 1, row + static_cast<int>(added.size()));
    rows_.insert(rows_.begin() + row + 1, added.begin(), added.end());
    ++generation_;
    endInsertRows();
}

void TTreeModel::Expand(const QModelIndex& index)
{
    TTreeNode* node = NodeOf(index);
    if (!node || IsExpanded(node))
        return;
    // Set even for a node without children, so that one appended later shows at once.
    SetExpanded(node, true);
    InsertSubtree(index.row());
}

void TTreeModel::Collapse(const QModelIndex& index)
{
    TTreeNode* node = NodeOf(index);
    if (!node || !IsExpanded(node))
        return;
    // The flags of the descendants stay as they are, so expanding the node again brings back the
    // same open branches.
    SetExpanded(node, false);
    const int row = index.row();
    const int end = SubtreeEnd(row);
    if (end == row + 1)
        return;
    // The last row is inclusive here but exclusive for erase: with row 3 and end 7, rows 4 to 6
    // go.
    beginRemoveRows({}, row + 1, end - 1);
    rows_.erase(rows_.begin() + row + 1, rows_.begin() + end);
    ++generation_;
    endRemoveRows();
}

void TTreeModel::ExpandSubtree(const QModelIndex& index)
{
    TTreeNode* node = NodeOf(index);
    if (!node)
        return;
    std::vector<const TTreeNode*> stack{node};
    while (!stack.empty()) {
        const TTreeNode* n = stack.back();
        stack.pop_back();
        // Hidden descendants are marked too, and only then are the rows built, so the views see
        // one change instead of one per node.
        SetExpanded(n, true);
        stack.insert(stack.end(), n->Children().begin(), n->Children().end());
    }
    const int row = index.row();
    std::vector<TRow> rows;
    AppendVisible(node->Children(), rows_[static_cast<std::size_t>(row)].Depth + 1, rows);
    ReplaceRows(row + 1, SubtreeEnd(row) - row - 1, std::move(rows));
}

void TTreeModel::ExpandAll()
{
    expanded_.assign(tree_.Count(), true);
    std::vector<TRow> rows;
    rows.reserve(tree_.Count());
    AppendVisible(tree_.TopLevel(), 0, rows);
    ReplaceRows(0, rowCount(), std::move(rows));
}

// Swaps the `count` rows from `first` for `rows` as a layout change, which lets selection and
// current item survive. Persistent indexes are therefore moved by hand: those before the block
// stay, those after it shift, those inside follow their node.
void TTreeModel::ReplaceRows(int first, int count, std::vector<TRow> rows)
{
    emit layoutAboutToBeChanged();
    // Read only after the signal, because views may create persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    // The new rows of the nodes that persistent indexes point at inside the replaced block.
    std::unordered_map<const TTreeNode*, int> moved;
    for (const QModelIndex& i : before)
        if (i.row() >= first && i.row() < first + count)
            moved.emplace(NodeOf(i), -1);
    if (!moved.empty())
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const TTreeNode* node = rows[k].Node; // a copy: the packed member is not bound
            if (auto it = moved.find(node); it != moved.end())
                it->second = first + static_cast<int>(k);
        }
    // With first 4, count 2 and five new rows delta is 3, so an index at row 6 moves to row 9.
    const int delta = static_cast<int>(rows.size()) - count;
    if (first == 0 && count == rowCount()) {
        rows_.swap(rows); // every row replaced: no copy
    } else {
        rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
        rows_.insert(rows_.begin() + first, rows.begin(), rows.end());
    }
    ++generation_;
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        int row = i.row();
        if (row >= first + count)
            row += delta;
        else if (row >= first)
            row = moved[NodeOf(i)];
        // A row still at -1 belongs to a node that is not among the new rows; its index becomes
        // invalid.
        after.push_back(row < 0 ? QModelIndex() : index(row));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

QModelIndex TTreeModel::Reveal(const TTreeNode* node)
{
    if (!node)
        return {};
    std::vector<const TTreeNode*> ancestors; // the parent first
    for (const TTreeNode* p = node->Parent(); p; p = p->Parent())
        ancestors.push_back(p);
    // The outermost collapsed ancestor is visible: its ancestors are expanded. Expanding it
    // and every ancestor under it shows the node with one insertion.
    auto outer = ancestors.rbegin();
    // Walks from the root down. If A is open, B in it closed and C in B open, it stops at B, and
    // inserting under B also brings in C's children.
    while (outer != ancestors.rend() && IsExpanded(*outer))
        ++outer;
    if (outer == ancestors.rend())
        return IndexOf(node);
    const TTreeNode* first = *outer;
    for (auto it = outer; it != ancestors.rend(); ++it)
        SetExpanded(*it, true);
    InsertSubtree(RowOf(first));
    return IndexOf(node);
}

// The model is flat, so QModelIndex::parent() gives nothing; the tree parent is the nearest row
// above with a smaller depth.
QModelIndex TTreeModel::ParentIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const std::uint32_t depth = rows_[static_cast<std::size_t>(index.row())].Depth;
    for (int row = index.row() - 1; row >= 0; --row)
        if (rows_[static_cast<std::size_t>(row)].Depth < depth)
            return this->index(row);
    return {};
}

QModelIndex TTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    // The node travels in the index's internal pointer, which is where NodeOf gets it.
    return createIndex(row, 0, rows_[static_cast<std::size_t>(row)].Node);
}

int TTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TTreeModel::DataOf(const TTreeNode* node, int role) const
{
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(ToUtf8(node->Text()));
    case Qt::DecorationRole:
        if (node->Icon < icons_.size()) {
            switch (LookupOf(node)) {
            case TUnitLookup::Library:
                return greyedIcons_[node->Icon];
            case TUnitLookup::Missing:
                return missingIcons_[node->Icon];
            default:
                return icons_[node->Icon];
            }
        }
        return {};
    case Qt::ForegroundRole:
        if (LookupOf(node) != TUnitLookup::Other)
            return LibraryTextColor();
        return {};
    case Qt::FontRole:
        if (LookupOf(node) == TUnitLookup::Missing) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ToolTipRole:
        switch (LookupOf(node)) {
        case TUnitLookup::Library:
            return LibraryUnitTip();
        case TUnitLookup::Missing:
            return MissingUnitTip();
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant TTreeModel::data(const QModelIndex& index, int role) const { return DataOf(NodeOf(index), role); }

bool TTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TTreeNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole)
        return false;
    // An editor closed without a change keeps the bytes, which need not be UTF-8.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    tree_.SetText(node, value.toString().toStdString());
    // As listener the model hears of the new text through TextChanged; otherwise it has to tell
    // the views itself.
    if (tree_.Listener() != this)
        NodeChanged(node);
    return true;
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

// First half of an append, before the tree changes: finds the row the new node will take and opens
// the insertion, which AfterAppend must close. appendRow_ stays -1 when the node will not be
// visible.
void TTreeModel::BeforeAppend(TTreeNode* parent, std::size_t)
{
    appendParent_ = parent;
    appendRow_ = -1;
    appendDepth_ = 0;
    if (!parent) {
        appendRow_ = rowCount();
    } else if (IsExpanded(parent)) {
        // Repeated appends to one parent reuse the position kept by AfterAppend, as long as the
        // rows have not changed since, and save the scans of RowOf and SubtreeEnd.
        if (nextAppend_.parent == parent && nextAppend_.generation == generation_) {
            appendRow_ = nextAppend_.row;
            appendDepth_ = nextAppend_.depth;
        } else if (const int row = RowOf(parent); row >= 0) {
            // With the parent at row 4 and two visible leaves under it, the new node takes row 7.
            appendRow_ = SubtreeEnd(row);
            appendDepth_ = rows_[static_cast<std::size_t>(row)].Depth + 1;
        } else {
            nextAppend_ = {parent, generation_, -1, 0}; // hidden: its later children are too
        }
    }
    if (appendRow_ >= 0)
        beginInsertRows({}, appendRow_, appendRow_);
}

void TTreeModel::AfterAppend()
{
    // The flags grow for hidden nodes as well, hence before the early return.
    if (expanded_.size() < tree_.Count())
        expanded_.resize(tree_.Count(), false);
    if (appendRow_ < 0)
        return;
    const auto& siblings = appendParent_ ? appendParent_->Children() : tree_.TopLevel();
    // The new node is taken to be the last of its siblings.
    rows_.insert(rows_.begin() + appendRow_, TRow{siblings.back(), appendDepth_});
    ++generation_;
    // Stored after generation_ is raised, or the next BeforeAppend would find it stale. The node
    // just added shows no children, so its next sibling goes directly below it.
    nextAppend_ = {appendParent_, generation_, appendRow_ + 1, appendDepth_};
    endInsertRows();
}

void TTreeModel::TextChanged(TTreeNode* node) { NodeChanged(node); }
