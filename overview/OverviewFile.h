#pragma once
#include "scanner/UnitTree.h"

#include <functional>
#include <string>
#include <string_view>

/// The bytes of an overview file for `tree`: one line per node in tree order, as many tabs
/// as the node's level, the node's text byte for byte, CR LF. An empty tree gives no bytes.
std::string OverviewBytes(const TUnitTree& tree);

/// Hands the overview of `tree` to `sink` piece by piece (indents, texts, line ends), without
/// building it in memory: a tree thousands of levels deep makes an overview of gigabytes. The
/// pieces stay valid while the tree is unchanged.
void WriteOverview(const TUnitTree& tree, const std::function<void(std::string_view)>& sink);
/// WriteOverview of the nodes after `last` in tree order (all of them when `last` is null).
void WriteOverviewAfter(const TUnitTree& tree, const TTreeNode* last, const std::function<void(std::string_view)>& sink);
/// The line of one node of an overview, piece by piece: `level` tabs, `text`, CR LF. The pieces
/// are valid while `text` is.
void WriteOverviewLine(std::size_t level, std::string_view text, const std::function<void(std::string_view)>& sink);

/// Creates or replaces the file `name` with the overview of `tree`. Throws "Cannot create
/// file NAME" (nothing written) or "Stream write error" (the old file kept).
void WriteOverviewFile(const TUnitTree& tree, const std::string& name);

/// Replaces every node of `tree` by the nodes of the overview text `bytes` (icon 0, no
/// record). A line indented more than one level below the line before it raises "Invalid
/// level (L) for item "TEXT""; the nodes of the lines before it stay.
void ReadOverviewText(TUnitTree& tree, std::string_view bytes);

/// Reads the overview file `name` into `tree` as ReadOverviewText does. A file that cannot be
/// opened raises "Cannot open file NAME" and leaves the tree unchanged.
void ReadOverviewFile(TUnitTree& tree, const std::string& name);
