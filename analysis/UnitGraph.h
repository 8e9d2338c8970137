#pragma once
#include "scanner/UnitTree.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TScanner;

/// Where a use stands in the file that names the unit.
enum class TUseSection : std::uint8_t {
    usInterface,      ///< a uses clause before the file's implementation line
    usImplementation, ///< a uses clause after it
    usFile,           ///< a unit named with its file in quotes ("Main in 'Main.pas'"), as a project does
    usUnknown,        ///< a tree loaded from an overview file keeps no sections
};
/// "interface", "implementation", "file" or "unknown".
const char* SectionText(TUseSection section);

/// What a vertex of the unit graph stands for.
enum class TVertexKind : std::uint8_t { vkProject, vkForm, vkUnit };
/// "project", "form" or "unit".
const char* VertexKindText(TVertexKind kind);

/// Whether the file of a unit was found.
enum class TFileState : std::uint8_t {
    fsFound,    ///< found, as named or in a search folder
    fsNotFound, ///< looked up and not found
    fsUnknown,  ///< never looked up (still pending, only ever a repeat, or a loaded tree)
};

/// One distinct unit of the tree (or a project).
struct TUnitVertex {
    /// The unit's identity: UnitKey of its node texts. For a project, its node text.
    std::string Key;
    /// The unit's name as first written in the tree, without the pending mark, trimmed; for a
    /// project, its file name without the folder.
    std::string Name;
    TVertexKind Kind = TVertexKind::vkUnit;
    TFileState State = TFileState::fsUnknown;
    /// Folder of the file that was read (absolute when the scanner found it); empty when unknown.
    std::string Folder;
    /// The file that was read (absolute), as the scanner found it; empty when unknown.
    std::string File;
    /// Every search-folder entry that held the file, in list order, the last one the winner;
    /// empty when the file was found as named or not found.
    std::vector<std::string> SearchFolders;
    /// The node whose file was read, else the unit's first node in tree order.
    const TTreeNode* Node = nullptr;
};

/// One use: a file names a unit in a uses clause. Each unit node of the tree is one use.
struct TUseEdge {
    std::uint32_t From = 0; ///< the vertex of the file that names the unit
    std::uint32_t To = 0;   ///< the vertex of the unit named
    TUseSection Section = TUseSection::usUnknown;
    /// True when the use stands before its file's implementation line, so the file's interface
    /// needs the unit (quoted file names included).
    bool InInterface = false;
    /// The node of the unit named: where the use stands in the tree.
    const TTreeNode* Node = nullptr;
};

/// The units of a scanned tree as a directed graph: one vertex per distinct unit (node texts
/// without the pending mark, trimmed, letter case ignored) and per project, one edge per use.
/// Building costs one walk of the tree; the graph refers to the tree's nodes, so it is valid
/// until the tree changes.
class TUnitGraph {
public:
    /// The graph of a scanner's tree, with the sections and file lookups its scan recorded.
    static TUnitGraph FromScanner(const TScanner& scanner);
    /// The graph of a tree alone: sections from the icons (4 interface, 5 implementation, 3
    /// below a project a quoted file), a unit counted as found when one of its nodes has children.
    static TUnitGraph FromTree(const TUnitTree& tree);

    std::vector<TUnitVertex> Vertices;
    /// In tree order.
    std::vector<TUseEdge> Edges;
    /// The project vertices (one per top-level node text).
    std::vector<std::uint32_t> Projects;
    /// True for the graph of a build in the Pascal syntax: units are identified by their unit
    /// names (UnitNameOf), and the exports name the file read for each unit.
    bool ByUnitName = false;

    /// Indices into Edges of the uses made by the file of `vertex`, in tree order.
    std::span<const std::uint32_t> OutEdges(std::uint32_t vertex) const;
    /// Indices into Edges of the uses naming `vertex`, in tree order.
    std::span<const std::uint32_t> InEdges(std::uint32_t vertex) const;

    /// The vertex of a unit or project typed by the user: as a node text or without its
    /// extension ("Data", "data.PAS"), letter case ignored; -1 when the tree holds none.
    long Find(std::string_view name) const;
    /// The vertex of a node of the tree, or -1 for a node the graph does not know.
    long VertexOf(const TTreeNode* node) const;
    /// 0-based position of a node of the tree in tree order (the index Show Details reports).
    std::size_t NodeIndex(const TTreeNode* node) const;
    /// True when the use binds the interface of the file that makes it.
    static bool BindsInterface(const TUseEdge& edge) { return edge.InInterface && edge.Section != TUseSection::usUnknown; }

    /// How many unit vertices the graph of a scanner's tree has, and how many of them are not
    /// found outside the library (the Missing of ResolutionReportOf with the scanner): one walk
    /// of the tree that keeps a few flags a unit, where building the graph keeps a vertex a
    /// unit and an edge a node.
    struct TUnitCounts {
        std::size_t Units = 0, NotFound = 0;
    };
    static TUnitCounts CountUnits(const TScanner& scanner);

private:
    static TUnitGraph Build(const TUnitTree& tree, const TScanner* scanner);
    std::string KeyOf(const std::string& text) const { return KeyOf(text, ByUnitName); }
    static std::string KeyOf(const std::string& text, bool byUnitName);

    std::vector<std::uint32_t> outStart_, out_, inStart_, in_;
    std::unordered_map<std::string, std::uint32_t> unitByKey_;
    /// By node Serial(): the node's vertex and its position in tree order.
    std::vector<std::uint32_t> vertexOfSerial_, indexOfSerial_;
    std::vector<const TTreeNode*> nodeOfSerial_;
};

/// The uses that name `vertex` (indices into Edges), in tree order: every file that names the
/// unit, with the section and the node where the use stands.
std::vector<std::uint32_t> UsedBy(const TUnitGraph& graph, std::uint32_t vertex);

/// The shortest chain of uses from a project to `vertex` (indices into Edges, the first
/// starting at the project); empty for a project or a unit no project reaches.
std::vector<std::uint32_t> WhyLinked(const TUnitGraph& graph, std::uint32_t vertex);

/// A chain of uses as "Demo.dpr -> Main.pas -> Data.pas"; `start` names the chain when it
/// holds no use.
std::string ChainText(const TUnitGraph& graph, const std::vector<std::uint32_t>& edges, std::uint32_t start);
