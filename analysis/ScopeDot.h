#pragma once
#include "analysis/GraphScopes.h"

#include <string>

/// A scope as a Graphviz digraph: nodes filled by kind (units not found greyed), the focus
/// drawn thick, cycles red; interface uses solid, implementation uses dashed, candidates to
/// move bold; counts as edge labels. Texts are written as UTF-8 (bytes that are not are read as
/// Windows-1252), with quotes and backslashes escaped and "&", "<", ">" as entities, as
/// Graphviz reads them in labels.
std::string ScopeDot(const TScopeGraph& graph);
