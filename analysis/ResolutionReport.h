#pragma once
#include "analysis/UnitGraph.h"

#include <cstdint>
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
};

/// The report on a graph built from a scanner (a graph of a tree alone knows no lookups).
TResolutionReport ResolutionReportOf(const TUnitGraph& graph);
