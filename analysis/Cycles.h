#pragma once
#include "analysis/UnitGraph.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

/// What `successor` answers for an arrow StronglyConnectedGroups is to pass over.
inline constexpr std::uint32_t kNoSuccessor = std::numeric_limits<std::uint32_t>::max();

/// The strongly connected groups of a graph of `n` vertices: a group number per vertex, numbered
/// as the groups close (Tarjan's algorithm with an explicit stack: chains of uses run thousands
/// of units deep). Vertex v has `count(v)` arrows; `successor(v, i)` is where its i-th leads, or
/// kNoSuccessor for an arrow left out. `groupCount` gets the number of groups.
template <class Count, class Successor>
std::vector<std::uint32_t> StronglyConnectedGroups(std::size_t n, Count count, Successor successor,
                                                   std::uint32_t& groupCount)
{
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> index(n, none), low(n, 0), group(n, none);
    std::vector<std::uint32_t> stack;
    struct Frame {
        std::uint32_t vertex;
        std::size_t next; ///< the vertex's next arrow
    };
    std::vector<Frame> frames;
    std::uint32_t counter = 0;
    groupCount = 0;
    auto open = [&](std::uint32_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        frames.push_back({v, 0});
    };
    for (std::uint32_t s = 0; s < n; ++s) {
        if (index[s] != none)
            continue;
        open(s);
        while (!frames.empty()) {
            const std::uint32_t v = frames.back().vertex;
            if (frames.back().next < count(v)) {
                const std::uint32_t w = successor(v, frames.back().next++);
                if (w == kNoSuccessor)
                    continue;
                if (index[w] == none)
                    open(w);
                else if (group[w] == none) // still on the stack
                    low[v] = std::min(low[v], index[w]);
                continue;
            }
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().vertex] = std::min(low[frames.back().vertex], low[v]);
            if (low[v] == index[v]) {
                std::uint32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    group[w] = groupCount;
                } while (w != v);
                ++groupCount;
            }
        }
    }
    return group;
}

/// One cycle of uses among the units.
struct TCycle {
    /// True when every use of the cycle binds an interface: the compiler rejects such a cycle.
    bool InterfaceOnly = false;
    /// The chain as indices into the graph's Edges: each use names the unit whose file makes the
    /// next one, the last names the unit the first starts from. For an interface-only cycle each
    /// of them is a candidate to move to the implementation section.
    std::vector<std::uint32_t> Edges;
    /// The units of the strongly connected group the cycle was found in (the units joined by
    /// interface uses alone for an interface-only cycle), in the order they first stand in the
    /// tree: each reaches every other. A group larger than the chain holds further cycles.
    std::vector<std::uint32_t> Units;
};

/// One cycle per group of units that reach each other: first, per group joined by interface
/// uses alone, its shortest interface-only cycle through the group's first unit; then, per group
/// joined by any uses that holds an implementation use, a shortest cycle through that use.
/// Interface-only cycles come first, each kind in the order of the units in the tree. Costs
/// time linear in units plus uses.
std::vector<TCycle> FindCycles(const TUnitGraph& graph);

/// True when `cycles` holds an interface-only cycle.
bool HasInterfaceCycle(const std::vector<TCycle>& cycles);
