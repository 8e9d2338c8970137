/*
 * Cuts graphs small enough to draw out of the unit graph: the surroundings of a unit, its cycle
 * group, or the folders with the uses between them. The two unit scopes take one path:
 * breadth-first distances choose the vertices, a sort puts the nearest first, the limit cuts the
 * rest, and the kept ones become nodes with merged arrows. The folder scope first merges vertices
 * into folder nodes, marks cycles on that full graph, and cuts last. Arrows name nodes by index,
 * so nodes must not be reordered once arrows exist unless the arrows are renumbered too.
 */
#include "analysis/GraphScopes.h"

#include "analysis/Cycles.h"
#include "core/Errors.h"
#include "projects/ProjectSettings.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

// Stands for "not reached" in a distance list and "left out" in the folder renumbering. Given as a
// depth it means no limit, since a queued vertex has a smaller distance.
constexpr std::uint32_t kFar = std::numeric_limits<std::uint32_t>::max();

} // namespace

// Project and form are settled before the uses are looked at, so a form named only in
// implementation sections is still a form.
TScopeNodeKind UnitNodeKind(const TUnitGraph& graph, std::uint32_t v)
{
    const TUnitVertex& unit = graph.Vertices[v];
    if (unit.Kind == TVertexKind::vkProject)
        return TScopeNodeKind::nkProject;
    if (unit.Kind == TVertexKind::vkForm)
        return TScopeNodeKind::nkForm;
    auto in = graph.InEdges(v);
    // The test for an empty list is needed because all_of is true for no elements; a unit nobody
    // uses would otherwise count as an implementation one. It counts as interface.
    const bool implementationOnly = !in.empty() && std::all_of(in.begin(), in.end(), [&](std::uint32_t i) {
        return graph.Edges[i].Section == TUseSection::usImplementation;
    });
    return implementationOnly ? TScopeNodeKind::nkImplementation : TScopeNodeKind::nkInterface;
}

namespace {

/// A use drawn solid: anything but an implementation use (a tree loaded from a file keeps no
/// sections, and its uses are taken as they stand).
bool DrawnAsInterface(const TUseEdge& e) { return e.Section != TUseSection::usImplementation; }

std::uint32_t FindUnit(const TUnitGraph& graph, std::string_view unit)
{
    const long v = graph.Find(unit);
    // The sign is tested before the cast, which would turn a negative result into a huge index.
    if (v < 0)
        throw TQmError("No unit " + std::string(unit) + " in the tree");
    return static_cast<std::uint32_t>(v);
}

/// Breadth-first distances from `start` along the uses (`forward`) or against them, up to
/// `depth` uses away (kFar beyond), limited to vertices `inside` accepts.
template <class Inside>
std::vector<std::uint32_t> Distances(const TUnitGraph& graph, std::uint32_t start, bool forward, std::uint32_t depth,
                                     Inside inside)
{
    // Doubles as the visited mark: a vertex still at kFar has not been queued yet.
    std::vector<std::uint32_t> dist(graph.Vertices.size(), kFar);
    std::vector<std::uint32_t> queue{start};
    dist[start] = 0;
    // The queue is walked by index because push_back may move its storage. Nothing is removed from
    // it, and each vertex enters at most once, so cycles of uses do not keep the loop going.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t v = queue[head];
        // A vertex at the full depth keeps its distance but is not expanded. With depth 1 the
        // start (0) is expanded and its neighbours (1) are not.
        if (dist[v] >= depth)
            continue;
        for (std::uint32_t i : forward ? graph.OutEdges(v) : graph.InEdges(v)) {
            const std::uint32_t w = forward ? graph.Edges[i].To : graph.Edges[i].From;
            // The first visit gives the shortest distance, because vertices leave the queue in
            // order of distance; a later, longer way is ignored.
            if (dist[w] == kFar && inside(w)) {
                dist[w] = dist[v] + 1;
                queue.push_back(w);
            }
        }
    }
    return dist;
}

/// Keeps the first `limit` of `order` and returns how many were cut.
std::size_t Cut(std::vector<std::uint32_t>& order, std::size_t limit)
{
    // With 300 entries and a limit of 250, 250 stay and 50 is returned. The entries to keep must
    // already stand first, so callers sort before they cut.
    const std::size_t left = order.size() > limit ? order.size() - limit : 0;
    if (left)
        order.resize(limit);
    return left;
}

/// The units of `kept` as nodes, in that order, and one arrow per pair of them a use joins.
TScopeGraph UnitScope(const TUnitGraph& graph, const std::vector<std::uint32_t>& kept, std::uint32_t focus)
{
    TScopeGraph out;
    std::unordered_map<std::uint32_t, std::uint32_t> nodeOf;
    for (std::uint32_t v : kept) {
        // The number is taken before the node is added, so it is the index the node is about to
        // get.
        nodeOf.emplace(v, static_cast<std::uint32_t>(out.Nodes.size()));
        const TUnitVertex& unit = graph.Vertices[v];
        TScopeNode n;
        n.Label = unit.Name;
        n.Kind = UnitNodeKind(graph, v);
        // Only fsNotFound sets the flag; a unit in another state that is not fsFound is drawn
        // without it.
        n.NotFound = unit.State == TFileState::fsNotFound;
        n.Mark = v == focus ? TScopeMark::smFocus : TScopeMark::smNone;
        n.Vertex = v;
        out.Nodes.push_back(std::move(n));
    }
    // Finds the arrow already made for a pair of node indexes, so that several uses between two
    // units share one arrow.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> arrowOf;
    for (std::uint32_t from = 0; from < kept.size(); ++from)
        for (std::uint32_t i : graph.OutEdges(kept[from])) {
            const TUseEdge& e = graph.Edges[i];
            auto to = nodeOf.find(e.To);
            // A use of a unit that was not kept has no node to point to and is dropped.
            if (to == nodeOf.end())
                continue;
            auto [it, added] = arrowOf.try_emplace({from, to->second}, static_cast<std::uint32_t>(out.Arrows.size()));
            if (added)
                out.Arrows.push_back({from, to->second});
            // Taken after the push_back above, which may move the arrows. If A uses B once in its
            // interface and once in its implementation, the result is one arrow with Interface
            // true and Count 2.
            TScopeArrow& a = out.Arrows[it->second];
            a.Interface = a.Interface || DrawnAsInterface(e);
            ++a.Count;
        }
    return out;
}

/// Strongly connected groups of a small graph given as adjacency lists: a group number per node.
std::vector<std::uint32_t> Groups(const std::vector<std::vector<std::uint32_t>>& next)
{
    std::uint32_t count = 0;
    return StronglyConnectedGroups(
        next.size(), [&](std::uint32_t v) { return next[v].size(); },
        [&](std::uint32_t v, std::size_t i) { return next[v][i]; }, count);
}

/// Marks the arrows whose index passes `keep` that join two nodes of one group reaching itself (a group of
/// several nodes, or a node with an arrow to itself), and those nodes when `nodes` is set.
template <class Keep>
void MarkCycles(TScopeGraph& g, Keep keep, bool nodes)
{
    // Groups are found over the accepted arrows alone, so a path that needs a rejected arrow joins
    // nothing. The predicate is asked again below and must give the same answers.
    std::vector<std::vector<std::uint32_t>> next(g.Nodes.size());
    for (std::size_t k = 0; k < g.Arrows.size(); ++k)
        if (keep(k))
            next[g.Arrows[k].From].push_back(g.Arrows[k].To);
    const std::vector<std::uint32_t> group = Groups(next);
    // There are at most as many groups as nodes, so a group number fits as an index here.
    std::vector<std::uint32_t> size(g.Nodes.size(), 0);
    for (std::uint32_t grp : group)
        ++size[grp];
    // With A to B, B to A and B to C, A and B form a group of two and C stands alone: the first
    // two arrows are marked, the third is not. A group of one counts only through an arrow to
    // itself.
    for (std::size_t k = 0; k < g.Arrows.size(); ++k)
        if (TScopeArrow& a = g.Arrows[k]; keep(k) && group[a.From] == group[a.To] && (a.From == a.To || size[group[a.From]] > 1)) {
            a.Mark = TScopeMark::smCycle;
            // Marking the start of each arrow reaches the whole group, since every node of a cycle
            // has an arrow leaving it inside the group. A mark already set, such as the focus, is
            // kept.
            if (nodes && g.Nodes[a.From].Mark == TScopeMark::smNone)
                g.Nodes[a.From].Mark = TScopeMark::smCycle;
        }
}

/// True when `folder` is `base` or lies under it.
bool Under(const std::string& folder, const std::string& base)
{
    if (base.empty() || folder.compare(0, base.size(), base) != 0)
        return false;
    // A shared prefix must end at a separator: "/src/rtl" lies under "/src", "/src2" does not. A
    // base that itself ends in a slash, such as "/", needs no further separator.
    return folder.size() == base.size() || folder[base.size()] == '/' || folder[base.size()] == '\\' ||
           base.back() == '/';
}

std::string WithoutTrailingSlash(std::string folder)
{
    // Stops at one character so that the root "/" does not become an empty string.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

/// The last `parts` parts of a path.
std::string LastParts(const std::string& path, int parts)
{
    std::size_t cut = path.size();
    // For "/usr/lib/fpc/rtl" and 2 parts, the cut moves to the slash before "rtl", then to the one
    // before "fpc", giving "fpc/rtl". The test for cut > 0 keeps cut - 1 from wrapping around when
    // the path starts with a slash.
    while (parts-- > 0 && cut > 0) {
        cut = path.find_last_of("/\\", cut - 1);
        if (cut == std::string::npos)
            return path;
    }
    return path.substr(cut + 1);
}

/// Folder labels made short: the part below the parent of the folder the project's own folders
/// share, the last two parts of a package's; the whole path kept as the node's Path.
void ShortenFolderLabels(std::vector<TScopeNode>& nodes)
{
    std::string common;
    bool first = true;
    for (const TScopeNode& n : nodes) {
        // Only paths starting with a slash shape the common folder. Packages are left out because
        // they may lie far from the project and would shrink it.
        if (n.NotFound || n.Kind == TScopeNodeKind::nkPackage || n.Label.empty() || (n.Label[0] != '/' && n.Label[0] != '\\'))
            continue;
        if (first) {
            common = n.Label;
            first = false;
            continue;
        }
        // The match is by character and is then taken back to a whole part: "/p/x86" and "/p/x64"
        // share "/p/x", which becomes "/p".
        std::size_t same = 0;
        while (same < common.size() && same < n.Label.size() && common[same] == n.Label[same])
            ++same;
        // Back to whole parts.
        if (!(same == common.size() && (same == n.Label.size() || n.Label[same] == '/' || n.Label[same] == '\\')))
            while (same > 0 && common[same - 1] != '/' && common[same - 1] != '\\')
                --same;
        common.resize(same);
        while (common.size() > 1 && (common.back() == '/' || common.back() == '\\'))
            common.pop_back();
    }
    // The last part of the common folder stays in the labels. For "/home/p/compiler" the slash
    // found is at 7, so "/home/p/compiler/x86" is cut from 8 on and becomes "compiler/x86".
    const std::size_t parent = common.find_last_of("/\\");
    for (TScopeNode& n : nodes) {
        if (n.NotFound || n.Label.empty() || (n.Label[0] != '/' && n.Label[0] != '\\'))
            continue;
        // Saved before the label is cut, and also set when the label then stays whole.
        n.Path = n.Label;
        if (n.Kind == TScopeNodeKind::nkPackage)
            n.Label = LastParts(n.Label, 2);
        else if (!first && parent != std::string::npos && common.size() > 1 && Under(n.Label, common))
            n.Label = n.Label.substr(parent + 1);
    }
}

} // namespace

const char* ScopeNodeKindText(TScopeNodeKind kind)
{
    switch (kind) {
    case TScopeNodeKind::nkProject: return "project";
    case TScopeNodeKind::nkForm: return "form";
    case TScopeNodeKind::nkInterface: return "interface";
    case TScopeNodeKind::nkImplementation: return "implementation";
    case TScopeNodeKind::nkFolder: return "folder";
    case TScopeNodeKind::nkPackage: return "package";
    }
    return "";
}

const char* ScopeMarkText(TScopeMark mark)
{
    switch (mark) {
    case TScopeMark::smNone: return "";
    case TScopeMark::smFocus: return "focus";
    case TScopeMark::smCycle: return "cycle";
    case TScopeMark::smCandidate: return "candidate";
    }
    return "";
}

// Looks for the focus among all nodes on each call, so the cost grows with nodes times arrows when
// a drawing asks for every arrow.
bool ArrowInFocus(const TScopeGraph& graph, const TScopeArrow& arrow)
{
    const bool hasFocus = std::any_of(graph.Nodes.begin(), graph.Nodes.end(),
                                      [](const TScopeNode& n) { return n.Mark == TScopeMark::smFocus; });
    return !hasFocus || graph.Nodes[arrow.From].Mark == TScopeMark::smFocus ||
           graph.Nodes[arrow.To].Mark == TScopeMark::smFocus;
}

std::vector<bool> UnitsInCycles(const TUnitGraph& graph)
{
    std::vector<std::vector<std::uint32_t>> next(graph.Vertices.size());
    for (const TUseEdge& e : graph.Edges)
        next[e.From].push_back(e.To);
    const std::vector<std::uint32_t> group = Groups(next);
    std::vector<std::uint32_t> size(graph.Vertices.size(), 0);
    for (std::uint32_t grp : group)
        ++size[grp];
    std::vector<bool> in(graph.Vertices.size(), false);
    // A group of several units means each reaches itself through the others. A unit alone in its
    // group is on a cycle only if it names itself, which the next loop adds.
    for (std::uint32_t v = 0; v < in.size(); ++v)
        in[v] = size[group[v]] > 1;
    for (const TUseEdge& e : graph.Edges)
        if (e.From == e.To)
            in[e.From] = true;
    return in;
}

TScopeGraph NeighbourhoodScope(const TUnitGraph& graph, std::string_view unit, int depth, std::size_t limit)
{
    // Tested before the name is looked up, so a wrong depth is reported even when the unit is
    // unknown too.
    if (depth < 1 || depth > 3)
        throw TQmError("The depth of a neighbourhood is 1, 2 or 3, not " + std::to_string(depth));
    return NeighbourhoodScope(graph, FindUnit(graph, unit), depth, limit);
}

TScopeGraph NeighbourhoodScope(const TUnitGraph& graph, std::uint32_t focus, int depth, std::size_t limit)
{
    // Has to come before the depth is cast to unsigned, where a negative one would turn into a
    // very large distance. Callers with a vertex number enter here directly.
    if (depth < 1 || depth > 3)
        throw TQmError("The depth of a neighbourhood is 1, 2 or 3, not " + std::to_string(depth));
    if (focus >= graph.Vertices.size())
        throw TQmError("No unit " + std::to_string(focus) + " in the tree");
    auto all = [](std::uint32_t) { return true; };
    // The two searches do not mix directions: a unit that only shares a user with the focus is not
    // taken in, though it is two steps away when direction is ignored.
    const std::vector<std::uint32_t> uses = Distances(graph, focus, true, static_cast<std::uint32_t>(depth), all);
    const std::vector<std::uint32_t> usedBy = Distances(graph, focus, false, static_cast<std::uint32_t>(depth), all);
    std::vector<std::uint32_t> order;
    for (std::uint32_t v = 0; v < graph.Vertices.size(); ++v)
        if (uses[v] != kFar || usedBy[v] != kFar)
            order.push_back(v);
    // A unit reached one way only has kFar for the other, so the smaller value is the real
    // distance.
    auto distance = [&](std::uint32_t v) { return std::min(uses[v], usedBy[v]); };
    // The focus alone has distance 0 and comes first, so it survives any limit of at least 1. Ties
    // stay in vertex order, which makes the cut repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
    const std::size_t left = Cut(order, limit);
    TScopeGraph g = UnitScope(graph, order, focus);
    g.Title = "neighbourhood of " + graph.Vertices[focus].Name;
    g.LeftOut = left;
    return g;
}

TScopeGraph CycleScope(const TUnitGraph& graph, std::string_view unit, std::size_t limit)
{
    return CycleScope(graph, FindUnit(graph, unit), limit);
}

TScopeGraph CycleScope(const TUnitGraph& graph, std::uint32_t focus, std::size_t limit)
{
    if (focus >= graph.Vertices.size())
        throw TQmError("No unit " + std::to_string(focus) + " in the tree");
    auto all = [](std::uint32_t) { return true; };
    // What the focus reaches and what reaches it, both without a depth limit; the vertices in both
    // lists are exactly its strongly connected group.
    const std::vector<std::uint32_t> reached = Distances(graph, focus, true, kFar, all);
    const std::vector<std::uint32_t> reaching = Distances(graph, focus, false, kFar, all);
    std::vector<std::uint32_t> group;
    for (std::uint32_t v = 0; v < graph.Vertices.size(); ++v)
        if (reached[v] != kFar && reaching[v] != kFar)
            group.push_back(v);
    auto out = graph.OutEdges(focus);
    // The group holds at least the focus itself, so its size cannot show a unit that names itself.
    // That has to be looked up among its uses.
    const bool namesItself =
        std::any_of(out.begin(), out.end(), [&](std::uint32_t i) { return graph.Edges[i].To == focus; });
    if (group.size() < 2 && !namesItself)
        throw TQmError(graph.Vertices[focus].Name + " is in no cycle");
    std::stable_sort(group.begin(), group.end(), [&](std::uint32_t a, std::uint32_t b) { return reached[a] < reached[b]; });
    const std::size_t left = Cut(group, limit);
    TScopeGraph g = UnitScope(graph, group, focus);
    g.Title = "cycle of " + graph.Vertices[focus].Name;
    g.LeftOut = left;

    // The groups joined by interface uses alone: the compiler rejects each cycle inside them.
    std::vector<char> binds(g.Arrows.size(), 0);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> arrowOf;
    std::unordered_map<std::uint32_t, std::uint32_t> nodeOf;
    // Leads from a vertex of the unit graph back to its node, so that graph edges can be matched
    // with the arrows drawn for them.
    for (std::uint32_t n = 0; n < g.Nodes.size(); ++n)
        nodeOf.emplace(static_cast<std::uint32_t>(g.Nodes[n].Vertex), n);
    for (std::uint32_t k = 0; k < g.Arrows.size(); ++k)
        arrowOf.emplace(std::make_pair(g.Arrows[k].From, g.Arrows[k].To), k);
    // Gives -1 when the limit cut off either end. Otherwise the lookup succeeds, because UnitScope
    // made an arrow for every use between two kept units.
    auto arrowOfEdge = [&](std::uint32_t i) -> long {
        const TUseEdge& e = graph.Edges[i];
        auto from = nodeOf.find(e.From), to = nodeOf.find(e.To);
        if (from == nodeOf.end() || to == nodeOf.end())
            return -1;
        return arrowOf.at({from->second, to->second});
    };
    // One binding use is enough for the whole arrow. The test is BindsInterface, not the arrow's
    // Interface flag, which is set for every section but the implementation.
    for (const TScopeNode& n : g.Nodes)
        for (std::uint32_t i : graph.OutEdges(static_cast<std::uint32_t>(n.Vertex)))
            if (long k = arrowOfEdge(i); k >= 0 && TUnitGraph::BindsInterface(graph.Edges[i]))
                binds[static_cast<std::size_t>(k)] = 1;
    // Marks arrows only, so the focus stays the one marked node.
    MarkCycles(g, [&](std::size_t k) { return binds[k] != 0; }, false);
    // The cycles of the whole graph are gone through, and edges outside this scope drop out with
    // -1. This must follow MarkCycles, because a candidate replaces the cycle mark on its arrow.
    for (const TCycle& c : FindCycles(graph)) {
        if (!c.InterfaceOnly)
            continue;
        for (std::uint32_t i : c.Edges)
            if (long k = arrowOfEdge(i); k >= 0)
                g.Arrows[static_cast<std::size_t>(k)].Mark = TScopeMark::smCandidate;
    }
    return g;
}

TScopeGraph FoldersScope(const TUnitGraph& graph, const TProjectSettings* settings, std::size_t limit)
{
    std::vector<std::string> packages;
    std::string projectFolder;
    if (settings) {
        // The package folders are the first PackageUnitFolders entries of UnitFolders; the smaller
        // of the two numbers keeps the loop inside the list.
        const std::size_t count = std::min(settings->PackageUnitFolders, settings->UnitFolders.size());
        for (std::size_t k = 0; k < count; ++k)
            packages.push_back(WithoutTrailingSlash(settings->UnitFolders[k]));
        if (!settings->ProjectFile.empty()) {
            const std::size_t cut = settings->ProjectFile.find_last_of("/\\");
            // A project file directly under the root has its slash at 0 and gets "/", not an empty
            // string. A name without a folder leaves projectFolder empty, which matches no label.
            if (cut != std::string::npos)
                projectFolder = cut == 0 ? "/" : settings->ProjectFile.substr(0, cut);
        }
    }

    // The folder node of each vertex, in the order the folders first come.
    TScopeGraph all;
    std::unordered_map<std::string, std::uint32_t> nodeOfLabel;
    std::vector<std::uint32_t> nodeOfVertex(graph.Vertices.size());
    for (std::uint32_t v = 0; v < graph.Vertices.size(); ++v) {
        const TUnitVertex& unit = graph.Vertices[v];
        TScopeNode n;
        n.Kind = TScopeNodeKind::nkFolder;
        // A project, or a unit whose file was found, with no folder goes to "." instead.
        if (unit.Folder.empty() && unit.State != TFileState::fsFound && unit.Kind != TVertexKind::vkProject) {
            n.Label = "(not found)";
            n.NotFound = true;
        } else {
            n.Label = unit.Folder.empty() ? "." : unit.Folder;
            // The first package that contains the folder gives the label, so all subfolders of a
            // package fall into one node.
            for (const std::string& p : packages)
                if (Under(n.Label, p)) {
                    n.Label = p;
                    n.Kind = TScopeNodeKind::nkPackage;
                    break;
                }
            if (unit.Kind == TVertexKind::vkProject || n.Label == projectFolder)
                n.Kind = TScopeNodeKind::nkProject;
        }
        // Nodes are told apart by their full label. If a folder was first seen through an ordinary
        // unit and the project turns up later, the node's kind is raised to project and not
        // lowered again.
        auto [it, added] = nodeOfLabel.try_emplace(n.Label, static_cast<std::uint32_t>(all.Nodes.size()));
        if (added)
            all.Nodes.push_back(std::move(n));
        else if (n.Kind == TScopeNodeKind::nkProject)
            all.Nodes[it->second].Kind = n.Kind;
        nodeOfVertex[v] = it->second;
    }

    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> arrowOf;
    std::vector<std::uint64_t> uses(all.Nodes.size(), 0);
    for (const TUseEdge& e : graph.Edges) {
        const std::uint32_t from = nodeOfVertex[e.From], to = nodeOfVertex[e.To];
        // Uses inside one folder are left out, so no folder has an arrow to itself and a marked
        // cycle spans at least two folders.
        if (from == to)
            continue;
        // Each use counts for both folders; the sums decide which folders stay when the limit
        // cuts.
        ++uses[from];
        ++uses[to];
        auto [it, added] = arrowOf.try_emplace({from, to}, static_cast<std::uint32_t>(all.Arrows.size()));
        if (added)
            all.Arrows.push_back({from, to});
        TScopeArrow& a = all.Arrows[it->second];
        a.Interface = a.Interface || DrawnAsInterface(e);
        ++a.Count;
    }
    // Done before the cut, so two folders that reach each other only through one left out are
    // still marked.
    MarkCycles(all, [](std::size_t) { return true; }, true);

    // Must wait until the nodes are settled, since they are keyed by the full path. Two packages
    // may end up with the same short label and still be separate nodes.
    ShortenFolderLabels(all.Nodes);

    std::vector<std::uint32_t> order(all.Nodes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return uses[a] > uses[b]; });
    TScopeGraph g;
    g.Title = "folders";
    g.CountLabels = true;
    g.LeftOut = Cut(order, limit);
    // Maps old node numbers to new ones. If node 7 has the most uses, kept[7] is 0, and its arrows
    // are renumbered to match.
    std::vector<std::uint32_t> kept(all.Nodes.size(), kFar);
    for (std::uint32_t n : order) {
        kept[n] = static_cast<std::uint32_t>(g.Nodes.size());
        g.Nodes.push_back(std::move(all.Nodes[n]));
    }
    // Each arrow is copied because its ends are rewritten. Those that lose an end to the cut are
    // dropped, and the others keep their order.
    for (TScopeArrow a : all.Arrows)
        if (kept[a.From] != kFar && kept[a.To] != kFar) {
            a.From = kept[a.From];
            a.To = kept[a.To];
            g.Arrows.push_back(a);
        }
    return g;
}
