#pragma once
#include "analysis/UnitGraph.h"

#include <cstdint>
#include <string>
#include <vector>

/// Units whose file lookup went wrong or was not plain.
struct TResolutionReport {
    /// A unit whose file was found neither as named nor in any search folder.
    struct TMissing {
        std::uint32_t Vertex = 0;
        /// Every use naming the unit (indices into the graph's Edges), in tree order.
        std::vector<std::uint32_t> Uses;
    };
    /// Units not found, in the order of the tree.
    std::vector<TMissing> Missing;
    /// Units whose file lies in more than one search folder (the vertex's SearchFolders, the
    /// last of them the one read), in the order of the tree.
    std::vector<std::uint32_t> InSeveralFolders;
    /// Units not found that the build's target brings in its library (TScanner::TResolution::
    /// Library), in the order of the tree; only a report made with the scanner tells them apart
    /// from Missing.
    std::vector<TMissing> Library;
};

/// The report on a graph built from a scanner (a graph of a tree alone knows no lookups).
/// Library units are counted as missing: the graph does not know the library.
TResolutionReport ResolutionReportOf(const TUnitGraph& graph);
/// The report on the graph of `scanner`'s tree (TUnitGraph::FromScanner), its library units
/// apart from the missing ones.
TResolutionReport ResolutionReportOf(const TUnitGraph& graph, const TScanner& scanner);

/// The text of the report of quillmont-scan: the units not found and those in several search
/// folders as ReportText writes them, then "Library units (not searched):" with a line per
/// library unit, "  NAME (N uses)". Without library units it is ReportText's.
std::string ResolutionReportText(const TUnitGraph& graph, const TScanner& scanner);
