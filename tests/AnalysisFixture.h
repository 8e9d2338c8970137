#pragma once
// Small Delphi projects in a temp folder, built by a scanner, for the analysis tests.
#include "analysis/UnitGraph.h"
#include "scanner/Scanner.h"
#include "ScanFixture.h"

#include <string>
#include <vector>

struct TAnalysisFixture : TScanFixture {
    /// A unit file with an interface and an implementation uses clause (each left out when
    /// empty); `form` adds a form class to its interface.
    void Unit(const std::string& name, const std::string& interfaceUses, const std::string& implementationUses,
              bool form = false) const
    {
        std::string text = "unit " + name + ";\ninterface\n";
        if (!interfaceUses.empty())
            text += "uses " + interfaceUses + ";\n";
        if (form)
            text += "type TForm1 = class(TForm)\n";
        text += "implementation\n";
        if (!implementationUses.empty())
            text += "uses " + implementationUses + ";\n";
        File(name + ".pas", text + "end.\n");
    }
    /// Writes Demo.dpr naming `uses` and returns the graph of its build.
    TUnitGraph Build(const std::string& uses)
    {
        File("Demo.dpr", "program Demo;\nuses\n  " + uses + ";\nbegin\nend.\n");
        scanner.BuildProject("Demo.dpr");
        return TUnitGraph::FromScanner(scanner);
    }
};

/// The edges of `graph` one a line: "A.pas -> B.pas interface @3" (the node's tree index).
inline std::string EdgesText(const TUnitGraph& graph, const std::vector<std::uint32_t>& edges)
{
    std::string out;
    for (std::uint32_t i : edges) {
        const TUseEdge& e = graph.Edges[i];
        out += graph.Vertices[e.From].Name + " -> " + graph.Vertices[e.To].Name + " " + SectionText(e.Section) + " @" +
               std::to_string(graph.NodeIndex(e.Node)) + "\n";
    }
    return out;
}
