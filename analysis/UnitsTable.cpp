/*
 * Lists the vertices of a unit graph as table rows and writes such rows as CSV. UnitsTable makes
 * one row per vertex, in vertex order, from the graph's edges, the cycle search and, when a
 * scanner is given, its library units. UnitsCsv needs only the rows, so a caller may sort or
 * filter them in between.
 */
#include "analysis/UnitsTable.h"

#include "analysis/GraphScopes.h"
#include "analysis/ResolutionReport.h"
#include "core/TextCodec.h"

#include <algorithm>

namespace {

void AppendField(std::string& out, const std::string& bytes)
{
    const std::string text = ToUtf8(bytes);
    // Only a comma, quote or line break calls for quoting, and quotes inside are doubled: a,"b" is
    // written as "a,""b""".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

std::vector<TUnitRow> UnitsTable(const TUnitGraph& graph, const TScanner* scanner)
{
    const std::vector<bool> inCycle = UnitsInCycles(graph);
    // Without a scanner no unit is known to belong to the library, and the flags stay false.
    std::vector<bool> library(graph.Vertices.size(), false);
    if (scanner)
        for (const auto& unit : ResolutionReportOf(graph, *scanner).Library)
            library[unit.Vertex] = true;
    std::vector<TUnitRow> rows;
    rows.reserve(graph.Vertices.size());
    std::vector<std::uint32_t> users;
    for (std::uint32_t v = 0; v < graph.Vertices.size(); ++v) {
        const TUnitVertex& unit = graph.Vertices[v];
        TUnitRow row;
        row.Name = unit.Name;
        if (unit.Kind == TVertexKind::vkProject)
            row.File = unit.File.empty() ? unit.Key : unit.File;
        else
            row.File = library[v]                            ? std::string("library")
                       : unit.State == TFileState::fsNotFound ? std::string("not found")
                                                              : unit.File;
        row.Folder = unit.Folder;
        row.Kind = ScopeNodeKindText(UnitNodeKind(graph, v));
        for (std::uint32_t i : graph.OutEdges(v))
            ++(graph.Edges[i].Section == TUseSection::usImplementation ? row.ImplementationUses : row.InterfaceUses);
        users.clear();
        for (std::uint32_t i : graph.InEdges(v))
            users.push_back(graph.Edges[i].From);
        std::sort(users.begin(), users.end());
        // Counts files, not uses: users 4, 2, 4 sort to 2, 4, 4 and give 2. Sorting has to come
        // first, because std::unique drops only neighbouring repeats.
        row.UsedBy = static_cast<std::uint32_t>(std::unique(users.begin(), users.end()) - users.begin());
        row.InCycle = inCycle[v];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string UnitsCsv(const std::vector<TUnitRow>& rows)
{
    std::string out = "name,file,folder,kind,interface uses,implementation uses,used by,in a cycle\r\n";
    for (const TUnitRow& r : rows) {
        AppendField(out, r.Name);
        out += ',';
        AppendField(out, r.File);
        out += ',';
        AppendField(out, r.Folder);
        // The kind goes out without AppendField, so its text must hold no comma, quote or line
        // break.
        out += ',' + r.Kind + ',' + std::to_string(r.InterfaceUses) + ',' + std::to_string(r.ImplementationUses) + ',' +
               std::to_string(r.UsedBy) + ',' + (r.InCycle ? "yes" : "no") + "\r\n";
    }
    return out;
}
