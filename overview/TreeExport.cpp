/*
 * Exports a unit tree as JSON or as a Graphviz digraph, each built as one string. TreeJson keeps
 * the tree's shape and writes every node in walk order, closing brackets as the level falls.
 * TreeDot merges nodes with the same UnitKey into one graph node, gathers units and edges during
 * the walk and prints them afterwards, because a later node can still change a box or a dashed
 * line. Both rely on a parent being visited before its children.
 */
#include "overview/TreeExport.h"

#include "core/Strings.h"
#include "core/TextCodec.h"

#include <unordered_map>
#include <vector>

namespace {

void AppendJsonString(std::string& out, const std::string& bytes)
{
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char32_t c : ToCodePoints(bytes)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                AppendUtf8(out, c);
            }
        }
    }
    out += '"';
}

} // namespace

// Graphviz writes labels into SVG and other XML as they are and reads "&name;" in them as an
// entity: a label holds only what XML can hold, with its ampersands written as entities.
void AppendDotString(std::string& out, const std::string& bytes, bool angles)
{
    out += '"';
    for (char32_t c : ToCodePoints(bytes)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '&': out += "&amp;"; break;
        case '<': if (angles) out += "&lt;"; else out += '<'; break;
        case '>': if (angles) out += "&gt;"; else out += '>'; break;
        // Each character is replaced on its own, so a CR LF becomes two blanks.
        case '\n':
        case '\r': out += ' '; break;
        default: AppendUtf8(out, IsXmlChar(c) ? c : U'\uFFFD');
        }
    }
    out += '"';
}


std::string UnitKey(const std::string& text)
{
    std::string_view name = text;
    // Removes a single mark, and only as the very last character, before trimming: "Unit1.pas*"
    // gives "UNIT1.PAS", but a blank after the mark would keep it in the key.
    if (!name.empty() && name.back() == '*')
        name.remove_suffix(1);
    return UpperCase(Trim(name));
}

std::string TreeJson(const TUnitTree& tree, const std::function<std::string(const TTreeNode*)>& fileOf)
{
    std::string out = "{\"tree\": [";
    // Level of the last node written, whose children list is still open. Starting at -1 makes the
    // first node look like a first child, so it gets neither closing brackets nor a comma.
    long previous = -1;
    tree.Walk([&](const TTreeNode* node, std::size_t level) {
        long l = static_cast<long>(level);
        if (l <= previous) {
            // Closes the last node and its ancestors down to the new node's level. Going from
            // level 2 to level 0 closes three nodes, then the comma separates the siblings. A
            // first child skips this, since its parent's list must stay open.
            for (long i = previous; i >= l; --i)
                out += "]}";
            out += ", ";
        }
        out += "{\"text\": ";
        AppendJsonString(out, node->Text());
        out += ", \"icon\": " + std::to_string(node->Icon);
        if (fileOf) {
            if (std::string file = fileOf(node); !file.empty()) {
                out += ", \"file\": ";
                AppendJsonString(out, file);
            }
        }
        out += ", \"children\": [";
        previous = l;
    });
    // Closes the chain still open after the walk; for an empty tree the loop does not run and the
    // list stays empty.
    for (long i = previous; i >= 0; --i)
        out += "]}";
    out += "]}\n";
    return out;
}

std::string TreeDot(const TUnitTree& tree)
{
    struct Unit {
        std::string label;
        bool form = false;
    };
    std::vector<Unit> units;
    std::unordered_map<std::string, std::size_t> idOfKey;
    // Indexed by Serial, so each node's serial must be below Count.
    std::vector<std::size_t> idOfNode(tree.Count());
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    std::unordered_map<std::uint64_t, std::size_t> edgeIndex; // (from, to) -> position in edges
    std::vector<bool> dashed;

    tree.Walk([&](const TTreeNode* node, std::size_t) {
        // Top-level nodes get a prefixed key, which keeps a project apart from a unit of the same
        // name. Their text is used as it stands, so letter case and a trailing mark count there.
        std::string key = node->Parent() ? UnitKey(node->Text()) : "\x01project:" + node->Text();
        // The next free index is offered as the id; if the key is known, emplace keeps the old id,
        // and the label stays as the first node spelled it.
        auto [it, added] = idOfKey.emplace(key, units.size());
        if (added) {
            std::string label = node->Text();
            if (node->Parent() && !label.empty() && label.back() == '*')
                label.pop_back();
            units.push_back({Trim(label), false});
        }
        std::size_t id = it->second;
        idOfNode[node->Serial()] = id;
        if (node->Icon == niForm)
            units[id].form = true;
        if (const TTreeNode* parent = node->Parent()) {
            std::size_t from = idOfNode[parent->Serial()];
            bool implementation = node->Icon == niImplementationUnit;
            // Packs both ids into one key, `from` in the high half: 3 -> 5 becomes 3 * 2^32 + 5.
            // Ids must stay below 2^32, or different edges would share a key.
            std::uint64_t pair = (static_cast<std::uint64_t>(from) << 32) | id;
            auto [e, newEdge] = edgeIndex.emplace(pair, edges.size());
            if (newEdge) {
                edges.emplace_back(from, id);
                // Kept parallel to `edges`: both grow together, so one index serves both.
                dashed.push_back(implementation);
            } else if (!implementation) {
                dashed[e->second] = false; // an interface use anywhere makes the edge solid
            }
        }
    });

    std::string out = "digraph units {\n  rankdir=LR;\n  node [shape=ellipse, fontname=\"Helvetica\"];\n";
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Nodes are named by index (n0, n1), so unit names appear only in labels and need not be
        // valid DOT identifiers.
        out += "  n" + std::to_string(i) + " [label=";
        AppendDotString(out, units[i].label);
        if (units[i].form)
            out += ", shape=box";
        out += "];\n";
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        out += "  n" + std::to_string(edges[i].first) + " -> n" + std::to_string(edges[i].second);
        out += dashed[i] ? " [style=dashed];\n" : ";\n";
    }
    out += "}\n";
    return out;
}
