#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// True when this build draws pictures with Graphviz's library.
bool CanRenderDot();

/// A Graphviz digraph laid out by `engine` ("dot"; "nop2" for a graph whose nodes and edges carry
/// their positions) and drawn in `format` ("svg" or "png"): the bytes of the picture. Throws
/// TQmError when the text is no graph, the layout fails, or the build has no Graphviz.
std::string RenderDot(const std::string& dot, std::string_view format, const char* engine = "dot");

/// The centres of the nodes n0 .. n(count-1) of a digraph laid out by dot, as x, y pairs in
/// points with y growing down from the top of the drawing. Throws TQmError as RenderDot does,
/// and for a graph missing one of those nodes.
std::vector<double> DotNodeCentres(const std::string& dot, std::size_t count);
