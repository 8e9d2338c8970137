/*
 * Sorts the units of a graph whose lookup failed or was ambiguous into lists, and writes them as
 * text. The graph alone yields the missing units and those in several folders; the overload with a
 * scanner then splits the library units off from the missing ones. The text is built from that
 * split, so graph and scanner must describe the same tree.
 */
#include "analysis/ResolutionReport.h"

#include "analysis/AnalysisText.h"
#include "scanner/Scanner.h"

TResolutionReport ResolutionReportOf(const TUnitGraph& graph)
{
    TResolutionReport report;
    for (std::uint32_t v = 0; v < graph.Vertices.size(); ++v) {
        const TUnitVertex& unit = graph.Vertices[v];
        if (unit.State == TFileState::fsNotFound) {
            auto in = graph.InEdges(v);
            report.Missing.push_back({v, {in.begin(), in.end()}});
        }
        // Tested apart from the state above, so one unit can enter both lists.
        if (unit.SearchFolders.size() > 1)
            report.InSeveralFolders.push_back(v);
    }
    return report;
}

TResolutionReport ResolutionReportOf(const TUnitGraph& graph, const TScanner& scanner)
{
    TResolutionReport report = ResolutionReportOf(graph);
    // One use resolved to the library is enough; a use without a record or with a negative
    // Resolution does not count.
    auto isLibrary = [&](const TResolutionReport::TMissing& m) {
        for (std::uint32_t e : m.Uses) {
            const TScanner::TNodeRecord* record = scanner.RecordOf(graph.Edges[e].Node);
            if (record && record->Resolution >= 0 && scanner.Resolutions[static_cast<std::size_t>(record->Resolution)].Library)
                return true;
        }
        return false;
    };
    std::vector<TResolutionReport::TMissing> missing;
    // Missing is being walked here, so the units that stay go to a second vector; both results
    // keep the tree's order.
    for (auto& m : report.Missing)
        (isLibrary(m) ? report.Library : missing).push_back(std::move(m));
    report.Missing = std::move(missing);
    return report;
}

std::string ResolutionReportText(const TUnitGraph& graph, const TScanner& scanner)
{
    const TResolutionReport report = ResolutionReportOf(graph, scanner);
    if (report.Library.empty())
        return ReportText(graph);
    std::string out = report.Missing.empty() && report.InSeveralFolders.empty()
                          ? "every unit found outside the library, none in more than one search folder\n"
                          : EntriesText(ReportEntries(graph, report));
    out += "Library units (not searched):\n";
    // A unit with two uses ends in "(2 uses)", with one in "(1 use)".
    for (const auto& unit : report.Library)
        out += "  " + graph.Vertices[unit.Vertex].Name + " (" + std::to_string(unit.Uses.size()) +
               (unit.Uses.size() == 1 ? " use)\n" : " uses)\n");
    return out;
}
