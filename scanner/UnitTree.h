#pragma once
#include "core/HashTable.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TUnitInfo;
class TUnitTree;

namespace unit_tree_detail {
/// How many nodes carry a unit name, and how many of those count as read (neither pending nor
/// a repeat copy).
struct TUnitCount {
    std::uint32_t all = 0;
    std::uint32_t read = 0;
};
/// How many nodes carry a text, and how many of those count as read; with what the tree and
/// its builder keep of the text, so that one entry answers every question a new node asks.
struct TTextFacts {
    /// The text's unit name entry while unit names are indexed, else null.
    TUnitCount* unit = nullptr;
    /// For a pending text, the entry of the text without its mark once asked for, else null.
    std::pair<const std::string, TTextFacts>* unmarked = nullptr;
    /// Set with factsKnown: the builder's own lasting copy of the text (its unit registry's).
    const std::string* registered = nullptr;
    std::uint32_t all = 0;
    std::uint32_t read = 0;
    /// The text's number in the tree's copy of every text, one after another.
    std::uint32_t index = 0;
    /// The text ends with the pending mark.
    bool pending = false;
    /// Set with unmarked: the text without its mark has no blanks around it and no mark of its own.
    bool unmarkedIsExact = false;
    /// The builder has set `registered` and `system` (cleared by TUnitTree::ForgetFacts).
    bool factsKnown = false;
    /// Set with factsKnown: the text names a system unit.
    bool system = false;
};
/// Every text a node of the tree has carried; nodes point into it, so equal texts are stored once.
using TTextPool = TStringTable<TTextFacts>;
/// Hashes and compares names without regard to ASCII letter case, without a copy.
struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
};
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
/// Unit names (letter case ignored) to the nodes that carry them.
using TUnitPool = TStringTable<TUnitCount, TFoldedText>;
} // namespace unit_tree_detail

/// The unit a node text names, as Pascal names units: the text without the pending mark,
/// trimmed, without its folder (after the last slash or backslash) and without its extension
/// (".pas", ".pp" or ".p", letter case ignored; a ".pas" appended to a quoted "X.pp" goes too).
/// A project's text such as "Demo.dpr" keeps its extension.
std::string_view UnitNameOf(std::string_view text);

/// The picture of a node, by the number it keeps (TTreeNode::Icon), in the order of the window's
/// picture list.
enum TNodeIcon : int {
    niArrow = 0,              ///< a node read from an overview file
    niProject = 1,            ///< the project's root
    niForm = 3,               ///< a form unit: named by a quoted path, or its file declares a form
    niInterfaceUnit = 4,      ///< named in an interface section (or a program's uses)
    niImplementationUnit = 5, ///< named in an implementation section
};

/// One node of the unit tree: a text (bytes), an icon number, a parent and ordered children.
class TTreeNode {
public:
    const std::string& Text() const { return text_->first; }
    /// The tree's pooled entry of the text.
    unit_tree_detail::TTextPool::value_type* TextEntry() const { return text_; }
    TTreeNode* Parent() const { return parent_; }
    const std::vector<TTreeNode*>& Children() const { return children_; }
    /// Position among the parent's children (or among the top-level nodes), 0-based.
    std::size_t IndexInParent() const { return index_; }
    /// Number of ancestors: 0 for a top-level node. Walks up, so it costs the depth.
    std::size_t Level() const;
    /// True for a unit added without the pending mark because an earlier node already
    /// named it in an implementation section: it does not count as read.
    bool IsRepeatCopy() const { return repeatCopy_; }
    /// 0-based number of the node in the order nodes were added: a dense index for tables.
    std::uint32_t Serial() const { return serial_; }
    /// The text ends with the pending mark, known without reading the text.
    bool Pending() const { return pending_; }

    /// The record of the unit this node was added for; none for the root and loaded nodes.
    TUnitInfo* Info = nullptr;

private:
    friend class TUnitTree;
    /// Points the node at its text's entry, with what the node keeps of it.
    void SetEntry(unit_tree_detail::TTextPool::value_type* text)
    {
        text_ = text;
        pending_ = text->second.pending;
        textIndex_ = text->second.index;
    }
    unit_tree_detail::TTextPool::value_type* text_ = nullptr;
    TTreeNode* parent_ = nullptr;
    std::vector<TTreeNode*> children_;
    std::uint32_t index_ = 0;
    std::uint32_t serial_ = 0;
    /// The number of the text (TTextFacts::index), for walks that only read texts.
    std::uint32_t textIndex_ = 0;
    bool repeatCopy_ = false;
    bool pending_ = false;

public:
    // The bytes last, after the private ones: a node fills 64 bytes (a tree holds millions).
    /// The node's picture (TNodeIcon); a number, so that the overview's JSON and the window's
    /// picture list keep it as it is.
    std::uint8_t Icon = niArrow;
    /// Added during the scanner's sweep without the pending mark, its unit being read already:
    /// the sweep passes it as it passes a pending node it finds read.
    bool AddedRead = false;
};

/// Told about changes of a tree, so a view can follow them row by row.
class ITreeListener {
public:
    virtual ~ITreeListener() = default;
    virtual void BeforeAppend(TTreeNode* parent, std::size_t row) = 0;
    virtual void AfterAppend() = 0;
    virtual void TextChanged(TTreeNode* node) = 0;
};

/// The unit tree. Nodes are only appended (as last child) or all cleared at once; a node's
/// address stays valid until Clear. Node texts are indexed, so looking a text up costs no walk.
class TUnitTree {
public:
    /// A text as the tree keeps it, with how many nodes carry it: found once, it answers the
    /// questions about that text without another lookup. Valid until the tree is cleared.
    using TTextEntry = unit_tree_detail::TTextPool::value_type;

    TUnitTree() = default;
    TUnitTree(const TUnitTree&) = delete;
    TUnitTree& operator=(const TUnitTree&) = delete;
    TUnitTree(TUnitTree&& other) noexcept;
    TUnitTree& operator=(TUnitTree&& other) noexcept;

    /// Appends a node as the last child of `parent` (a top-level node when `parent` is null).
    TTreeNode* AddChild(TTreeNode* parent, std::string_view text, int icon = 0, bool repeatCopy = false);
    /// As AddChild, with the text's entry.
    TTreeNode* AddChild(TTreeNode* parent, TTextEntry* text, int icon = 0, bool repeatCopy = false);
    /// Makes room for `more` further children of `parent` (top-level nodes when null), so that
    /// adding them moves no child list.
    void ReserveChildren(TTreeNode* parent, std::size_t more);
    /// Changes a node's text; every lookup sees the new text.
    void SetText(TTreeNode* node, std::string_view text);
    void SetText(TTreeNode* node, TTextEntry* text);
    /// Deletes every node.
    void Clear();
    /// Takes the nodes and texts of `other` in place of this tree's own (as a move would),
    /// keeping this tree's listener and whether it indexes unit names.
    void Adopt(TUnitTree&& other);
    /// Changes whenever the tree is cleared or replaced: entries taken before are then gone.
    std::uint64_t Generation() const { return generation_; }

    /// The entry of `text`, added when no node has carried it yet (then it counts no node).
    TTextEntry* Entry(std::string_view text);
    /// As Entry, with the text's TextHash computed by the caller.
    TTextEntry* Entry(std::string_view text, std::uint64_t hash);
    static std::uint64_t TextHash(std::string_view text) { return unit_tree_detail::TTextPool::Hash(text); }
    /// Asks the processor for the slot that Entry of a text with this hash reads first: for a
    /// text looked up a little later (a file's units, asked for as the file is read).
    void FetchSlot(std::uint64_t hash) const { texts_.PrefetchSlot(hash); }
    /// Makes the lookups (Entry) of texts with these hashes, each FetchSlot'ed a while before,
    /// cheap: asks for what they and a new node with their text read, for all of them before
    /// the first is looked up, so that their memory reads overlap; first the entries the slots
    /// name, then what those point to (a long text's bytes, the text without the mark, the
    /// counts of its unit name).
    void PrepareLookups(const std::vector<std::uint64_t>& hashes) const
    {
        for (std::uint64_t hash : hashes)
            texts_.PrefetchEntry(hash);
        for (std::uint64_t hash : hashes)
            if (const TTextEntry* e = texts_.Guess(hash)) {
                FetchAhead(e->first.data());
                if (e->second.unmarked)
                    FetchAhead(e->second.unmarked);
                if (e->second.unit)
                    FetchAhead(e->second.unit);
            }
    }
    /// Clears what the builder found out about every text (TTextFacts::factsKnown).
    void ForgetFacts();
    /// The entry of a text ending with the pending mark, without the mark.
    TTextEntry* Unmarked(TTextEntry* pending);
    /// HasText, HasReadText, HasUnit and HasReadUnit of an entry's text.
    static bool HasNodes(const TTextEntry* e) { return e->second.all > 0; }
    static bool HasReadNodes(const TTextEntry* e) { return e->second.read > 0; }
    static bool UnitHasNodes(const TTextEntry* e) { return e->second.unit && e->second.unit->all > 0; }
    static bool UnitHasReadNodes(const TTextEntry* e) { return e->second.unit && e->second.unit->read > 0; }

    const std::vector<TTreeNode*>& TopLevel() const { return top_; }
    std::size_t Count() const { return nodes_.size(); }
    bool Empty() const { return nodes_.empty(); }

    /// A node's text as Text() gives it, read from one buffer holding every text: a walk over
    /// many nodes reads the texts without visiting their entries.
    std::string_view TextOf(const TTreeNode* node) const
    {
        const std::size_t i = node->textIndex_;
        return std::string_view(textBytes_).substr(textStarts_[i], textStarts_[i + 1] - textStarts_[i]);
    }

    /// The first node in tree order, or null.
    TTreeNode* First() const { return top_.empty() ? nullptr : top_.front(); }
    /// The node after `node` in tree order (a node, its children each with its subtree, then
    /// its next sibling), or null after the last.
    TTreeNode* Next(const TTreeNode* node) const;
    /// Next, with `level` (the level of `node`) turned into the level of the node returned.
    TTreeNode* Next(const TTreeNode* node, std::size_t& level) const;
    /// Visits every node in tree order with its level, without recursion (trees of implementation
    /// cycles are thousands of levels deep).
    void Walk(const std::function<void(const TTreeNode* node, std::size_t level)>& visit) const;
    /// Walk with any callable, called directly.
    template <class TVisit>
    void Visit(TVisit&& visit) const
    {
        std::size_t level = 0;
        for (const TTreeNode* node = First(); node; node = Next(node, level))
            visit(node, level);
    }
    /// The 0-based position of `node` in tree order (a walk: costs the number of nodes).
    std::size_t AbsoluteIndex(const TTreeNode* node) const;
    /// The node at a 0-based position in tree order, or null (a walk).
    TTreeNode* NodeAt(std::size_t index) const;

    /// True when some node's text equals `text` exactly (letter case counts).
    bool HasText(std::string_view text) const;
    /// As HasText, but passing over repeat copies, which do not count as read.
    bool HasReadText(std::string_view text) const;
    /// The last node in tree order whose text equals `text` exactly, or null.
    TTreeNode* FindNodeByText(std::string_view text) const;

    /// Switches the index of unit names (UnitNameOf of each text) on or off; switching it on
    /// indexes the nodes already there.
    void IndexUnitNames(bool on);
    /// True when some node's unit name is `unitName`, letter case ignored (index on only).
    bool HasUnit(std::string_view unitName) const;
    /// As HasUnit, counting only nodes that are read: neither pending nor repeat copies.
    bool HasReadUnit(std::string_view unitName) const;

    /// The listener told about each append and text change (null for none).
    void SetListener(ITreeListener* listener) { listener_ = listener; }
    ITreeListener* Listener() const { return listener_; }

private:
    void Count(const TTreeNode* node, int delta);
    /// Adds a text known to be missing, whose TextHash is `hash`.
    unit_tree_detail::TTextPool::value_type* Added(std::string_view text, std::uint64_t hash);
    static std::uint64_t NextGeneration();
    unit_tree_detail::TUnitCount* UnitEntry(std::string_view unitName);

    std::deque<TTreeNode> nodes_;
    std::vector<TTreeNode*> top_;
    unit_tree_detail::TTextPool texts_;
    /// Every text of texts_, in its order, one after another; text i spans textStarts_[i] to
    /// textStarts_[i + 1].
    std::string textBytes_;
    std::vector<std::size_t> textStarts_{0};
    unit_tree_detail::TUnitPool units_;
    bool indexUnits_ = false;
    ITreeListener* listener_ = nullptr;
    std::uint64_t generation_ = NextGeneration();
};
