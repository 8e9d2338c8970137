#pragma once
#include <string>
#include <string_view>

/// True when this build draws pictures with Graphviz's library.
bool CanRenderDot();

/// A Graphviz digraph laid out by dot and drawn in `format` ("svg" or "png"): the bytes of the
/// picture. Throws TQmError when the text is no graph, the layout fails, or the build has no
/// Graphviz.
std::string RenderDot(const std::string& dot, std::string_view format);
