#include "analysis/ResolutionReport.h"

TResolutionReport ResolutionReportOf(const TUnitGraph& graph)
{
    TResolutionReport report;
    for (std::uint32_t v = 0; v < graph.Vertices.size(); ++v) {
        const TUnitVertex& unit = graph.Vertices[v];
        if (unit.State == TFileState::fsNotFound) {
            auto in = graph.InEdges(v);
            report.Missing.push_back({v, {in.begin(), in.end()}});
        }
        if (unit.SearchFolders.size() > 1)
            report.InSeveralFolders.push_back(v);
    }
    return report;
}
