#pragma once
#include "analysis/UnitGraph.h"

#include <functional>
#include <string>
#include <string_view>

/// The unit graph as a GraphML document (UTF-8): one node per unit with the data keys "name",
/// "kind" (project, form or unit), "found" (boolean: the unit's file was found) and "folder",
/// and one directed edge per distinct use (file, unit named, section) with the key "section"
/// (interface, implementation, file or unknown). Texts are decoded as the tree shows them (UTF-8
/// when valid, else Windows-1252); a character XML 1.0 cannot hold is written as U+FFFD.
std::string UnitGraphML(const TUnitGraph& graph);

/// The same document handed to `sink` piece by piece, so a large graph is never held whole.
void WriteUnitGraphML(const TUnitGraph& graph, const std::function<void(std::string_view)>& sink);
