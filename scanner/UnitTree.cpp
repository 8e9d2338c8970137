#include "scanner/UnitTree.h"

std::size_t TTreeNode::Level() const
{
    std::size_t level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

bool TUnitTree::Counted(const TextCounts& counts, std::string_view text)
{
    auto it = counts.find(text);
    return it != counts.end() && it->second > 0;
}

void TUnitTree::Index(const TTreeNode* node, int delta)
{
    auto bump = [&](TextCounts& counts) {
        auto it = counts.find(node->text_);
        if (it == counts.end())
            it = counts.emplace(node->text_, 0).first;
        it->second += delta;
        if (it->second == 0)
            counts.erase(it);
    };
    bump(all_);
    if (!node->repeatCopy_)
        bump(read_);
}

TTreeNode* TUnitTree::AddChild(TTreeNode* parent, std::string text, int icon, bool repeatCopy)
{
    auto& siblings = parent ? parent->children_ : top_;
    if (listener_)
        listener_->BeforeAppend(parent, siblings.size());
    TTreeNode& node = nodes_.emplace_back();
    node.text_ = std::move(text);
    node.parent_ = parent;
    node.Icon = icon;
    node.repeatCopy_ = repeatCopy;
    node.index_ = static_cast<std::uint32_t>(siblings.size());
    siblings.push_back(&node);
    Index(&node, +1);
    if (listener_)
        listener_->AfterAppend();
    return &node;
}

void TUnitTree::SetText(TTreeNode* node, std::string text)
{
    if (node->text_ == text)
        return;
    Index(node, -1);
    node->text_ = std::move(text);
    Index(node, +1);
    if (listener_)
        listener_->TextChanged(node);
}

void TUnitTree::Clear()
{
    top_.clear();
    nodes_.clear();
    all_.clear();
    read_.clear();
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
        if (n->text_ == text)
            found = n;
    return found;
}
