#pragma once
#include "scanner/UnitTree.h"

#include <cstddef>
#include <string_view>

/// True when the node text `text` contains `needle` (UTF-8), letters compared without regard to
/// case (A-Z and the accented letters of Latin-1). A text that is not UTF-8 is read as
/// Windows-1252, as the tree's view shows it. An empty needle is contained in no text.
bool TextContains(std::string_view text, std::string_view needle);

/// The next node after `from` in tree order (forward) or the one before it (backward) whose
/// text contains `needle` as TextContains finds it, going round past the end; `from` itself
/// comes last. With `from` null the search starts at the first (forward) or last node. Null
/// when no node matches. With `includeFrom`, `from` is tried first, so a selection that still
/// matches a longer needle stays. Costs at most one visit of each node, without recursion.
const TTreeNode* FindNextNode(const TUnitTree& tree, const TTreeNode* from, std::string_view needle, bool forward,
                              bool includeFrom = false);

/// How many nodes match `needle`, and the 1-based place of `current` among them (0 when
/// `current` is null or does not match).
struct TFindCount {
    std::size_t Matches = 0;
    std::size_t Position = 0;
};
TFindCount CountMatches(const TUnitTree& tree, std::string_view needle, const TTreeNode* current);

/// The node before `node` in tree order (the deepest last node of the previous sibling's
/// subtree, else the parent), or null before the first; `node` null gives the last node.
const TTreeNode* PreviousNode(const TUnitTree& tree, const TTreeNode* node);
