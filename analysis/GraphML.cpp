/*
 * Writes the unit graph as GraphML text, built up in one buffer and handed to a sink in pieces.
 * The document goes out in a fixed order: the header with the key declarations, the nodes, then
 * the edges. A node's id is its index in the vertex list, and the edges name their ends by the
 * same index. The string version runs the same writer with a sink that appends, so the two outputs
 * cannot differ.
 */
#include "analysis/GraphML.h"

#include "core/TextCodec.h"

#include <limits>

namespace {

// Works on decoded code points rather than bytes, so a character of several bytes is tested and
// replaced as one. "A<B" comes out as "A&lt;B".
void AppendXmlText(std::string& out, const std::string& bytes)
{
    for (char32_t c : ToCodePoints(bytes)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // References, so that a reader's line-end and blank normalisation keeps them.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // XML 1.0 has no way to write the other control characters, U+FFFE or U+FFFF.
            AppendUtf8(out, IsXmlChar(c) ? c : U'\uFFFD');
        }
    }
}

// Only the value is escaped. The key goes out as it stands, so it must be plain text and one of
// the ids the header declares.
void AppendData(std::string& out, const char* key, const std::string& value)
{
    out += "<data key=\"";
    out += key;
    out += "\">";
    AppendXmlText(out, value);
    out += "</data>";
}

} // namespace

std::string UnitGraphML(const TUnitGraph& graph)
{
    std::string all;
    WriteUnitGraphML(graph, [&](std::string_view piece) { all += piece; });
    return all;
}

void WriteUnitGraphML(const TUnitGraph& graph, const std::function<void(std::string_view)>& sink)
{
    // 65536 bytes. The size is tested after a whole node or edge, so a piece can run past this by
    // part of one element but does not split one.
    constexpr std::size_t kPiece = 1 << 16;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"\n"
        "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        "    xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
        "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
        "  <key id=\"name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
        "  <key id=\"kind\" for=\"node\" attr.name=\"kind\" attr.type=\"string\"/>\n"
        "  <key id=\"found\" for=\"node\" attr.name=\"found\" attr.type=\"boolean\"/>\n"
        "  <key id=\"folder\" for=\"node\" attr.name=\"folder\" attr.type=\"string\"/>\n"
        "  <key id=\"section\" for=\"edge\" attr.name=\"section\" attr.type=\"string\"/>\n"
        "  <graph id=\"units\" edgedefault=\"directed\">\n";
    const std::size_t n = graph.Vertices.size();
    for (std::size_t v = 0; v < n; ++v) {
        const TUnitVertex& unit = graph.Vertices[v];
        out += "    <node id=\"n" + std::to_string(v) + "\">";
        AppendData(out, "name", unit.Name);
        AppendData(out, "kind", VertexKindText(unit.Kind));
        AppendData(out, "found", unit.State == TFileState::fsFound ? "true" : "false");
        AppendData(out, "folder", unit.Folder);
        out += "</node>\n";
        if (out.size() >= kPiece) {
            // The sink gets a view of the buffer that is cleared next, so it must use or copy the
            // text before it returns.
            sink(out);
            out.clear();
        }
    }
    // A file read twice (its name written in two letter cases) makes each of its uses twice;
    // one edge per (file, unit, section) is written. Each (unit, section) slot holds the file
    // that wrote it last, and a file's edges are written together.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    // Four slots per unit, one per section: a use of unit 5 in section 1 has slot 5 * 4 + 1 = 21.
    // This holds only while the section values stay within 0 to 3.
    std::vector<std::uint32_t> stamp(n * 4, kNone);
    std::size_t id = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t i : graph.OutEdges(v)) {
            const TUseEdge& e = graph.Edges[i];
            std::uint32_t& mark = stamp[std::size_t(e.To) * 4 + static_cast<std::size_t>(e.Section)];
            // If file 2 names unit 5 twice in one section, the first use sets the slot to 2 and
            // the second finds 2 and is skipped. File 3 then finds 2, not 3, and writes its own
            // edge.
            if (mark == v)
                continue;
            mark = v;
            out += "    <edge id=\"e" + std::to_string(id++) + "\" source=\"n" + std::to_string(v) + "\" target=\"n" +
                   std::to_string(e.To) + "\">";
            AppendData(out, "section", SectionText(e.Section));
            out += "</edge>\n";
            if (out.size() >= kPiece) {
                sink(out);
                out.clear();
            }
        }
    }
    out += "  </graph>\n</graphml>\n";
    // Runs even for an empty graph, so the sink gets a complete document in at least one call.
    sink(out);
}
