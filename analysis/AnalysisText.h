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
    /// 0 for a heading, 1 for a line under the heading before it, 2 for a line under the line
    /// of level 1 before it.
    int Level = 0;
    /// For a line with lines under it: the window shows it closed, its lines hidden.
    bool Collapsed = false;
    /// A file and its 1-based line the entry is about (choosing it shows the file at the
    /// line), or empty.
    std::string File;
    long Line = 0;
};

/// The vertex of the unit a node of the tree names, or -1 for no node, a project's node or a
/// node the graph does not know.
long UnitOfNode(const TUnitGraph& graph, const TTreeNode* node);

/// The path from the root to a node as the tree shows it, "Demo.dpr -> Main.pas -> Data.pas":
/// the root's text without its folder, then each node's text without the pending mark.
std::string NodePathText(const TTreeNode* node);

/// One line per file naming `unit`, in the order of their first uses: "file\tsections\tpath",
/// the sections in which the file names the unit ("interface", "interface and
/// implementation") and the path of its first use, which the line is about.
std::vector<TResultEntry> UsedByEntries(const TUnitGraph& graph, std::uint32_t unit);

/// Per cycle a heading with its chain (about the first node of the chain's first unit); under
/// an interface-only one, each use of it as a candidate to move with the path of its node (about
/// that node). Under a cycle whose group holds more than one unit, a closed line saying how many
/// units the group holds, and under it each unit by name (about the unit's node).
std::vector<TResultEntry> CycleEntries(const TUnitGraph& graph, const std::vector<TCycle>& cycles);

/// Per unit not found a closed heading saying how many files name it, and under it one line per
/// such file: "file (sections, N uses): path", the number only past one use, about the file's
/// first use. Per unit in several search folders a heading and the folders, the one read marked
/// "(read)".
std::vector<TResultEntry> ReportEntries(const TUnitGraph& graph, const TResolutionReport& report);

/// The entries as text: one line each, a line indented by two blanks per level.
std::string EntriesText(const std::vector<TResultEntry>& entries);

/// The answers of quillmont-scan: the entries as text, or a line saying there are none.
std::string UsedByText(const TUnitGraph& graph, std::uint32_t unit);
std::string CyclesText(const TUnitGraph& graph, const std::vector<TCycle>& cycles);
std::string ReportText(const TUnitGraph& graph);
