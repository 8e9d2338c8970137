#include "analysis/Cycles.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

/// The strongly connected groups of the graph made of the uses that pass `keep`: a group number
/// per vertex, numbered as the groups close.
template <class Keep>
std::vector<std::uint32_t> Groups(const TUnitGraph& g, Keep keep, std::uint32_t& groupCount)
{
    return StronglyConnectedGroups(
        g.Vertices.size(), [&](std::uint32_t v) { return g.OutEdges(v).size(); },
        [&](std::uint32_t v, std::size_t i) {
            const TUseEdge& e = g.Edges[g.OutEdges(v)[i]];
            return keep(e) ? e.To : kNoSuccessor;
        },
        groupCount);
}

/// Breadth-first searches inside one group, reusing their tables between calls.
class TGroupSearch {
public:
    explicit TGroupSearch(const TUnitGraph& g) : g_(g), via_(g.Vertices.size(), kNone), seen_(g.Vertices.size(), 0) {}

    /// The shortest chain of uses passing `keep` from `from` to `to` inside `group` (a chain
    /// back to `from` itself when they are equal); empty when there is none.
    template <class Keep>
    std::vector<std::uint32_t> Chain(std::uint32_t from, std::uint32_t to, const std::vector<std::uint32_t>& groupOf,
                                     std::uint32_t group, Keep keep)
    {
        std::vector<std::uint32_t> chain;
        queue_.assign(1, from);
        seen_[from] = 1;
        std::uint32_t last = kNone; // the use that reaches `to`
        for (std::size_t head = 0; head < queue_.size() && last == kNone; ++head) {
            for (std::uint32_t i : g_.OutEdges(queue_[head])) {
                const TUseEdge& e = g_.Edges[i];
                if (!keep(e) || groupOf[e.To] != group)
                    continue;
                if (e.To == to) {
                    last = i;
                    break;
                }
                if (!seen_[e.To]) {
                    seen_[e.To] = 1;
                    via_[e.To] = i;
                    queue_.push_back(e.To);
                }
            }
        }
        if (last != kNone) {
            chain.push_back(last);
            for (std::uint32_t v = g_.Edges[last].From; v != from; v = g_.Edges[via_[v]].From)
                chain.push_back(via_[v]);
            std::reverse(chain.begin(), chain.end());
        }
        for (std::uint32_t v : queue_) {
            seen_[v] = 0;
            via_[v] = kNone;
        }
        return chain;
    }

private:
    const TUnitGraph& g_;
    std::vector<std::uint32_t> via_;
    std::vector<char> seen_;
    std::vector<std::uint32_t> queue_;
};

/// The vertices of each group in vertex order: start offsets per group, then the vertices.
void Members(const std::vector<std::uint32_t>& groupOf, std::uint32_t groups, std::vector<std::uint32_t>& start,
             std::vector<std::uint32_t>& members)
{
    start.assign(groups + 1, 0);
    for (std::uint32_t g : groupOf)
        ++start[g + 1];
    for (std::uint32_t g = 0; g < groups; ++g)
        start[g + 1] += start[g];
    members.resize(groupOf.size());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t v = 0; v < groupOf.size(); ++v)
        members[fill[groupOf[v]]++] = v;
}

} // namespace

std::vector<TCycle> FindCycles(const TUnitGraph& graph)
{
    std::vector<TCycle> cycles;
    TGroupSearch search(graph);
    std::vector<std::uint32_t> start, members;
    auto binds = [](const TUseEdge& e) { return TUnitGraph::BindsInterface(e); };
    auto any = [](const TUseEdge&) { return true; };

    // Interface-only cycles: a cycle in each group of units joined by interface uses, through
    // the group's first unit.
    std::uint32_t count = 0;
    std::vector<std::uint32_t> groupOf = Groups(graph, binds, count);
    Members(groupOf, count, start, members);
    for (std::uint32_t grp = 0; grp < count; ++grp) {
        std::uint32_t first = members[start[grp]];
        TCycle c;
        c.InterfaceOnly = true;
        c.Edges = search.Chain(first, first, groupOf, grp, binds); // empty for a unit alone without a use of itself
        if (c.Edges.empty())
            continue;
        c.Units.assign(members.begin() + start[grp], members.begin() + start[grp + 1]);
        cycles.push_back(std::move(c));
    }

    // Cycles through an implementation use: in each group joined by any uses, through the
    // group's first use that does not bind an interface.
    groupOf = Groups(graph, any, count);
    Members(groupOf, count, start, members);
    for (std::uint32_t grp = 0; grp < count; ++grp) {
        std::uint32_t found = kNone;
        for (std::uint32_t k = start[grp]; k < start[grp + 1] && found == kNone; ++k)
            for (std::uint32_t i : graph.OutEdges(members[k])) {
                const TUseEdge& e = graph.Edges[i];
                if (groupOf[e.To] == grp && !binds(e)) {
                    found = i;
                    break;
                }
            }
        if (found == kNone)
            continue;
        const TUseEdge& e = graph.Edges[found];
        TCycle c;
        c.Units.assign(members.begin() + start[grp], members.begin() + start[grp + 1]);
        c.Edges.push_back(found);
        if (e.To != e.From) {
            std::vector<std::uint32_t> back = search.Chain(e.To, e.From, groupOf, grp, any);
            c.Edges.insert(c.Edges.end(), back.begin(), back.end());
        }
        cycles.push_back(std::move(c));
    }

    std::stable_sort(cycles.begin(), cycles.end(), [&](const TCycle& a, const TCycle& b) {
        if (a.InterfaceOnly != b.InterfaceOnly)
            return a.InterfaceOnly;
        return graph.Edges[a.Edges.front()].From < graph.Edges[b.Edges.front()].From;
    });
    return cycles;
}

bool HasInterfaceCycle(const std::vector<TCycle>& cycles)
{
    return std::any_of(cycles.begin(), cycles.end(), [](const TCycle& c) { return c.InterfaceOnly; });
}
