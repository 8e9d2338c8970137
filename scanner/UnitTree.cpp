#include "scanner/UnitTree.h"

std::size_t TTreeNode::Level() const
{
    std::size_t level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

bool TUnitTree::HasText(std::string_view text) const
{
    auto it = texts_.find(text);
    return it != texts_.end() && it->second.all > 0;
}

bool TUnitTree::HasReadText(std::string_view text) const
{
    auto it = texts_.find(text);
    return it != texts_.end() && it->second.read > 0;
}

void TUnitTree::Count(const TTreeNode* node, int delta)
{
    node->text_->second.all += delta;
    if (!node->repeatCopy_)
        node->text_->second.read += delta;
}

unit_tree_detail::TTextPool::value_type* TUnitTree::Pooled(std::string&& text)
{
    // Most texts are in the pool already: look before building a new entry.
    auto it = texts_.find(std::string_view(text));
    if (it == texts_.end())
        it = texts_.emplace(std::move(text), unit_tree_detail::TTextCount{}).first;
    return &*it;
}

TTreeNode* TUnitTree::AddChild(TTreeNode* parent, std::string text, int icon, bool repeatCopy)
{
    auto& siblings = parent ? parent->children_ : top_;
    if (listener_)
        listener_->BeforeAppend(parent, siblings.size());
    TTreeNode& node = nodes_.emplace_back();
    node.text_ = Pooled(std::move(text));
    node.parent_ = parent;
    node.Icon = icon;
    node.repeatCopy_ = repeatCopy;
    node.index_ = static_cast<std::uint32_t>(siblings.size());
    node.serial_ = static_cast<std::uint32_t>(nodes_.size() - 1);
    siblings.push_back(&node);
    Count(&node, +1);
    if (listener_)
        listener_->AfterAppend();
    return &node;
}

void TUnitTree::SetText(TTreeNode* node, std::string text)
{
    if (node->text_->first == text)
        return;
    Count(node, -1);
    node->text_ = Pooled(std::move(text));
    Count(node, +1);
    if (listener_)
        listener_->TextChanged(node);
}

void TUnitTree::Clear()
{
    top_.clear();
    nodes_.clear();
    texts_.clear();
}

TTreeNode* TUnitTree::Next(const TTreeNode* node) const
{
    if (!node->children_.empty())
        return node->children_.front();
    for (const TTreeNode* n = node; n; n = n->parent_) {
        const auto& siblings = n->parent_ ? n->parent_->children_ : top_;
        if (n->index_ + 1 < siblings.size())
            return siblings[n->index_ + 1];
    }
    return nullptr;
}

void TUnitTree::Walk(const std::function<void(const TTreeNode*, std::size_t)>& visit) const
{
    const TTreeNode* node = First();
    std::size_t level = 0;
    while (node) {
        visit(node, level);
        if (!node->children_.empty()) {
            node = node->children_.front();
            ++level;
            continue;
        }
        while (node) {
            const auto& siblings = node->parent_ ? node->parent_->children_ : top_;
            if (node->index_ + 1 < siblings.size()) {
                node = siblings[node->index_ + 1];
                break;
            }
            node = node->parent_;
            if (node)
                --level;
        }
    }
}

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
    TTreeNode* n = First();
    for (; n && index > 0; --index)
        n = Next(n);
    return n;
}

TTreeNode* TUnitTree::FindNodeByText(std::string_view text) const
{
    if (!HasText(text))
        return nullptr;
    TTreeNode* found = nullptr;
    for (TTreeNode* n = First(); n; n = Next(n))
        if (n->text_->first == text)
            found = n;
    return found;
}
