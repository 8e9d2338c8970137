#pragma once
#include "scanner/LibraryUnits.h"
#include "scanner/UnitTree.h"

#include <QAbstractListModel>
#include <QColor>
#include <QIcon>
#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

/// The unit tree as the rows a tree view shows: one row per visible node, in tree order, each
/// with its node and its depth (0 for a top-level node). A node's children are visible while
/// the node and all its ancestors are expanded; expanding and collapsing insert and remove the
/// rows of the subtree that comes into or out of view. No operation recurses per tree level.
/// The model follows single appends and text changes row by row; a whole build or load is one
/// reset, after which every node is collapsed. A node whose unit the scanner's last Pascal build
/// (SetScanner) did not find shows greyed: a library unit in grey text with a greyed picture, a
/// missing unit in grey italics with a greyed picture that carries a red cross; each has a tool tip
/// saying which it is.
class TTreeModel : public QAbstractListModel, private ITreeListener {
    Q_OBJECT
public:
    explicit TTreeModel(TUnitTree& tree, QObject* parent = nullptr);
    ~TTreeModel() override;

    /// The node pictures, indexed by a node's Icon.
    void SetIcons(QList<QIcon> icons);
    const QList<QIcon>& Icons() const { return icons_; }
    /// The node pictures as a node of `look` shows them, indexed by its Icon: Icons() greyed for
    /// a library unit, greyed and crossed for a missing one.
    const QList<QIcon>& Icons(TUnitLookup look) const
    {
        return look == TUnitLookup::Library ? greyedIcons_ : look == TUnitLookup::Missing ? missingIcons_ : icons_;
    }
    /// The scanner that builds the tree, whose library and missing units show greyed; null (the
    /// start): none does.
    void SetScanner(const TScanner* scanner);
    /// The text colour of a library unit's node, and of a missing unit's.
    static QColor LibraryTextColor() { return QColor(128, 128, 128); }
    /// The tool tips of a library unit's node and of a missing unit's.
    static QString LibraryUnitTip() { return QStringLiteral("Library unit: the compiler brings it, its file is not searched"); }
    static QString MissingUnitTip() { return QStringLiteral("Not found: no file of this unit in the search folders"); }
    /// What the scanner's last build found of `node`'s unit; Other without a scanner.
    TUnitLookup LookupOf(const TTreeNode* node) const;

    /// Runs `change`, which may clear and refill the tree, as one reset of the model: the
    /// views hear of it once, when it ends, also when it ends by an error.
    void Reset(const std::function<void()>& change);
    /// Tells the views that `node`'s icon or text changed behind the model's back.
    void NodeChanged(const TTreeNode* node);

    /// The row of `node`, or an invalid index when the node is not visible.
    QModelIndex IndexOf(const TTreeNode* node) const;
    static TTreeNode* NodeOf(const QModelIndex& index);
    /// The depth of the node in `row`: 0 for a top-level node.
    int DepthAt(int row) const { return static_cast<int>(rows_[static_cast<std::size_t>(row)].Depth); }
    /// The node in `row`.
    TTreeNode* NodeAt(int row) const { return rows_[static_cast<std::size_t>(row)].Node; }
    /// A number that changes whenever rows are inserted, removed or reordered.
    std::uint64_t Generation() const { return generation_; }
    /// The siblings `node` is one of: its parent's children, or the top-level nodes.
    const std::vector<TTreeNode*>& SiblingsOf(const TTreeNode* node) const;

    /// Whether `node` shows its children when it is visible itself.
    bool IsExpanded(const TTreeNode* node) const;
    /// Shows the children of the node in `index`; a node without children is marked expanded,
    /// so children appended later show at once.
    void Expand(const QModelIndex& index);
    /// Hides the descendants of the node in `index`; they keep their own expansion.
    void Collapse(const QModelIndex& index);
    /// Expands the node in `index` and every node under it.
    void ExpandSubtree(const QModelIndex& index);
    /// Expands every node of the tree: the visible rows are built in one pass.
    void ExpandAll();
    /// Expands the ancestors of `node` so that it shows, and returns its row.
    QModelIndex Reveal(const TTreeNode* node);
    /// The row of the parent of the node in `index`, or an invalid index for a top-level node.
    QModelIndex ParentIndex(const QModelIndex& index) const;

    /// The model's answer for `node`, visible or not.
    QVariant DataOf(const TTreeNode* node, int role) const;

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// An edit in place: the edited text becomes the node's text, as UTF-8.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
#pragma pack(push, 4)
    /// One visible row: 12 bytes.
    struct TRow {
        TTreeNode* Node;
        std::uint32_t Depth;
    };
#pragma pack(pop)

    void BeforeAppend(TTreeNode* parent, std::size_t row) override;
    void AfterAppend() override;
    void TextChanged(TTreeNode* node) override;

    /// The row of `node`, or -1 when it is not visible.
    int RowOf(const TTreeNode* node) const;
    /// The row after the visible descendants of the node in `row`.
    int SubtreeEnd(int row) const;
    /// Appends to `out` the visible rows of `nodes`, siblings at `depth`, and of their
    /// descendants, in tree order.
    void AppendVisible(const std::vector<TTreeNode*>& nodes, std::uint32_t depth, std::vector<TRow>& out) const;
    void SetExpanded(const TTreeNode* node, bool expanded);
    /// Makes the rows after `row` the visible descendants of its node (one insertion).
    void InsertSubtree(int row);
    /// Replaces `count` rows from `first` on by `rows`, keeping the persistent indexes (the
    /// selection, the current row) on their nodes.
    void ReplaceRows(int first, int count, std::vector<TRow> rows);
    /// Builds the rows from the tree: the top-level nodes, or every node when all are expanded.
    void RebuildRows();

    TUnitTree& tree_;
    QList<QIcon> icons_;
    /// icons_ greyed, for library units, and greyed with the missing mark, for missing ones.
    QList<QIcon> greyedIcons_, missingIcons_;
    const TScanner* scanner_ = nullptr;
    /// Asked while painting: it learns the units of each new build when first asked.
    mutable TLibraryNodes libraryNodes_;
    std::vector<TRow> rows_;
    /// Expansion per node, indexed by the node's serial number.
    std::vector<bool> expanded_;
    std::uint64_t generation_ = 0;
    /// The row a pending append goes to (-1: the new node is not visible), its parent and depth.
    int appendRow_ = -1;
    TTreeNode* appendParent_ = nullptr;
    std::uint32_t appendDepth_ = 0;
    /// Where the next child of `parent` goes (-1: nowhere, it is hidden) while nothing else
    /// changed the rows, so a scan appending many children finds its place without a search.
    struct {
        const TTreeNode* parent = nullptr;
        std::uint64_t generation = ~std::uint64_t{0};
        int row = -1;
        std::uint32_t depth = 0;
    } nextAppend_;
    /// The row found last, tried first by the next search.
    mutable int hint_ = 0;
};
