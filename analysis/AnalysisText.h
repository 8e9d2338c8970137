#pragma once
#include "analysis/Cycles.h"
#include "analysis/ResolutionReport.h"
#include "analysis/UnitGraph.h"

#include <cstdint>
#include <string>
#include <vector>

/// One line of an analysis's answer, with the node of the tree it is about.
struct TResultEntry {
    /// The line; a tab parts its columns.
    std::string Text;
    /// The node the line is about (choosing the line selects it), or null.
    const TTreeNode* Node = nullptr;
    /// 0 for a heading, 1 for a line under the heading before it.
    int Level = 0;
};

/// The vertex of the unit a node of the tree names, or -1 for no node, a project's node or a
/// node the graph does not know.
long UnitOfNode(const TUnitGraph& graph, const TTreeNode* node);

/// "node 12": a node by its 0-based position in tree order.
std::string NodeText(const TUnitGraph& graph, const TTreeNode* node);

/// One line per use naming `unit`: "file\tsection\tnode N", each about the use's node.
std::vector<TResultEntry> UsedByEntries(const TUnitGraph& graph, std::uint32_t unit);

/// Per cycle a heading with its chain (about the first node of the chain's first unit); under
/// an interface-only one, each use of it as a candidate to move (about the use's node).
std::vector<TResultEntry> CycleEntries(const TUnitGraph& graph, const std::vector<TCycle>& cycles);

/// Per unit not found a heading and the uses naming it; per unit in several search folders a
/// heading and the folders, the one read marked "(read)".
std::vector<TResultEntry> ReportEntries(const TUnitGraph& graph, const TResolutionReport& report);

/// The entries as text: one line each, a line under a heading indented by two blanks.
std::string EntriesText(const std::vector<TResultEntry>& entries);

/// The answers of quillmont-scan: the entries as text, or a line saying there are none.
std::string UsedByText(const TUnitGraph& graph, std::uint32_t unit);
std::string CyclesText(const TUnitGraph& graph, const std::vector<TCycle>& cycles);
std::string ReportText(const TUnitGraph& graph);
