#include "analysis/ScopeLayout.h"

#include "analysis/Cycles.h"
#include "analysis/ScopeRender.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr double kRowGap = 64;     // between the boxes of two rows
constexpr double kNodeGap = 18;    // between two boxes of a row
constexpr double kMargin = 12;     // around the drawing
constexpr double kHeadLength = 9;  // of an arrow's head
constexpr double kBoxHeight = 26;

/// UTF-8 code points of a label whose bytes may be Windows-1252: one a byte that starts none.
std::size_t Letters(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TLayoutPoint At(double x, double y) { return {x, y}; }

/// The point at `t` of a cubic Bezier curve.
TLayoutPoint OnCurve(const TLayoutPoint (&c)[4], double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c[0].X + b * c[1].X + d * c[2].X + e * c[3].X, a * c[0].Y + b * c[1].Y + d * c[2].Y + e * c[3].Y};
}

/// Ends the curve a head's length before `tip`, along the direction the curve arrives from.
void EndBeforeTip(TLaidArrow& arrow)
{
    const TLayoutPoint from = arrow.Curve[2];
    double dx = arrow.Tip.X - from.X, dy = arrow.Tip.Y - from.Y;
    const double length = std::hypot(dx, dy);
    if (length > 0) {
        dx /= length;
        dy /= length;
    } else {
        dy = 1;
    }
    arrow.Curve[3] = At(arrow.Tip.X - dx * kHeadLength, arrow.Tip.Y - dy * kHeadLength);
}

TLaidArrow Route(const TLaidNode& from, const TLaidNode& to, bool self)
{
    TLaidArrow a;
    const double fx = from.Centre.X, fy = from.Centre.Y, tx = to.Centre.X, ty = to.Centre.Y;
    if (self) {
        // A loop on the right side of the box.
        const double x = fx + from.Width / 2, lift = from.Height / 4;
        a.Curve[0] = At(x, fy - lift);
        a.Curve[1] = At(x + 28, fy - lift - 14);
        a.Curve[2] = At(x + 28, fy + lift + 14);
        a.Tip = At(x, fy + lift);
    } else if (to.Row > from.Row || to.Row < from.Row) {
        // Down from the bottom of the user to the top of the unit used (up for a use back),
        // each direction a little to its own side so that two opposite uses do not overlap.
        const double side = to.Row > from.Row ? 1 : -1;
        const double shift = -side * std::min(6.0, from.Width / 6);
        const double sy = fy + side * from.Height / 2, ey = ty - side * to.Height / 2;
        const double bend = (ey - sy) / 2;
        a.Curve[0] = At(fx + shift, sy);
        a.Curve[1] = At(fx + shift, sy + bend);
        a.Curve[2] = At(tx + shift, ey - bend);
        a.Tip = At(tx + shift, ey);
    } else {
        // Both in one row: an arch above it for a use to the right, below it for a use to the
        // left, higher the farther apart they stand, so that two opposite uses part.
        const double side = tx >= fx ? -1 : 1;
        const double sy = fy + side * from.Height / 2, ey = ty + side * to.Height / 2;
        const double rise = side * (22 + std::abs(tx - fx) * 0.12);
        a.Curve[0] = At(fx, sy);
        a.Curve[1] = At(fx, sy + rise);
        a.Curve[2] = At(tx, ey + rise);
        a.Tip = At(tx, ey);
    }
    EndBeforeTip(a);
    a.LabelAt = OnCurve(a.Curve, 0.5);
    return a;
}

/// The dot text that orders each row: the rows as ranks (a chain of unseen arrows keeps them in
/// order), the arrows between neighbouring rows drawn from the upper to the lower.
std::string RowsDot(const TScopeGraph& graph, const std::vector<std::uint32_t>& row, const TScopeLayout& layout,
                    std::uint32_t rows)
{
    std::string dot = "digraph rows {\n  splines=false; nodesep=0.25; ranksep=0.8;\n"
                      "  node [shape=box, fixedsize=true, label=\"\"];\n";
    std::vector<std::vector<std::uint32_t>> members(rows);
    for (std::uint32_t n = 0; n < graph.Nodes.size(); ++n) {
        members[row[n]].push_back(n);
        dot += "  n" + std::to_string(n) + " [width=" + Number(layout.Nodes[n].Width / 72) +
               ", height=" + Number(layout.Nodes[n].Height / 72) + "];\n";
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
        dot += "  { rank=same;";
        for (std::uint32_t n : members[r])
            dot += " n" + std::to_string(n) + ";";
        dot += " }\n";
        if (r + 1 < rows)
            dot += "  n" + std::to_string(members[r].front()) + " -> n" + std::to_string(members[r + 1].front()) +
                   " [style=invis, weight=0];\n";
    }
    for (const TScopeArrow& a : graph.Arrows) {
        std::uint32_t upper = a.From, lower = a.To;
        if (row[upper] > row[lower])
            std::swap(upper, lower);
        if (row[lower] == row[upper] + 1)
            dot += "  n" + std::to_string(upper) + " -> n" + std::to_string(lower) + ";\n";
    }
    dot += "}\n";
    return dot;
}

} // namespace

std::string Number(double value)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

void NodeBoxSize(const TScopeNode& node, double& width, double& height)
{
    width = std::max(54.0, 6.2 * static_cast<double>(Letters(node.Label)) + 18);
    height = kBoxHeight;
}

std::vector<std::uint32_t> ScopeRows(const TScopeGraph& graph, std::size_t rowWidth)
{
    const std::size_t count = graph.Nodes.size();
    if (count == 0)
        return {};
    rowWidth = std::max<std::size_t>(rowWidth, 1);
    std::vector<std::vector<std::uint32_t>> next(count);
    for (const TScopeArrow& a : graph.Arrows)
        if (a.From != a.To)
            next[a.From].push_back(a.To);
    std::uint32_t groups = 0;
    const std::vector<std::uint32_t> group = StronglyConnectedGroups(
        count, [&](std::uint32_t v) { return next[v].size(); }, [&](std::uint32_t v, std::size_t i) { return next[v][i]; },
        groups);

    // Levels of the groups: the longest chain of uses from a group nothing uses (Kahn's order).
    std::vector<std::vector<std::uint32_t>> below(groups);
    std::vector<std::uint32_t> users(groups, 0), level(groups, 0);
    for (std::uint32_t v = 0; v < count; ++v)
        for (std::uint32_t w : next[v])
            if (group[v] != group[w]) {
                below[group[v]].push_back(group[w]);
                ++users[group[w]];
            }
    std::vector<std::uint32_t> ready;
    for (std::uint32_t g = 0; g < groups; ++g)
        if (users[g] == 0)
            ready.push_back(g);
    for (std::size_t head = 0; head < ready.size(); ++head)
        for (std::uint32_t h : below[ready[head]]) {
            level[h] = std::max(level[h], level[ready[head]] + 1);
            if (--users[h] == 0)
                ready.push_back(h);
        }

    // Each level wrapped into rows, in the scope's order.
    std::uint32_t levels = 0;
    for (std::uint32_t g = 0; g < groups; ++g)
        levels = std::max(levels, level[g] + 1);
    std::vector<std::vector<std::uint32_t>> byLevel(levels);
    for (std::uint32_t v = 0; v < count; ++v)
        byLevel[level[group[v]]].push_back(v);
    std::vector<std::uint32_t> row(count, 0);
    std::uint32_t rowAt = 0;
    for (const auto& members : byLevel) {
        std::size_t inRow = 0;
        double width = 0;
        for (std::uint32_t v : members) {
            double w = 0, h = 0;
            NodeBoxSize(graph.Nodes[v], w, h);
            if (inRow > 0 && (inRow == rowWidth || width + w > kLayoutRowPoints)) {
                ++rowAt;
                inRow = 0;
                width = 0;
            }
            row[v] = rowAt;
            ++inRow;
            width += w;
        }
        if (!members.empty())
            ++rowAt;
    }
    return row;
}

TScopeLayout LayoutScope(const TScopeGraph& graph)
{
    TScopeLayout layout;
    const std::size_t count = graph.Nodes.size();
    if (count == 0) {
        layout.Width = layout.Height = 2 * kMargin;
        return layout;
    }
    const std::vector<std::uint32_t> row = ScopeRows(graph);
    const std::uint32_t rows = *std::max_element(row.begin(), row.end()) + 1;
    layout.Nodes.resize(count);
    for (std::size_t n = 0; n < count; ++n) {
        NodeBoxSize(graph.Nodes[n], layout.Nodes[n].Width, layout.Nodes[n].Height);
        layout.Nodes[n].Row = row[n];
    }

    // Across: dot's places, which keep the arrows between neighbouring rows short and
    // uncrossed; without Graphviz, each row packed in the scope's order and centred.
    std::vector<std::vector<std::uint32_t>> members(rows);
    for (std::uint32_t n = 0; n < count; ++n)
        members[row[n]].push_back(n);
    std::vector<double> left(count);
    if (CanRenderDot()) {
        const std::vector<double> xy = DotNodeCentres(RowsDot(graph, row, layout, rows), count);
        for (std::size_t n = 0; n < count; ++n)
            left[n] = xy[2 * n] - layout.Nodes[n].Width / 2;
    } else {
        std::vector<double> rowWidth(rows, 0);
        double widest = 0;
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t n : members[r])
                rowWidth[r] += layout.Nodes[n].Width + kNodeGap;
            widest = std::max(widest, rowWidth[r]);
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            double x = (widest - rowWidth[r]) / 2;
            for (std::uint32_t n : members[r]) {
                left[n] = x;
                x += layout.Nodes[n].Width + kNodeGap;
            }
        }
    }
    const double shift = kMargin - *std::min_element(left.begin(), left.end());
    double right = 0;
    for (std::size_t n = 0; n < count; ++n) {
        TLaidNode& node = layout.Nodes[n];
        node.Centre = At(left[n] + shift + node.Width / 2, kMargin + row[n] * (kBoxHeight + kRowGap) + kBoxHeight / 2);
        right = std::max(right, node.Centre.X + node.Width / 2);
    }
    layout.Width = right + kMargin;
    layout.Height = kMargin + rows * (kBoxHeight + kRowGap) - kRowGap + kMargin;

    layout.Arrows.reserve(graph.Arrows.size());
    for (const TScopeArrow& a : graph.Arrows)
        layout.Arrows.push_back(Route(layout.Nodes[a.From], layout.Nodes[a.To], a.From == a.To));
    // Arches and loops may reach above the first row or beside the widest.
    double top = 0, bottom = layout.Height;
    right = layout.Width;
    for (const TLaidArrow& a : layout.Arrows)
        for (const TLayoutPoint& p : a.Curve) {
            top = std::min(top, p.Y - kMargin);
            bottom = std::max(bottom, p.Y + kMargin);
            right = std::max(right, p.X + kMargin);
        }
    layout.Height = bottom;
    if (top < 0) {
        for (TLaidNode& n : layout.Nodes)
            n.Centre.Y -= top;
        for (TLaidArrow& a : layout.Arrows) {
            for (TLayoutPoint& p : a.Curve)
                p.Y -= top;
            a.Tip.Y -= top;
            a.LabelAt.Y -= top;
        }
        layout.Height -= top;
    }
    layout.Width = right;
    return layout;
}
