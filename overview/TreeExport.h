#pragma once
#include "scanner/UnitTree.h"

#include <functional>
#include <string>

/// The tree as JSON: {"tree": [node...]}, node = {"text": ..., "icon": n, "children": [...]}.
/// Each text is decoded as a whole: UTF-8 when valid, else Windows-1252; control characters
/// are written as escapes. With `fileOf`, a node for which it names a file gets "file": that
/// path after its icon.
std::string TreeJson(const TUnitTree& tree, const std::function<std::string(const TTreeNode*)>& fileOf = {});

/// The units of the tree as a Graphviz digraph: one node per distinct unit (file name without
/// the pending mark, letter case ignored), one edge from the file that uses to the unit used;
/// implementation uses dashed, form units boxed. Labels are decoded as JSON texts are; line
/// ends become blanks, characters XML cannot hold U+FFFD, and "&" is written "&amp;", since
/// Graphviz reads entities in labels and writes labels into SVG as they are.
std::string TreeDot(const TUnitTree& tree);

/// Appends `bytes` as a quoted DOT string for a label: decoded as JSON texts are, quotes and
/// backslashes escaped, line ends as blanks, characters XML cannot hold as U+FFFD, "&" as "&amp;"
/// (Graphviz reads entities in labels and writes labels into SVG as they are); with `angles`,
/// "<" and ">" as "&lt;" and "&gt;" too.
void AppendDotString(std::string& out, const std::string& bytes, bool angles = false);

/// The identity of a node's unit: its text without the pending mark, trimmed, upper-cased.
std::string UnitKey(const std::string& text);
