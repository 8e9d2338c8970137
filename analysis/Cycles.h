#pragma once
#include "analysis/UnitGraph.h"

#include <cstdint>
#include <vector>

/// One cycle of uses among the units.
struct TCycle {
    /// True when every use of the cycle binds an interface: the compiler rejects such a cycle.
    bool InterfaceOnly = false;
    /// The chain as indices into the graph's Edges: each use names the unit whose file makes the
    /// next one, the last names the unit the first starts from. For an interface-only cycle each
    /// of them is a candidate to move to the implementation section.
    std::vector<std::uint32_t> Edges;
    /// Units of the strongly connected group the cycle was found in (its interface uses alone
    /// for an interface-only cycle); a group larger than the chain holds further cycles.
    std::uint32_t GroupSize = 0;
};

/// One cycle per group of units that reach each other: first, per group joined by interface
/// uses alone, its shortest interface-only cycle through the group's first unit; then, per group
/// joined by any uses that holds an implementation use, a shortest cycle through that use.
/// Interface-only cycles come first, each kind in the order of the units in the tree. Costs
/// time linear in units plus uses.
std::vector<TCycle> FindCycles(const TUnitGraph& graph);

/// True when `cycles` holds an interface-only cycle.
bool HasInterfaceCycle(const std::vector<TCycle>& cycles);
