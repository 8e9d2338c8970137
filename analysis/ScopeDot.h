#pragma once
#include "analysis/GraphScopes.h"
#include "analysis/ScopeLayout.h"

#include <string>
#include <string_view>

/// The colours of a scope's drawing ("#rrggbb"), the same in the window and in pictures.
namespace ScopeColour {
inline constexpr const char* NotFoundFill = "#d9d9d9";
inline constexpr const char* NotFoundText = "#7f7f7f";
inline constexpr const char* NotFoundBorder = "#9f9f9f";
inline constexpr const char* Cycle = "#c0392b";
inline constexpr const char* Faint = "#a6acaf";
} // namespace ScopeColour

/// The fill of a node of `kind`.
const char* ScopeNodeFill(TScopeNodeKind kind);

/// A scope as a Graphviz digraph: nodes filled by kind (units not found greyed), the focus
/// drawn thick, cycles red; interface uses solid, implementation uses dashed, candidates to
/// move bold; counts as edge labels. Texts are written as UTF-8 (bytes that are not are read as
/// Windows-1252), with quotes and backslashes escaped and "&", "<", ">" as entities, as
/// Graphviz reads them in labels. With a `layout`, every node and arrow carries its place, for
/// Graphviz to draw as laid out (its "nop2" engine); without, dot lays it out top down.
std::string ScopeDot(const TScopeGraph& graph, const TScopeLayout* layout = nullptr);

/// The scope drawn as `format` ("svg" or "png") by Graphviz as `layout` places it (laid out by
/// LayoutScope when none is given). Throws TQmError as RenderDot does.
std::string ScopePicture(const TScopeGraph& graph, std::string_view format, const TScopeLayout* layout = nullptr);
