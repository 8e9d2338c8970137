#pragma once
#include "analysis/GraphScopes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// A point of a drawing, in points (1/72 inch), the origin at the top left, y growing down.
struct TLayoutPoint {
    double X = 0, Y = 0;
};

struct TLaidNode {
    TLayoutPoint Centre;
    double Width = 0, Height = 0;
    /// The row the node stands in, 0 at the top.
    std::uint32_t Row = 0;
};

struct TLaidArrow {
    /// A cubic Bezier curve: the start, two control points and the end, where the head begins.
    TLayoutPoint Curve[4];
    /// The tip of the head, on the border of the node used.
    TLayoutPoint Tip;
    /// Where the arrow's count is written.
    TLayoutPoint LabelAt;
};

/// Where each node and arrow of a scope is drawn.
struct TScopeLayout {
    double Width = 0, Height = 0;
    std::vector<TLaidNode> Nodes;
    std::vector<TLaidArrow> Arrows;
};

/// `value` with two decimals and a point, whatever the locale (DOT reads no other).
std::string Number(double value);

/// At most this many nodes stand side by side in a row, their boxes at most this wide in all
/// (in points); a level holding more wraps.
constexpr std::size_t kLayoutRowWidth = 10;
constexpr double kLayoutRowPoints = 1100;

/// The row of each node: levels by the longest chain of uses above it (a unit below every unit
/// using it; the units of one cycle share a level), each level wrapped into rows of at most
/// `rowWidth` nodes and kLayoutRowPoints of boxes, in the scope's order (nearest first). Loops and long paths are walked
/// without recursion.
std::vector<std::uint32_t> ScopeRows(const TScopeGraph& graph, std::size_t rowWidth = kLayoutRowWidth);

/// Box size of a node: wide enough for its label in a 10-point sans-serif face.
void NodeBoxSize(const TScopeNode& node, double& width, double& height);

/// Lays the scope out in rows (ScopeRows): Graphviz's dot orders the nodes of each row to keep
/// the arrows between neighbouring rows short and uncrossed (without Graphviz's library they
/// keep the scope's order); arrows are curves from the border of the user to the border of the
/// unit used, arched above the row when both stand in one, a loop beside a node using itself.
/// Only the arrows joining neighbouring rows steer dot, so the time grows with the nodes,
/// not with the uses among them. Throws TQmError when Graphviz fails.
TScopeLayout LayoutScope(const TScopeGraph& graph);
