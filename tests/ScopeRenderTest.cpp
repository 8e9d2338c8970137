/*
 * Sends small graphs through ScopeDot and RenderDot and checks the bytes that come back as SVG and
 * PNG, then checks that bad input throws TQmError. Both tests are skipped when CanRenderDot says
 * no.
 */
#include "analysis/ScopeDot.h"
#include "analysis/ScopeRender.h"
#include "core/Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Fontconfig, which Graphviz's text layout loads, keeps its caches to the end of the process;
// Graphviz's engine for graphs laid out already ("nop2") keeps a few small blocks for good.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libgvc.so\n"; }

TEST(ScopeRenderTest, AScopeIsDrawnAsValidSvgAndAsPng)
{
    if (!CanRenderDot())
        GTEST_SKIP() << "built without Graphviz";
    TScopeGraph g;
    g.Title = "neighbourhood of <A & \"B\">";
    g.Nodes = {
        {"A & <x>", TScopeNodeKind::nkInterface, false, TScopeMark::smFocus, 0, {}},
        {"Caf\xE9", TScopeNodeKind::nkImplementation, true, TScopeMark::smNone, 1, {}},
    };
    g.Arrows = {{0, 1, false, 2, TScopeMark::smCandidate}};
    const std::string svg = RenderDot(ScopeDot(g), "svg");
    // Stops here if there is no SVG at all, since the label checks below would only repeat that
    // failure.
    ASSERT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("A &amp; &lt;x&gt;"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Caf\xC3\xA9"), std::string::npos) << svg;
    if (HasProgram("xmllint")) {
        TTempDir dir;
        EXPECT_EQ(XmlLintErrors(dir.Write("scope.svg", svg)), "");
    }
    const std::string png = RenderDot(ScopeDot(g), "png");
    // These eight bytes are the full PNG signature; its line-end bytes would show any newline
    // translation on the way.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(ScopeRenderTest, WhatCannotBeDrawnIsAnError)
{
    if (!CanRenderDot())
        GTEST_SKIP() << "built without Graphviz";
    // Each pair has one thing wrong: the first is a valid graph with a refused format, the second
    // a valid format with text that does not parse.
    for (auto [dot, format] : {std::pair{"digraph { a -> b }", "gif"}, std::pair{"this is { no graph", "svg"}}) {
        SCOPED_TRACE(dot);
        EXPECT_THROW(RenderDot(dot, format), TQmError);
    }
}
