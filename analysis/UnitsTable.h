#pragma once
#include "analysis/UnitGraph.h"

#include <cstdint>
#include <string>
#include <vector>

/// One unit (or project) of the graph as a row of the table of units.
struct TUnitRow {
    std::string Name;
    /// The file read; "not found" when it was looked for in vain ("library" for a unit of the
    /// build's target library, when the table was made with the scanner), empty when it never was.
    std::string File;
    std::string Folder;
    /// "project", "form", "interface" or "implementation" (UnitNodeKind).
    std::string Kind;
    /// The uses its file makes before its implementation line (quoted file names included),
    /// and after it.
    std::uint32_t InterfaceUses = 0, ImplementationUses = 0;
    /// The files naming it in a uses clause, each counted once.
    std::uint32_t UsedBy = 0;
    bool InCycle = false;
};

/// One row per vertex, in the order of the graph (the tree's). With the `scanner` whose tree the
/// graph is of, the units its target's library brings are told apart from missing ones.
std::vector<TUnitRow> UnitsTable(const TUnitGraph& graph, const TScanner* scanner = nullptr);

/// The table as CSV (RFC 4180: a heading row, CR LF line ends, a field holding a comma, a
/// quote or a line end quoted with its quotes doubled), texts as UTF-8 (bytes that are not
/// read as Windows-1252).
std::string UnitsCsv(const std::vector<TUnitRow>& rows);
