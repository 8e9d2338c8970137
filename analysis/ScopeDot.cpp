#include "analysis/ScopeDot.h"

#include "core/TextCodec.h"
#include "overview/TreeExport.h"

namespace {

const char* FillOf(TScopeNodeKind kind)
{
    switch (kind) {
    case TScopeNodeKind::nkProject: return "#f9e79f";
    case TScopeNodeKind::nkForm: return "#aed6f1";
    case TScopeNodeKind::nkInterface: return "#d5f5e3";
    case TScopeNodeKind::nkImplementation: return "#fdebd0";
    case TScopeNodeKind::nkFolder: return "#eaeded";
    case TScopeNodeKind::nkPackage: return "#e8daef";
    }
    return "#ffffff";
}

} // namespace

std::string ScopeDot(const TScopeGraph& graph)
{
    std::string out = "digraph scope {\n  rankdir=LR;\n  label=";
    std::string title = graph.Title;
    if (graph.LeftOut)
        title += " (" + std::to_string(graph.LeftOut) + " more left out)";
    AppendDotString(out, title, true);
    out += ";\n  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\"];\n"
           "  edge [fontname=\"Helvetica\"];\n";
    for (std::size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TScopeNode& n = graph.Nodes[i];
        out += "  n" + std::to_string(i) + " [label=";
        AppendDotString(out, n.Label, true);
        if (n.NotFound)
            out += ", fillcolor=\"#d9d9d9\", fontcolor=\"#7f7f7f\", color=\"#9f9f9f\"";
        else
            out += std::string(", fillcolor=\"") + FillOf(n.Kind) + "\"";
        if (n.Kind == TScopeNodeKind::nkProject)
            out += ", shape=folder";
        if (n.Mark == TScopeMark::smFocus)
            out += ", penwidth=3";
        else if (n.Mark == TScopeMark::smCycle)
            out += ", color=\"#c0392b\", penwidth=2";
        out += "];\n";
    }
    for (const TScopeArrow& a : graph.Arrows) {
        out += "  n" + std::to_string(a.From) + " -> n" + std::to_string(a.To);
        std::string attrs;
        auto add = [&](const std::string& attr) { attrs += (attrs.empty() ? "" : ", ") + attr; };
        if (!a.Interface)
            add("style=dashed");
        if (graph.CountLabels || a.Count > 1)
            add("label=\"" + std::to_string(a.Count) + "\"");
        if (a.Mark == TScopeMark::smCycle)
            add("color=\"#c0392b\"");
        else if (a.Mark == TScopeMark::smCandidate)
            add("color=\"#c0392b\", penwidth=3");
        out += attrs.empty() ? ";\n" : " [" + attrs + "];\n";
    }
    out += "}\n";
    return out;
}
