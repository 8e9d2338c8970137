#pragma once
#include "analysis/UnitGraph.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TProjectSettings;

/// What a node of a scope stands for.
enum class TScopeNodeKind : std::uint8_t {
    nkProject,        ///< a project, or the folder of the project file
    nkForm,           ///< a unit holding a form
    nkInterface,      ///< a unit some file names in its interface (or a project names)
    nkImplementation, ///< a unit named in implementation sections only
    nkFolder,         ///< a folder of units
    nkPackage,        ///< the unit folder of a required package
};
/// "project", "form", "interface", "implementation", "folder" or "package".
const char* ScopeNodeKindText(TScopeNodeKind kind);

/// The kind of a unit's node: project, form, implementation when every use naming it stands in
/// an implementation section, else interface.
TScopeNodeKind UnitNodeKind(const TUnitGraph& graph, std::uint32_t vertex);

/// Per vertex, true when the unit is on a cycle of uses (it reaches itself through them).
std::vector<bool> UnitsInCycles(const TUnitGraph& graph);

/// What a scope singles out in a node or an arrow.
enum class TScopeMark : std::uint8_t {
    smNone,
    smFocus,     ///< the unit the scope is drawn around
    smCycle,     ///< a node or arrow of a cycle (for units: of a cycle of interface uses alone)
    smCandidate, ///< a use the cycle analysis names as a candidate to move to the implementation
};
/// "", "focus", "cycle" or "candidate".
const char* ScopeMarkText(TScopeMark mark);

struct TScopeNode {
    std::string Label;
    TScopeNodeKind Kind = TScopeNodeKind::nkInterface;
    /// The unit's file was not found (for a folder: the units no file was read for).
    bool NotFound = false;
    TScopeMark Mark = TScopeMark::smNone;
    /// The vertex of the unit graph, or -1 for a folder.
    long Vertex = -1;
    /// A folder's whole path, when the label shortens it.
    std::string Path;
};

struct TScopeArrow {
    std::uint32_t From = 0; ///< the node that uses
    std::uint32_t To = 0;   ///< the node used
    /// True when one of its uses binds the interface of the file making it.
    bool Interface = false;
    /// The uses the arrow stands for.
    std::uint32_t Count = 0;
    TScopeMark Mark = TScopeMark::smNone;
};

/// A small part of the unit graph to draw.
struct TScopeGraph {
    /// What the graph shows: "neighbourhood of Main.pas", "folders", "cycle of Main.pas".
    std::string Title;
    /// Nearest to the focus first (for folders: most uses first).
    std::vector<TScopeNode> Nodes;
    /// Units: those of each node in turn, in the tree order of their first use; folders: in the
    /// tree order of their first use.
    std::vector<TScopeArrow> Arrows;
    /// Nodes left out beyond the limit.
    std::size_t LeftOut = 0;
    /// True when every arrow should show its count (folders); else only counts above one.
    bool CountLabels = false;
};

/// True when the arrow starts or ends at the scope's focus, or the scope has none: the arrows
/// a drawing shows in full, the others faint.
bool ArrowInFocus(const TScopeGraph& graph, const TScopeArrow& arrow);

/// More nodes than a drawing can show: the nearest are kept.
constexpr std::size_t kScopeNodeLimit = 250;

/// The unit named `unit` (as TUnitGraph::Find takes it), the units it uses and the units using
/// it, each to `depth` (1 to 3) uses away, and every use among them. Throws TQmError for a
/// unit the tree does not hold or a depth out of range.
TScopeGraph NeighbourhoodScope(const TUnitGraph& graph, std::string_view unit, int depth,
                               std::size_t limit = kScopeNodeLimit);

/// The same for a vertex of the graph (a unit or a project).
TScopeGraph NeighbourhoodScope(const TUnitGraph& graph, std::uint32_t vertex, int depth,
                               std::size_t limit = kScopeNodeLimit);

/// One node per folder of the files read (a folder under a required package's unit folder
/// counts as that folder; the units no file was read for make one node "(not found)"), one
/// arrow per pair of folders where a unit of one uses a unit of the other, with the number of
/// such uses; folders reaching each other through their arrows are marked as a cycle. Labels are
/// the paths from the parent of the folder all the project's own folders share ("compiler/x86"),
/// a package's the last two parts of its path; the whole path is the node's Path.
/// `settings` (may be null) tells the package folders and the project file.
TScopeGraph FoldersScope(const TUnitGraph& graph, const TProjectSettings* settings,
                         std::size_t limit = kScopeNodeLimit);

/// The units that reach `unit` and are reached by it through uses (its cycle group), and the
/// uses among them; uses inside a group joined by interface uses alone are marked as a cycle,
/// the uses FindCycles names as candidates to move are marked as candidates. Throws TQmError
/// for a unit the tree does not hold or one in no cycle.
TScopeGraph CycleScope(const TUnitGraph& graph, std::string_view unit, std::size_t limit = kScopeNodeLimit);
/// The same for a vertex of the graph.
TScopeGraph CycleScope(const TUnitGraph& graph, std::uint32_t vertex, std::size_t limit = kScopeNodeLimit);
