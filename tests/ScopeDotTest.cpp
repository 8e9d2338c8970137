/*
 * Pins the exact DOT text that ScopeDot writes for a small hand-built graph, then changes that
 * graph and looks for single lines in a second output. The first comparison covers the whole
 * string, so a change in attribute order, spacing or colour breaks it.
 */
#include "analysis/ScopeDot.h"

#include <gtest/gtest.h>

TEST(ScopeDotTest, NodesArrowsAndMarksAreDrawnAndTextsEscaped)
{
    TScopeGraph g;
    g.Title = "cycle of <A>";
    g.LeftOut = 2;
    // Bytes that are already UTF-8 stay as they are, while the lone byte E9 comes out as C3 A9 and
    // the newline as a space. The third literal is split before "e" because a hex escape would
    // otherwise take that letter as another digit.
    g.Nodes = {
        {"A \"q\" <b> & c\\d", TScopeNodeKind::nkInterface, false, TScopeMark::smFocus, 0, {}},
        {"Caf\xE9\nx", TScopeNodeKind::nkImplementation, true, TScopeMark::smNone, 1, {}},
        {"Gr\xC3\xBC\xC3\x9F" "e", TScopeNodeKind::nkPackage, false, TScopeMark::smCycle, -1, {}},
        {"P.dpr", TScopeNodeKind::nkProject, false, TScopeMark::smNone, 2, {}},
    };
    g.Arrows = {
        {0, 1, false, 1, TScopeMark::smNone},
        {1, 2, true, 3, TScopeMark::smCandidate},
        {2, 0, true, 1, TScopeMark::smCycle},
        {3, 0, true, 1, TScopeMark::smNone},
        {1, 3, true, 1, TScopeMark::smNone},
    };
    EXPECT_EQ(ScopeDot(g),
              "digraph scope {\n"
              "  label=\"cycle of &lt;A&gt; (2 more left out)\";\n"
              "  labelloc=t; fontname=\"Helvetica\"; outputorder=edgesfirst;\n"
              "  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\", fontsize=10];\n"
              "  edge [fontname=\"Helvetica\", fontsize=9];\n"
              "  n0 [label=\"A \\\"q\\\" &lt;b&gt; &amp; c\\\\d\", fillcolor=\"#d5f5e3\", penwidth=3];\n"
              "  n1 [label=\"Caf\xC3\xA9 x\", fillcolor=\"#d9d9d9\", fontcolor=\"#7f7f7f\", color=\"#9f9f9f\"];\n"
              "  n2 [label=\"Gr\xC3\xBC\xC3\x9F" "e\", fillcolor=\"#e8daef\", color=\"#c0392b\", penwidth=2];\n"
              "  n3 [label=\"P.dpr\", fillcolor=\"#f9e79f\", shape=folder];\n"
              "  n0 -> n1 [style=dashed];\n"
              "  n1 -> n2 [label=\"3\", color=\"#c0392b\", penwidth=3];\n"
              "  n2 -> n0 [color=\"#c0392b\"];\n"
              "  n3 -> n0;\n"
              "  n1 -> n3 [color=\"#a6acaf\"];\n"
              "}\n");

    // Folders label every arrow with its count; a control character cannot stand in a label.
    g.CountLabels = true;
    g.LeftOut = 0;
    g.Nodes.resize(2);
    g.Nodes[1].Label = "a\x01z";
    // Only 0 -> 1 may stay: the other arrows name node 2 or 3, which the resize above removed.
    g.Arrows.resize(1);
    const std::string dot = ScopeDot(g);
    EXPECT_NE(dot.find("  label=\"cycle of &lt;A&gt;\";\n"), std::string::npos) << dot;
    EXPECT_NE(dot.find("  n0 -> n1 [style=dashed, label=\"1\"];\n"), std::string::npos) << dot;
    EXPECT_NE(dot.find("[label=\"a\xEF\xBF\xBDz\""), std::string::npos) << dot;
}
