/*
 * Keeps a tree of nodes in which each distinct text is one table entry shared by its nodes. The
 * entries count their nodes, so asking whether a text is present takes a lookup, not a walk. An
 * optional index groups the entries by unit name and keeps the same kind of counts there. Adding a
 * node or changing its text must go through Count, or these answers go wrong.
 */
#include "scanner/UnitTree.h"

#include "core/Strings.h"

#include <algorithm>
#include <atomic>

static_assert(sizeof(TTreeNode) <= 64, "a node grew past 64 bytes: a tree holds millions of them");

std::size_t unit_tree_detail::FoldedHash::operator()(std::string_view s) const { return FoldedHashBytes(s); }

bool unit_tree_detail::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    return TFoldedText::Equal(a, b);
}

std::string_view UnitNameOf(std::string_view text)
{
    // The mark is cut before the blanks, so a star followed by a blank stays. "src/Net.P.pas*"
    // becomes "src/Net.P.pas", then "Net.P.pas", then "Net.P". The result points into the
    // argument.
    if (!text.empty() && text.back() == '*')
        text.remove_suffix(1);
    // Without the cast, bytes from 128 up could be negative and pass for blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (std::size_t cut = text.find_last_of("/\\"); cut != std::string_view::npos)
        text.remove_prefix(cut + 1);
    // Only one extension: the Pascal syntax adds .pas to every name, also to Net.P.
    CutUnitExtension(text);
    return text;
}

void TUnitTree::IndexUnitNames(bool on)
{
    indexUnits_ = on;
    // This drops the counts the text entries point to, so the loop below must reset every entry's
    // pointer, to null when the index is off.
    units_.clear();
    for (auto& entry : texts_) {
        entry.second.unit = on ? UnitEntry(UnitNameOf(entry.first)) : nullptr;
    }
    if (on)
        for (const TTreeNode& node : nodes_)
            if (node.text_->second.unit) {
                // Same rule as in Count: a pending node or a repeat copy adds to all but not to
                // read.
                ++node.text_->second.unit->all;
                if (!node.repeatCopy_ && !node.text_->second.pending)
                    ++node.text_->second.unit->read;
            }
}

unit_tree_detail::TUnitCount* TUnitTree::UnitEntry(std::string_view unitName)
{
    const std::uint64_t hash = unit_tree_detail::TUnitPool::Hash(unitName);
    if (auto* found = units_.FindEntry(unitName, hash))
        return &found->second;
    // Text entries keep this address, so the pool must not move its entries as it grows.
    return &units_.Add(std::string(unitName), unit_tree_detail::TUnitCount{}, hash)->second;
}

bool TUnitTree::HasUnit(std::string_view unitName) const
{
    const auto* found = units_.FindEntry(unitName, unit_tree_detail::TUnitPool::Hash(unitName));
    // An entry stays when its last node takes another text, so finding it is not enough; the count
    // decides.
    return found && found->second.all > 0;
}

bool TUnitTree::HasReadUnit(std::string_view unitName) const
{
    const auto* found = units_.FindEntry(unitName, unit_tree_detail::TUnitPool::Hash(unitName));
    return found && found->second.read > 0;
}

std::size_t TTreeNode::Level() const
{
    std::size_t level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

bool TUnitTree::HasText(std::string_view text) const
{
    const TTextEntry* found = texts_.FindEntry(text, TextHash(text));
    return found && HasNodes(found);
}

bool TUnitTree::HasReadText(std::string_view text) const
{
    const TTextEntry* found = texts_.FindEntry(text, TextHash(text));
    return found && HasReadNodes(found);
}

// Uses the node's present text, so call it with -1 before a text change and +1 after. Going from
// "Foo.pas*" to "Foo.pas" leaves the unit's all unchanged and raises its read by one, because only
// the second text is not pending.
void TUnitTree::Count(const TTreeNode* node, int delta)
{
    auto& count = node->text_->second;
    count.all += delta;
    if (!node->repeatCopy_)
        count.read += delta;
    if (count.unit) {
        count.unit->all += delta;
        if (!node->repeatCopy_ && !count.pending)
            count.unit->read += delta;
    }
}

std::uint64_t TUnitTree::NextGeneration()
{
    // One counter serves all trees, so two trees don't share a number. The first is 1, which
    // leaves 0 free to mean no tree yet, as in the scanner's factsGeneration_.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

TUnitTree::TUnitTree(TUnitTree&& other) noexcept { *this = std::move(other); }

TUnitTree& TUnitTree::operator=(TUnitTree&& other) noexcept
{
    nodes_ = std::move(other.nodes_);
    top_ = std::move(other.top_);
    texts_ = std::move(other.texts_);
    textBytes_ = std::move(other.textBytes_);
    textStarts_ = std::move(other.textStarts_);
    other.textBytes_.clear();
    // An empty tree still has one start, 0: the list is one longer than the number of texts.
    other.textStarts_.assign(1, 0);
    units_ = std::move(other.units_);
    indexUnits_ = other.indexUnits_;
    listener_ = other.listener_;
    // Both trees changed content, so both get a new number and facts remembered under the old ones
    // no longer match.
    generation_ = NextGeneration();
    other.generation_ = NextGeneration();
    return *this;
}

void TUnitTree::Adopt(TUnitTree&& other)
{
    // The assignment overwrites the listener and the index switch, so this tree's own are saved
    // first. The index is then recounted from the adopted nodes.
    ITreeListener* const listener = listener_;
    const bool indexUnits = indexUnits_;
    *this = std::move(other);
    listener_ = listener;
    indexUnits_ = false;
    IndexUnitNames(indexUnits);
}

// The text must not be in the table yet; Entry checks that first.
unit_tree_detail::TTextPool::value_type* TUnitTree::Added(std::string_view text, std::uint64_t hash)
{
    auto it = texts_.Add(std::string(text), unit_tree_detail::TTextFacts{}, hash);
    it->second.pending = !it->first.empty() && it->first.back() == '*';
    it->second.index = static_cast<std::uint32_t>(texts_.size() - 1);
    textBytes_ += it->first;
    // Text i runs from start i to start i + 1: after "ab" and "cde" the starts are 0, 2, 5.
    textStarts_.push_back(textBytes_.size());
    if (indexUnits_)
        it->second.unit = UnitEntry(UnitNameOf(it->first));
    return &*it;
}

TUnitTree::TTextEntry* TUnitTree::Entry(std::string_view text) { return Entry(text, TextHash(text)); }

TUnitTree::TTextEntry* TUnitTree::Entry(std::string_view text, std::uint64_t hash)
{
    if (TTextEntry* found = texts_.FindEntry(text, hash))
        return found;
    return Added(text, hash);
}

void TUnitTree::ForgetFacts()
{
    // Node counts and unit links stay, since they follow from the tree and not from the scanner's
    // settings.
    for (auto& entry : texts_) {
        entry.second.factsKnown = false;
        entry.second.system = false;
        entry.second.registered = nullptr;
    }
}

TUnitTree::TTextEntry* TUnitTree::Unmarked(TTextEntry* pending)
{
    // The text must end in the mark, as its last character is cut unchecked. The result is kept in
    // the entry, so later calls need no lookup.
    auto& count = pending->second;
    if (!count.unmarked) {
        const std::string_view text = std::string_view(pending->first).substr(0, pending->first.size() - 1);
        count.unmarked = Entry(text);
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
        // False for " Foo.pas*" or "Foo.pas**": what remains still has a blank or a star at its
        // edge, so the entry may not be the one a trimmed lookup would find.
        count.unmarkedIsExact = !text.empty() && !blank(text.front()) && !blank(text.back()) && text.back() != '*';
    }
    return count.unmarked;
}

TTreeNode* TUnitTree::AddChild(TTreeNode* parent, std::string_view text, int icon, bool repeatCopy)
{
    return AddChild(parent, Entry(text), icon, repeatCopy);
}

TTreeNode* TUnitTree::AddChild(TTreeNode* parent, TTextEntry* text, int icon, bool repeatCopy)
{
    auto& siblings = parent ? parent->children_ : top_;
    // The listener gets the position the node is about to take, and hears again only once the node
    // is linked and counted.
    if (listener_)
        listener_->BeforeAppend(parent, siblings.size());
    TTreeNode& node = nodes_.emplace_back();
    node.SetEntry(text);
    node.parent_ = parent;
    node.Icon = icon;
    node.repeatCopy_ = repeatCopy;
    // Next steps to the following sibling by this position. It stays right because children are
    // only appended.
    node.index_ = static_cast<std::uint32_t>(siblings.size());
    // Numbers follow the order of creation, not tree order, and start at 0 again after Clear.
    node.serial_ = static_cast<std::uint32_t>(nodes_.size() - 1);
    siblings.push_back(&node);
    Count(&node, +1);
    if (listener_)
        listener_->AfterAppend();
    return &node;
}

// With 100 children in a capacity of 100, asking for one more reserves 150, not 101.
void TUnitTree::ReserveChildren(TTreeNode* parent, std::size_t more)
{
    auto& siblings = parent ? parent->children_ : top_;
    // Growing by at least half keeps many small reservations for one parent linear.
    if (siblings.size() + more > siblings.capacity())
        siblings.reserve(std::max(siblings.size() + more, siblings.capacity() + siblings.capacity() / 2));
}

void TUnitTree::SetText(TTreeNode* node, std::string_view text)
{
    if (node->text_->first == text)
        return;
    SetText(node, Entry(text));
}

void TUnitTree::SetText(TTreeNode* node, TTextEntry* text)
{
    if (node->text_ == text)
        return;
    // Must come before SetEntry, while the node still points to the old text. Setting the same
    // text returns earlier, without telling the listener.
    Count(node, -1);
    node->SetEntry(text);
    Count(node, +1);
    if (listener_)
        listener_->TextChanged(node);
}

// Every node and text entry pointer handed out before is invalid afterwards. The listener and the
// index switch stay as set.
void TUnitTree::Clear()
{
    generation_ = NextGeneration();
    top_.clear();
    nodes_.clear();
    texts_.clear();
    textBytes_.clear();
    textStarts_.assign(1, 0);
    units_.clear();
}

TTreeNode* TUnitTree::Next(const TTreeNode* node) const
{
    std::size_t level = 0; // not asked for; it may wrap below zero
    return Next(node, level);
}

// Goes to the first child, else to the next sibling of the nearest ancestor or self that has one.
// If A holds B and D, and B holds C, then C at level 2 climbs to B and yields D at level 1. Child
// lists are read on each call, so children just added under the node come next.
TTreeNode* TUnitTree::Next(const TTreeNode* node, std::size_t& level) const
{
    if (!node->children_.empty()) {
        ++level;
        return node->children_.front();
    }
    for (const TTreeNode* n = node; n; n = n->parent_) {
        const auto& siblings = n->parent_ ? n->parent_->children_ : top_;
        if (n->index_ + 1 < siblings.size())
            return siblings[n->index_ + 1];
        if (n->parent_)
            --level;
    }
    return nullptr;
}

void TUnitTree::Walk(const std::function<void(const TTreeNode*, std::size_t)>& visit) const { Visit(visit); }

// Counts in tree order from 0 by walking, so the cost grows with the position. A null or foreign
// node gives -1 cast to size_t.
std::size_t TUnitTree::AbsoluteIndex(const TTreeNode* node) const
{
    std::size_t index = 0;
    for (const TTreeNode* n = First(); n; n = Next(n), ++index)
        if (n == node)
            return index;
    return static_cast<std::size_t>(-1);
}

TTreeNode* TUnitTree::NodeAt(std::size_t index) const
{
    // An index past the end runs out of nodes and gives null.
    TTreeNode* n = First();
    for (; n && index > 0; --index)
        n = Next(n);
    return n;
}

TTreeNode* TUnitTree::FindNodeByText(std::string_view text) const
{
    // Spares the full walk when no node has the text. The walk itself can't stop at a match,
    // because the last one is wanted.
    if (!HasText(text))
        return nullptr;
    TTreeNode* found = nullptr;
    for (TTreeNode* n = First(); n; n = Next(n))
        if (n->text_->first == text)
            found = n;
    return found;
}
