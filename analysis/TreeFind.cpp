/*
 * Searches the node texts of a unit tree without regard to letter case. TextContains decides
 * whether one text matches; FindNextNode and CountMatches apply it along the tree order, the first
 * going round past the ends and the second making one pass from the first node. PreviousNode
 * supplies the backward step, worked out from parent and sibling links. An empty needle matches
 * nothing in any of them.
 */
#include "analysis/TreeFind.h"

#include "core/TextCodec.h"

#include <string>
#include <vector>

namespace {

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char32_t Fold(char32_t c)
{
    // Capitals lie 0x20 below their small letters in both ranges: 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign, which would otherwise turn into the division sign 0xF7.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    return c;
}

char32_t Code(char c) { return static_cast<unsigned char>(c); }
char32_t Code(char32_t c) { return c; }

/// The code points of valid UTF-8, each folded.
std::u32string FoldedCodePoints(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow. For C3 89 that is one: C3 & 1F gives 3, and 3
        // << 6 | 09 gives 0xC9.
        const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += Fold(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// `needle` must be folded already; only `text` is folded here, as it is compared.
template <class String>
bool ContainsFolded(const String& text, const String& needle)
{
    if (needle.size() > text.size())
        return false;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && Fold(Code(text[i + k])) == Code(needle[k]))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

} // namespace

bool TextContains(std::string_view text, std::string_view needle)
{
    if (needle.empty())
        return false;
    // Pure ASCII needs no decoding, so the text is compared in place and only the needle is
    // copied.
    if (IsAscii(text) && IsAscii(needle)) {
        std::string folded(needle);
        for (char& c : folded)
            c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
        return ContainsFolded(std::string_view(text), std::string_view(folded));
    }
    const std::u32string n = FoldedCodePoints(IsValidUtf8(needle) ? std::string(needle) : ToUtf8(needle));
    return ContainsFolded(FoldedCodePoints(ToUtf8(text)), n);
}

const TTreeNode* PreviousNode(const TUnitTree& tree, const TTreeNode* node)
{
    const TTreeNode* deepest;
    if (!node) {
        if (tree.TopLevel().empty())
            return nullptr;
        deepest = tree.TopLevel().back();
    } else if (node->IndexInParent() == 0) {
        return node->Parent();
    } else {
        const auto& siblings = node->Parent() ? node->Parent()->Children() : tree.TopLevel();
        deepest = siblings[node->IndexInParent() - 1];
    }
    // The last node of a subtree in tree order is found by taking the last child until there is
    // none.
    while (!deepest->Children().empty())
        deepest = deepest->Children().back();
    return deepest;
}

const TTreeNode* FindNextNode(const TUnitTree& tree, const TTreeNode* from, std::string_view needle, bool forward,
                              bool includeFrom)
{
    if (needle.empty() || tree.Empty())
        return nullptr;
    if (from && includeFrom && TextContains(from->Text(), needle))
        return from;
    auto step = [&](const TTreeNode* n) -> const TTreeNode* {
        const TTreeNode* next = forward ? tree.Next(n) : PreviousNode(tree, n);
        if (!next) // round past the end
            next = forward ? tree.First() : PreviousNode(tree, nullptr);
        return next;
    };
    const TTreeNode* start = from ? step(from) : (forward ? tree.First() : PreviousNode(tree, nullptr));
    const TTreeNode* n = start;
    // Testing before stepping lets a one-node tree, where the step leads back to the same node, be
    // tried once. Coming round to `start` means every node was tried, `from` last.
    do {
        if (TextContains(n->Text(), needle))
            return n;
        n = step(n);
    } while (n != start);
    return nullptr;
}

TFindCount CountMatches(const TUnitTree& tree, std::string_view needle, const TTreeNode* current)
{
    TFindCount count;
    if (needle.empty())
        return count;
    for (const TTreeNode* n = tree.First(); n; n = tree.Next(n)) {
        if (!TextContains(n->Text(), needle))
            continue;
        ++count.Matches;
        // The count so far, this match included, is the 1-based place.
        if (n == current)
            count.Position = count.Matches;
    }
    return count;
}
