/*
 * Turns a scope into DOT text and has Graphviz draw it. Nodes are written first, named n0, n1 and
 * so on by their index, and the arrows refer to them by those names. A layout is matched to the
 * graph by index alone, so it must have been made from the same graph, unchanged since.
 * ScopePicture makes a layout when it is given none, so its drawings are always placed in advance.
 */
#include "analysis/ScopeDot.h"

#include "analysis/ScopeRender.h"
#include "core/TextCodec.h"
#include "overview/TreeExport.h"

const char* ScopeNodeFill(TScopeNodeKind kind)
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

namespace {

// Graphviz's y grows upwards while the layout's grows down, so y is taken from the height: in a
// drawing 100 high, y 12 becomes 88.00.
std::string Point(const TScopeLayout& layout, TLayoutPoint p) { return Number(p.X) + "," + Number(layout.Height - p.Y); }

} // namespace

std::string ScopeDot(const TScopeGraph& graph, const TScopeLayout* layout)
{
    std::string out = "digraph scope {\n  label=";
    std::string title = graph.Title;
    if (graph.LeftOut)
        title += " (" + std::to_string(graph.LeftOut) + " more left out)";
    AppendDotString(out, title, true);
    // With edgesfirst the boxes are painted over the arrows, so a curve crossing a box does not
    // hide its label.
    out += ";\n  labelloc=t; fontname=\"Helvetica\"; outputorder=edgesfirst;\n  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\", fontsize=10];\n"
           "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    if (layout)
        out += "  bb=\"0,0," + Number(layout->Width) + "," + Number(layout->Height) + "\";\n";
    for (std::size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TScopeNode& n = graph.Nodes[i];
        out += "  n" + std::to_string(i) + " [label=";
        AppendDotString(out, n.Label, true);
        if (n.NotFound)
            out += std::string(", fillcolor=\"") + ScopeColour::NotFoundFill + "\", fontcolor=\"" +
                   ScopeColour::NotFoundText + "\", color=\"" + ScopeColour::NotFoundBorder + "\"";
        else
            out += std::string(", fillcolor=\"") + ScopeNodeFill(n.Kind) + "\"";
        if (n.Kind == TScopeNodeKind::nkProject)
            out += ", shape=folder";
        if (layout) {
            // Positions are in points but DOT takes width and height in inches, hence the division
            // by 72: a box 54 points wide gets 0.75.
            const TLaidNode& at = layout->Nodes[i];
            out += ", fixedsize=true, pos=\"" + Point(*layout, at.Centre) + "\", width=" + Number(at.Width / 72) +
                   ", height=" + Number(at.Height / 72);
        }
        if (n.Mark == TScopeMark::smFocus)
            out += ", penwidth=3";
        else if (n.Mark == TScopeMark::smCycle)
            out += std::string(", color=\"") + ScopeColour::Cycle + "\", penwidth=2";
        out += "];\n";
    }
    for (std::size_t k = 0; k < graph.Arrows.size(); ++k) {
        const TScopeArrow& a = graph.Arrows[k];
        out += "  n" + std::to_string(a.From) + " -> n" + std::to_string(a.To);
        std::string attrs;
        // Puts the comma before every attribute but the first, so each one below can be left out
        // freely.
        auto add = [&](const std::string& attr) { attrs += (attrs.empty() ? "" : ", ") + attr; };
        if (!a.Interface)
            add("style=dashed");
        // A count of 1 is written only when the graph asks for labels; larger counts always are.
        if (graph.CountLabels || a.Count > 1) {
            add("label=\"" + std::to_string(a.Count) + "\"");
            if (layout)
                add("lp=\"" + Point(*layout, layout->Arrows[k].LabelAt) + "\"");
        }
        if (layout) {
            const TLaidArrow& at = layout->Arrows[k];
            // The form Graphviz gives a spline with a head at its end: "e," and the tip, then the
            // start, two control points and the end of the curve.
            std::string pos = "e," + Point(*layout, at.Tip);
            for (const TLayoutPoint& p : at.Curve)
                pos += " " + Point(*layout, p);
            add("pos=\"" + pos + "\"");
        }
        // The first match wins, so an arrow marked as cycle or candidate keeps its red even
        // outside the focus; only the others fade.
        if (a.Mark == TScopeMark::smCycle)
            add(std::string("color=\"") + ScopeColour::Cycle + "\"");
        else if (a.Mark == TScopeMark::smCandidate)
            add(std::string("color=\"") + ScopeColour::Cycle + "\", penwidth=3");
        else if (!ArrowInFocus(graph, a))
            add(std::string("color=\"") + ScopeColour::Faint + "\"");
        out += attrs.empty() ? ";\n" : " [" + attrs + "];\n";
    }
    out += "}\n";
    return out;
}

std::string ScopePicture(const TScopeGraph& graph, std::string_view format, const TScopeLayout* layout)
{
    if (layout)
        return RenderDot(ScopeDot(graph, layout), format, "nop2");
    const TScopeLayout own = LayoutScope(graph);
    return RenderDot(ScopeDot(graph, &own), format, "nop2");
}
