/*
 * Turns the results of the unit graph's analyses into lines of text that keep the tree node each
 * one is about. A list of uses is first folded by `FilesOf` into one record per file, whose first
 * use supplies the node and path and whose section bits become words in `SectionsText`. The
 * `...Entries` functions build the lines with their levels; the `...Text` functions print those
 * same entries. Use and vertex numbers are plain indices, so they must come from the graph passed
 * along with them.
 */
#include "analysis/AnalysisText.h"

#include "core/Strings.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

long UnitOfNode(const TUnitGraph& graph, const TTreeNode* node)
{
    // The sign is tested before the number serves as an index, so -1 is never cast to an unsigned
    // position.
    const long v = node ? graph.VertexOf(node) : -1;
    return v < 0 || graph.Vertices[static_cast<std::size_t>(v)].Kind == TVertexKind::vkProject ? -1 : v;
}

std::string NodePathText(const TTreeNode* node)
{
    // Holds views rather than copies, leaf first, so the nodes' texts must stay unchanged until
    // the second loop has built the result.
    std::vector<std::string_view> names;
    for (const TTreeNode* n = node; n; n = n->Parent()) {
        std::string_view text = n->Text();
        // The root alone loses its folder, with either slash as separator: "work/Demo.dpr" becomes
        // "Demo.dpr". A star ending the root's text stays, since the mark is looked for below the
        // root.
        if (!n->Parent()) {
            const std::size_t cut = text.find_last_of("/\\");
            if (cut != std::string_view::npos)
                text.remove_prefix(cut + 1);
        } else if (!text.empty() && text.back() == '*') {
            // Takes off one star, before the trim, so blanks left in front of it go as well.
            text.remove_suffix(1);
        }
        names.push_back(TrimView(text));
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // Testing the text built so far, not the position, keeps an arrow from leading the path
        // when the root's name is empty.
        if (!out.empty())
            out += " -> ";
        out += *it;
    }
    return out;
}

namespace {

/// The uses a file makes of one unit, gathered from a list of uses.
struct TFileUses {
    std::uint32_t File = 0;  ///< the vertex of the file naming the unit
    std::uint32_t First = 0; ///< its first use, an index into the graph's Edges
    std::uint32_t Count = 0;
    unsigned Sections = 0; ///< a bit per TUseSection met
};

/// The files making `uses` (indices into Edges), each once, in the order of their first use.
template <class Uses>
std::vector<TFileUses> FilesOf(const TUnitGraph& graph, const Uses& uses)
{
    std::vector<TFileUses> files;
    std::unordered_map<std::uint32_t, std::size_t> slot;
    for (std::uint32_t i : uses) {
        const TUseEdge& e = graph.Edges[i];
        // The slot offered is the index the file's record gets if it is new; for a file met
        // before, the map keeps the old slot. Uses 4, 7 and 9 made by files A, B and A give A with
        // first use 4 and count 2, then B with first use 7 and count 1.
        auto [it, added] = slot.try_emplace(e.From, files.size());
        if (added)
            files.push_back({e.From, i, 0, 0});
        // Taken after the push, which may move the records.
        TFileUses& f = files[it->second];
        ++f.Count;
        f.Sections |= 1u << static_cast<unsigned>(e.Section);
    }
    return files;
}

/// "interface", "interface and implementation", "interface, implementation and file".
std::string SectionsText(unsigned sections)
{
    std::vector<const char*> names;
    // The fixed list sets the order of the words, whichever section was met first.
    for (auto s : {TUseSection::usInterface, TUseSection::usImplementation, TUseSection::usFile, TUseSection::usUnknown})
        if (sections & (1u << static_cast<unsigned>(s)))
            names.push_back(SectionText(s));
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0)
            out += k + 1 == names.size() ? " and " : ", ";
        out += names[k];
    }
    return out;
}

std::string Counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// " (read)"; a graph that names files adds the file read, which may be Name.pp for Name.pas.
std::string ReadMark(const TUnitGraph& graph, const TUnitVertex& unit)
{
    if (!graph.ByUnitName || unit.File.empty())
        return " (read)";
    // "src/Data.pp" gives " (read Data.pp)"; a name without a slash is kept whole.
    std::size_t cut = unit.File.find_last_of('/');
    return " (read " + unit.File.substr(cut == std::string::npos ? 0 : cut + 1) + ")";
}

} // namespace

std::vector<TResultEntry> UsedByEntries(const TUnitGraph& graph, std::uint32_t unit)
{
    std::vector<TResultEntry> out;
    for (const TFileUses& f : FilesOf(graph, graph.InEdges(unit))) {
        const TTreeNode* node = graph.Edges[f.First].Node;
        out.push_back({graph.Vertices[f.File].Name + "\t" + SectionsText(f.Sections) + "\t" + NodePathText(node), node});
    }
    return out;
}

std::vector<TResultEntry> CycleEntries(const TUnitGraph& graph, const std::vector<TCycle>& cycles)
{
    std::vector<TResultEntry> out;
    for (const TCycle& c : cycles) {
        std::string heading = c.InterfaceOnly ? "interface-only cycle: " : "cycle through an implementation use: ";
        heading += ChainText(graph, c.Edges, 0);
        // A chain without uses gives a heading about no node, instead of reading a first use that
        // is not there.
        const TTreeNode* first = c.Edges.empty() ? nullptr : graph.Vertices[graph.Edges[c.Edges[0]].From].Node;
        out.push_back({std::move(heading), first});
        if (c.InterfaceOnly) {
            for (std::uint32_t i : c.Edges) {
                const TUseEdge& e = graph.Edges[i];
                out.push_back({"candidate to move: " + graph.Vertices[e.To].Name + " in the interface of " +
                                   graph.Vertices[e.From].Name + " (" + NodePathText(e.Node) + ")",
                               e.Node, 1});
            }
        }
        // A group of one is a unit that uses itself, so a list of its members would add nothing.
        if (c.Units.size() < 2)
            continue;
        out.push_back({std::to_string(c.Units.size()) + " units in its group, each reaching every other through " +
                           (c.InterfaceOnly ? "interface uses" : "their uses"),
                       nullptr, 1, true});
        // By name, so that a unit is found in a group of hundreds.
        std::vector<std::pair<std::string, std::uint32_t>> units;
        units.reserve(c.Units.size());
        for (std::uint32_t v : c.Units)
            units.emplace_back(UpperCase(graph.Vertices[v].Name), v);
        // Sorts by upper-case name, then by vertex number, so units of equal name keep a fixed
        // order.
        std::sort(units.begin(), units.end());
        for (const auto& [key, v] : units)
            out.push_back({graph.Vertices[v].Name, graph.Vertices[v].Node, 2});
    }
    return out;
}

std::vector<TResultEntry> ReportEntries(const TUnitGraph& graph, const TResolutionReport& report)
{
    std::vector<TResultEntry> out;
    for (const auto& m : report.Missing) {
        const TUnitVertex& unit = graph.Vertices[m.Vertex];
        const std::vector<TFileUses> files = FilesOf(graph, m.Uses);
        out.push_back({"not found: " + unit.Name + ", named by " + Counted(files.size(), "file", "files"), unit.Node, 0,
                       true});
        for (const TFileUses& f : files) {
            const TTreeNode* node = graph.Edges[f.First].Node;
            std::string line = graph.Vertices[f.File].Name + " (" + SectionsText(f.Sections);
            if (f.Count > 1)
                line += ", " + Counted(f.Count, "use", "uses");
            out.push_back({line + "): " + NodePathText(node), node, 1});
        }
    }
    for (std::uint32_t v : report.InSeveralFolders) {
        const TUnitVertex& unit = graph.Vertices[v];
        out.push_back({"in more than one search folder: " + unit.Name, unit.Node});
        // The line rules read the last folder that holds the unit, the Pascal syntax the first.
        const std::size_t read = graph.ByUnitName ? 0 : unit.SearchFolders.size() - 1;
        // With three folders, index 2 is marked under the line rules and index 0 under the Pascal
        // syntax.
        for (std::size_t k = 0; k < unit.SearchFolders.size(); ++k)
            out.push_back({unit.SearchFolders[k] + (k == read ? ReadMark(graph, unit) : ""), unit.Node, 1});
    }
    return out;
}

std::string EntriesText(const std::vector<TResultEntry>& entries)
{
    std::string out;
    // The level is clamped before the cast, as a negative one would become a huge count of blanks;
    // level 2 gives four.
    for (const TResultEntry& e : entries)
        out += std::string(2 * static_cast<std::size_t>(std::max(e.Level, 0)), ' ') + e.Text + "\n";
    return out;
}

std::string UsedByText(const TUnitGraph& graph, std::uint32_t unit) { return EntriesText(UsedByEntries(graph, unit)); }

std::string CyclesText(const TUnitGraph& graph, const std::vector<TCycle>& cycles)
{
    return cycles.empty() ? "no cycles\n" : EntriesText(CycleEntries(graph, cycles));
}

std::string ReportText(const TUnitGraph& graph)
{
    const TResolutionReport report = ResolutionReportOf(graph);
    if (report.Missing.empty() && report.InSeveralFolders.empty())
        return "every unit found, none in more than one search folder\n";
    return EntriesText(ReportEntries(graph, report));
}
