/*
 * Builds the graph of units and uses from a unit tree and answers questions about it. Build walks
 * the tree once, merging nodes that name the same unit into one vertex and adding one edge for
 * each node below a project, then indexes the edges by both ends. Find and VertexOf give the
 * vertex numbers that OutEdges, InEdges, UsedBy and WhyLinked take, and ChainText turns a chain of
 * edges into text. CountUnits repeats the merging and the found or not found decision of Build
 * with flags alone, so a change to either rule has to be made in both.
 */
#include "analysis/UnitGraph.h"

#include "core/Strings.h"
#include "overview/TreeExport.h"
#include "scanner/Scanner.h"

#include <algorithm>
#include <limits>

namespace {

// Marks "no vertex" in the serial and text tables and "no edge" in WhyLinked, so it must never be
// a real index.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

/// `text` without the folder part (after the last slash or backslash).
std::string FileNamePart(const std::string& text)
{
    std::size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

/// The folder part of `path` (slashes or backslashes), without the last separator.
std::string FolderPart(const std::string& path)
{
    std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return std::string();
    // A separator at position 0 is the root itself and is kept: "/a.pas" gives "/", not an empty
    // folder.
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

/// Counting sort of edge indices by `key(edge)` into a compressed adjacency (start offsets per
/// vertex, then the indices); stable, so each vertex keeps its edges in tree order.
template <class Key>
void Adjacency(std::size_t vertices, const std::vector<TUseEdge>& edges, Key key, std::vector<std::uint32_t>& start,
               std::vector<std::uint32_t>& list)
{
    // Counts go one slot to the right, so that the running sum turns them into start offsets. With
    // 3 vertices and edges of keys 0, 2, 0 the counts are 0 2 0 1, the offsets 0 2 2 3 and the
    // list 0 2 1: vertex 0 owns slots 0 and 1, vertex 1 none, vertex 2 slot 2. The extra last
    // entry lets a reader take start[v + 1] for the last vertex too.
    start.assign(vertices + 1, 0);
    for (const auto& e : edges)
        ++start[key(e) + 1];
    for (std::size_t v = 0; v < vertices; ++v)
        start[v + 1] += start[v];
    list.resize(edges.size());
    // A copy of the offsets serves as the next free slot of each vertex, because `start` itself
    // must stay unchanged for the readers.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < edges.size(); ++i)
        list[fill[key(edges[i])]++] = i;
}

} // namespace

const char* SectionText(TUseSection section)
{
    switch (section) {
    case TUseSection::usInterface: return "interface";
    case TUseSection::usImplementation: return "implementation";
    case TUseSection::usFile: return "file";
    case TUseSection::usUnknown: break;
    }
    return "unknown";
}

const char* VertexKindText(TVertexKind kind)
{
    switch (kind) {
    case TVertexKind::vkProject: return "project";
    case TVertexKind::vkForm: return "form";
    case TVertexKind::vkUnit: break;
    }
    return "unit";
}

TUnitGraph TUnitGraph::FromScanner(const TScanner& scanner) { return Build(scanner.Tree, &scanner); }

TUnitGraph TUnitGraph::FromTree(const TUnitTree& tree) { return Build(tree, nullptr); }

std::string TUnitGraph::KeyOf(const std::string& text, bool byUnitName)
{
    // In the Pascal syntax the key rests on the unit name alone, with ".PAS" added so that it has
    // the form of a file name; otherwise UnitKey of the whole text decides.
    return byUnitName ? UpperCase(UnitNameOf(text)) + ".PAS" : UnitKey(text);
}

TUnitGraph::TUnitCounts TUnitGraph::CountUnits(const TScanner& scanner)
{
    // What Build finds of a unit's vertex, as flags: a node of it was read (has children), a
    // lookup of it found the file, one did not, one was of a library unit. Not found is a
    // failed lookup with no read node and no successful lookup; a library lookup puts it aside.
    enum : unsigned char { Read = 1, Resolved = 2, Unresolved = 4, Library = 8 };
    const bool byUnitName = scanner.PascalBuild();
    const TUnitTree& tree = scanner.Tree;
    std::unordered_map<std::string, std::uint32_t> unitByKey;
    // Node texts are shared between nodes: a text's vertex is found once, by the text's number.
    std::vector<std::uint32_t> vertexOfText;
    std::vector<unsigned char> flags;
    for (const TTreeNode* node = tree.First(); node; node = tree.Next(node)) {
        if (!node->Parent())
            continue; // a project
        const std::size_t text = node->TextEntry()->second.index;
        // The table grows as higher text numbers turn up, and new slots hold kNone until their
        // text is met.
        if (text >= vertexOfText.size())
            vertexOfText.resize(text + 1, kNone);
        std::uint32_t& id = vertexOfText[text];
        if (id == kNone) {
            // The map's size before the insertion is the new unit's number, so numbers run from 0
            // without gaps. Two texts with the same key get the same number and share one set of
            // flags.
            id = unitByKey.try_emplace(KeyOf(node->Text(), byUnitName), static_cast<std::uint32_t>(unitByKey.size()))
                     .first->second;
            flags.resize(unitByKey.size());
        }
        unsigned char& f = flags[id];
        if (!node->Children().empty())
            f |= Read;
        if (const TScanner::TNodeRecord* record = scanner.RecordOf(node); record && record->Resolution >= 0) {
            const TScanner::TResolution& r = scanner.Resolutions[static_cast<std::size_t>(record->Resolution)];
            f |= r.Path.empty() ? Unresolved : Resolved;
            if (r.Library)
                f |= Library;
        }
    }
    TUnitCounts counts;
    counts.Units = unitByKey.size();
    // The comparison adds 1 for a unit whose only flag is Unresolved. Unresolved with Resolved (2
    // + 4 = 6) is not counted, nor is a unit without flags, which was neither read nor looked up.
    for (unsigned char f : flags)
        counts.NotFound += (f & (Read | Resolved | Unresolved | Library)) == Unresolved;
    return counts;
}

TUnitGraph TUnitGraph::Build(const TUnitTree& tree, const TScanner* scanner)
{
    TUnitGraph g;
    g.ByUnitName = scanner && scanner->PascalBuild();
    const std::size_t count = tree.Count();
    // The three tables are indexed by node serial, which therefore has to stay below tree.Count().
    g.vertexOfSerial_.assign(count, kNone);
    g.indexOfSerial_.assign(count, kNone);
    g.nodeOfSerial_.assign(count, nullptr);
    // Node texts are shared between nodes, so most nodes find their vertex by the text's address
    // without forming the key.
    std::unordered_map<const std::string*, std::uint32_t> vertexOfText;
    vertexOfText.reserve(1024);
    std::unordered_map<std::string, std::uint32_t> projectByText;
    g.Edges.reserve(count);
    // Per vertex: a node of it was read; a lookup of it found the file. A lookup that found the
    // file beats one that did not (a name looked up in two letter cases).
    std::vector<char> read, resolved;

    std::uint32_t position = 0;
    // Tree order puts a parent before its children, so the parent's vertex is already on record
    // when an edge needs it.
    for (const TTreeNode* node = tree.First(); node; node = tree.Next(node), ++position) {
        const std::uint32_t serial = node->Serial();
        g.indexOfSerial_[serial] = position;
        g.nodeOfSerial_[serial] = node;
        const TTreeNode* parent = node->Parent();

        std::uint32_t id;
        if (!parent) {
            // Projects are told apart by their exact text and kept out of the unit maps, so a
            // project and a unit with the same text stay two vertices. Top-level nodes with equal
            // text share one.
            auto [it, added] = projectByText.try_emplace(node->Text(), static_cast<std::uint32_t>(g.Vertices.size()));
            id = it->second;
            if (added) {
                TUnitVertex v;
                v.Key = node->Text();
                v.Name = FileNamePart(node->Text());
                v.Kind = TVertexKind::vkProject;
                v.Folder = FolderPart(node->Text());
                v.Node = node;
                g.Vertices.push_back(std::move(v));
                g.Projects.push_back(id);
            }
        } else if (auto hit = vertexOfText.find(&node->Text()); hit != vertexOfText.end()) {
            id = hit->second;
        } else {
            auto [it, added] = g.unitByKey_.try_emplace(g.KeyOf(node->Text()), static_cast<std::uint32_t>(g.Vertices.size()));
            id = it->second;
            // Stored even when the key was known already, so that the next node with this shared
            // text skips forming the key.
            vertexOfText.emplace(&node->Text(), id);
            if (added) {
                TUnitVertex v;
                v.Key = it->first;
                std::string_view name = node->Text();
                // A trailing '*' is the pending mark: "Data.pas*" is named "Data.pas".
                if (!name.empty() && name.back() == '*')
                    name.remove_suffix(1);
                v.Name = Trim(name);
                v.Node = node;
                g.Vertices.push_back(std::move(v));
            }
        }
        g.vertexOfSerial_[serial] = id;
        // The flags grow along with Vertices, so `id` is valid in both from here on.
        read.resize(g.Vertices.size());
        resolved.resize(g.Vertices.size());

        // Taken only now, because adding a vertex above may move the whole vector and leave an
        // earlier reference dangling.
        TUnitVertex& v = g.Vertices[id];
        // One node with the form icon makes the whole unit a form, and later nodes do not undo it.
        // A project keeps its kind.
        if (node->Icon == niForm && v.Kind == TVertexKind::vkUnit)
            v.Kind = TVertexKind::vkForm;
        if (!node->Children().empty()) {
            // The first node with children becomes the vertex's node, even over one chosen earlier
            // by a successful lookup.
            if (!read[id])
                v.Node = node;
            read[id] = 1;
            v.State = TFileState::fsFound;
        }
        if (!parent)
            continue;

        TUseEdge e;
        e.From = g.vertexOfSerial_[parent->Serial()];
        e.To = id;
        e.Node = node;
        // Without a scanner, or for a node the scanner has no record of, the icon has to tell the
        // section.
        const TScanner::TNodeRecord* record = scanner ? scanner->RecordOf(node) : nullptr;
        if (record) {
            e.Section = record->Kind == TUnitKind::ukForm             ? TUseSection::usFile
                      : record->Kind == TUnitKind::ukImplementation ? TUseSection::usImplementation
                                                                    : TUseSection::usInterface;
            // A use in the implementation section never counts as an interface use, whatever the
            // record says.
            e.InInterface = e.Section != TUseSection::usImplementation && record->InInterface;
            // A negative Resolution means that no lookup is recorded, and the vertex keeps its
            // state.
            if (record->Resolution >= 0) {
                const TScanner::TResolution& r = scanner->Resolutions[static_cast<std::size_t>(record->Resolution)];
                if (!r.Path.empty()) {
                    // The first successful lookup fixes folder, file and search folders; later
                    // ones leave them alone. The node changes only while no read node holds the
                    // place.
                    if (!resolved[id]) {
                        v.Folder = FolderPart(r.Path);
                        v.File = r.Path;
                        v.SearchFolders = r.Folders;
                        if (!read[id])
                            v.Node = node;
                    }
                    resolved[id] = 1;
                    // Also overrides an earlier fsNotFound. The branch below sets that state only
                    // while nothing was found or read, so the order of the lookups does not
                    // matter: one failure and one success end as fsFound either way.
                    v.State = TFileState::fsFound;
                } else if (!resolved[id] && !read[id]) {
                    v.State = TFileState::fsNotFound;
                }
            }
        } else if (node->Icon == niInterfaceUnit) {
            e.Section = TUseSection::usInterface;
            e.InInterface = true;
        } else if (node->Icon == niImplementationUnit) {
            e.Section = TUseSection::usImplementation;
        } else if (node->Icon == niForm && !parent->Parent()) {
            e.Section = TUseSection::usFile;
            e.InInterface = true;
        }
        g.Edges.push_back(e);
    }

    // Both indexes are built after the walk, when the numbers of vertices and edges are final.
    const std::size_t n = g.Vertices.size();
    Adjacency(n, g.Edges, [](const TUseEdge& e) { return e.From; }, g.outStart_, g.out_);
    Adjacency(n, g.Edges, [](const TUseEdge& e) { return e.To; }, g.inStart_, g.in_);
    return g;
}

std::span<const std::uint32_t> TUnitGraph::OutEdges(std::uint32_t vertex) const
{
    // `vertex` must be an index into Vertices, as there is no range check. Equal offsets give an
    // empty span for a vertex without uses.
    return {out_.data() + outStart_[vertex], out_.data() + outStart_[vertex + 1]};
}

std::span<const std::uint32_t> TUnitGraph::InEdges(std::uint32_t vertex) const
{
    return {in_.data() + inStart_[vertex], in_.data() + inStart_[vertex + 1]};
}

long TUnitGraph::Find(std::string_view name) const
{
    std::string key = UnitKey(std::string(name));
    if (key.empty())
        return -1;
    // The first hit wins, from narrow to wide: the unit name in a Pascal build, the key as typed,
    // the key with ".PAS", then the projects by full text or file name. A unit therefore hides a
    // project that the same input would match.
    if (ByUnitName) {
        if (auto it = unitByKey_.find(KeyOf(std::string(name))); it != unitByKey_.end())
            return it->second;
    }
    if (auto it = unitByKey_.find(key); it != unitByKey_.end())
        return it->second;
    if (auto it = unitByKey_.find(key + ".PAS"); it != unitByKey_.end())
        return it->second;
    for (std::uint32_t p : Projects) {
        const TUnitVertex& v = Vertices[p];
        if (UpperCase(v.Key) == key || UpperCase(v.Name) == key)
            return p;
    }
    return -1;
}

long TUnitGraph::VertexOf(const TTreeNode* node) const
{
    // Serials number the nodes of one tree, so a node of another tree may carry the same one;
    // comparing the stored pointer rejects it. The node must still exist, since its serial is read
    // first.
    if (!node || node->Serial() >= nodeOfSerial_.size() || nodeOfSerial_[node->Serial()] != node)
        return -1;
    return vertexOfSerial_[node->Serial()];
}

std::size_t TUnitGraph::NodeIndex(const TTreeNode* node) const
{
    if (!node || node->Serial() >= nodeOfSerial_.size() || nodeOfSerial_[node->Serial()] != node)
        return static_cast<std::size_t>(-1);
    return indexOfSerial_[node->Serial()];
}

std::vector<std::uint32_t> UsedBy(const TUnitGraph& graph, std::uint32_t vertex)
{
    auto in = graph.InEdges(vertex);
    return {in.begin(), in.end()};
}

std::vector<std::uint32_t> WhyLinked(const TUnitGraph& graph, std::uint32_t vertex)
{
    const std::size_t n = graph.Vertices.size();
    // The use by which each vertex was first reached; kNone for the projects and the unreached.
    std::vector<std::uint32_t> via(n, kNone);
    std::vector<char> seen(n, 0);
    std::vector<std::uint32_t> queue;
    queue.reserve(n);
    for (std::uint32_t p : graph.Projects) {
        seen[p] = 1;
        queue.push_back(p);
    }
    // Breadth-first from all projects at once, so the first use to reach a vertex lies on a
    // shortest chain, and among equals the earliest one found stays. The search ends once `vertex`
    // is seen, and for a project it never begins.
    for (std::size_t head = 0; head < queue.size() && !seen[vertex]; ++head) {
        for (std::uint32_t e : graph.OutEdges(queue[head])) {
            std::uint32_t to = graph.Edges[e].To;
            if (!seen[to]) {
                seen[to] = 1;
                via[to] = e;
                queue.push_back(to);
            }
        }
    }
    std::vector<std::uint32_t> chain;
    // Walks back from the target to a project, whose `via` is kNone; the uses come out last first,
    // hence the reversal. An unreached vertex has kNone itself and gives an empty chain.
    for (std::uint32_t v = vertex; via[v] != kNone; v = graph.Edges[via[v]].From)
        chain.push_back(via[v]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::string ChainText(const TUnitGraph& graph, const std::vector<std::uint32_t>& edges, std::uint32_t start)
{
    if (edges.empty())
        return graph.Vertices[start].Name;
    std::string out = graph.Vertices[graph.Edges[edges.front()].From].Name;
    // Only the target of each use is read, so the edges must join end to end, as those of
    // WhyLinked do.
    for (std::uint32_t e : edges) {
        out += " -> ";
        out += graph.Vertices[graph.Edges[e].To].Name;
    }
    return out;
}
