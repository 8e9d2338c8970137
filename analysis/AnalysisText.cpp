#include "analysis/AnalysisText.h"

long UnitOfNode(const TUnitGraph& graph, const TTreeNode* node)
{
    const long v = node ? graph.VertexOf(node) : -1;
    return v < 0 || graph.Vertices[static_cast<std::size_t>(v)].Kind == TVertexKind::vkProject ? -1 : v;
}

std::string NodeText(const TUnitGraph& graph, const TTreeNode* node)
{
    return "node " + std::to_string(graph.NodeIndex(node));
}

std::vector<TResultEntry> UsedByEntries(const TUnitGraph& graph, std::uint32_t unit)
{
    std::vector<TResultEntry> out;
    for (std::uint32_t i : UsedBy(graph, unit)) {
        const TUseEdge& e = graph.Edges[i];
        out.push_back({graph.Vertices[e.From].Name + "\t" + SectionText(e.Section) + "\t" + NodeText(graph, e.Node), e.Node});
    }
    return out;
}

std::vector<TResultEntry> CycleEntries(const TUnitGraph& graph, const std::vector<TCycle>& cycles)
{
    std::vector<TResultEntry> out;
    for (const TCycle& c : cycles) {
        std::string heading = c.InterfaceOnly ? "interface-only cycle: " : "cycle through an implementation use: ";
        heading += ChainText(graph, c.Edges, 0);
        if (c.GroupSize > c.Edges.size())
            heading += " (one of the cycles among " + std::to_string(c.GroupSize) + " units)";
        const TTreeNode* first = c.Edges.empty() ? nullptr : graph.Vertices[graph.Edges[c.Edges[0]].From].Node;
        out.push_back({std::move(heading), first});
        if (!c.InterfaceOnly)
            continue;
        for (std::uint32_t i : c.Edges) {
            const TUseEdge& e = graph.Edges[i];
            out.push_back({"candidate to move: " + graph.Vertices[e.To].Name + " in the interface of " +
                               graph.Vertices[e.From].Name + " (" + NodeText(graph, e.Node) + ")",
                           e.Node, 1});
        }
    }
    return out;
}

namespace {

/// " (read)"; a graph that names files adds the file read, which may be Name.pp for Name.pas.
std::string ReadMark(const TUnitGraph& graph, const TUnitVertex& unit)
{
    if (!graph.ByUnitName || unit.File.empty())
        return " (read)";
    std::size_t cut = unit.File.find_last_of('/');
    return " (read " + unit.File.substr(cut == std::string::npos ? 0 : cut + 1) + ")";
}

} // namespace

std::vector<TResultEntry> ReportEntries(const TUnitGraph& graph, const TResolutionReport& report)
{
    std::vector<TResultEntry> out;
    for (const auto& m : report.Missing) {
        const TUnitVertex& unit = graph.Vertices[m.Vertex];
        out.push_back({"not found: " + unit.Name, unit.Node});
        for (std::uint32_t i : m.Uses) {
            const TUseEdge& e = graph.Edges[i];
            out.push_back({"named by " + graph.Vertices[e.From].Name + " (" + SectionText(e.Section) + ", " +
                               NodeText(graph, e.Node) + ")",
                           e.Node, 1});
        }
    }
    for (std::uint32_t v : report.InSeveralFolders) {
        const TUnitVertex& unit = graph.Vertices[v];
        out.push_back({"in more than one search folder: " + unit.Name, unit.Node});
        // The line rules read the last folder that holds the unit, the Pascal syntax the first.
        const std::size_t read = graph.ByUnitName ? 0 : unit.SearchFolders.size() - 1;
        for (std::size_t k = 0; k < unit.SearchFolders.size(); ++k)
            out.push_back({unit.SearchFolders[k] + (k == read ? ReadMark(graph, unit) : ""), unit.Node, 1});
    }
    return out;
}

std::string EntriesText(const std::vector<TResultEntry>& entries)
{
    std::string out;
    for (const TResultEntry& e : entries)
        out += (e.Level > 0 ? "  " : "") + e.Text + "\n";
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
