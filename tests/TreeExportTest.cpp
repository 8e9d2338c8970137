/*
 * Checks the two text forms of a unit tree: nested JSON from TreeJson and a Graphviz graph from
 * TreeDot. Trees are built by hand with AddChild, exported, and compared with exact text. JSON is
 * also read back through a small string decoder, so that escaping is judged by what a reader gets.
 * Where Graphviz is installed, the graph is rendered too; without it those steps are skipped.
 */
#include "overview/TreeExport.h"
#include "TestSupport.h"

#include "core/TextCodec.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Two units come twice on purpose: "DATA.pas" differs from "Data.pas" only in letter case, and
// "Log.pas*" from "Log.pas" only by its star. The graph must merge each pair, so these seven tree
// nodes become five graph nodes. The last text needs decoding and escaping at once.
TUnitTree Sample()
{
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "/p/Demo.dpr", 1);
    TTreeNode* main = tree.AddChild(root, "Main.pas", 3);
    tree.AddChild(main, "Data.pas", 4);
    tree.AddChild(main, "Log.pas", 5);
    TTreeNode* data = tree.AddChild(root, "DATA.pas", 4);
    tree.AddChild(data, "Log.pas*", 5);
    tree.AddChild(root, "Caf\xe9 \"q\"\\.pas", 4);
    return tree;
}
/// The strings of a JSON document, decoded. Fails the test on a document that is not UTF-8 and
/// on a string JSON does not allow: a raw control character, an unknown escape, a lone surrogate.
std::vector<std::string> JsonStrings(const std::string& json)
{
    std::vector<std::string> strings;
    EXPECT_TRUE(IsValidUtf8(json)) << "not UTF-8";
    // Gives -1 for fewer than four characters or for one that is no hex digit. The digits are
    // checked first because std::stol would accept a sign or blanks in front and stop quietly at a
    // bad character.
    auto hex4 = [&](std::size_t at) -> long {
        if (at + 4 > json.size())
            return -1;
        std::string digits = json.substr(at, 4);
        if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return -1;
        return std::stol(digits, nullptr, 16);
    };
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '"')
            continue;
        std::string value;
        // Starts just past the opening quote and stops on the closing one, which the outer loop
        // then steps over; otherwise it would be taken for the start of another string.
        for (++i;; ++i) {
            if (i >= json.size()) {
                ADD_FAILURE() << "unclosed string";
                return strings;
            }
            unsigned char c = static_cast<unsigned char>(json[i]);
            if (c == '"')
                break;
            if (c < 0x20) {
                ADD_FAILURE() << "raw control character " << int(c) << " at " << i;
                continue;
            }
            if (c != '\\') {
                value += static_cast<char>(c);
                continue;
            }
            char e = i + 1 < json.size() ? json[++i] : '\0';
            // The two strings run in parallel: 'n' is at index 5 of the first, and index 5 of the
            // second is the line feed.
            static const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            if (std::size_t k = simple.find(e); e != '\0' && k != std::string::npos) {
                value += meaning[k];
            } else if (e == 'u') {
                long cp = hex4(i + 1);
                // Moves from the 'u' to the last hex digit; the loop's own step goes past it.
                i += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF && json.compare(i + 1, 2, "\\u") == 0) {
                    long low = hex4(i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                // Catches bad digits (-1) and a surrogate still unpaired after the step above.
                if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    ADD_FAILURE() << "bad \\u escape at " << i;
                } else {
                    AppendUtf8(value, static_cast<char32_t>(cp));
                }
            } else {
                ADD_FAILURE() << "unknown escape at " << i;
            }
        }
        strings.push_back(value);
    }
    return strings;
}
} // namespace

TEST(TreeExportTest, JsonNestsChildrenAndDecodesTexts)
{
    TUnitTree tree;
    EXPECT_EQ(TreeJson(tree), "{\"tree\": []}\n");
    TTreeNode* a = tree.AddChild(nullptr, "A", 1);
    // The inner AddChild returns B, which becomes the parent of C. A null parent, as for A and D,
    // makes a top-level node, and there may be several.
    tree.AddChild(tree.AddChild(a, "B", 4), "C\t\x01", 5);
    tree.AddChild(a, "Caf\xe9", 4);
    tree.AddChild(nullptr, "D", 0);
    EXPECT_EQ(TreeJson(tree),
              "{\"tree\": [{\"text\": \"A\", \"icon\": 1, \"children\": ["
              "{\"text\": \"B\", \"icon\": 4, \"children\": [{\"text\": \"C\\t\\u0001\", \"icon\": 5, \"children\": []}]}, "
              "{\"text\": \"Caf\xc3\xa9\", \"icon\": 4, \"children\": []}]}, "
              "{\"text\": \"D\", \"icon\": 0, \"children\": []}]}\n");
}

TEST(TreeExportTest, DotHasOneNodePerUnitAndOneEdgePerUse)
{
    // Nodes are numbered at their first appearance, depth first, and keep that spelling, so
    // DATA.pas under the root becomes the edge n0 -> n2. Icon 3 gives a box, and icon 5 dashes the
    // edge leading to the unit rather than its node.
    std::string dot = TreeDot(Sample());
    EXPECT_EQ(dot, "digraph units {\n  rankdir=LR;\n  node [shape=ellipse, fontname=\"Helvetica\"];\n"
                   "  n0 [label=\"/p/Demo.dpr\"];\n"
                   "  n1 [label=\"Main.pas\", shape=box];\n"
                   "  n2 [label=\"Data.pas\"];\n"
                   "  n3 [label=\"Log.pas\"];\n"
                   "  n4 [label=\"Caf\xc3\xa9 \\\"q\\\"\\\\.pas\"];\n"
                   "  n0 -> n1;\n  n1 -> n2;\n  n1 -> n3 [style=dashed];\n  n0 -> n2;\n  n2 -> n3 [style=dashed];\n  n0 -> n4;\n}\n");
}

TEST(TreeExportTest, DotRendersWithGraphviz)
{
    if (std::system("command -v dot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dot is not installed";
    TTempDir dir;
    dir.Write("u.dot", TreeDot(Sample()));
    std::string cmd = "dot -Tsvg " + (dir / "u.dot") + " -o " + (dir / "u.svg");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(dir.Read("u.svg").find("<svg"), std::string::npos);
}

TEST(TreeExportTest, AnyTextIsWrittenAsValidJsonAndDot)
{
    // Node texts are bytes: valid UTF-8 is shown as it is, anything else as Windows-1252, as the
    // tree shows it. JSON escapes what it must; a DOT label holds only what the XML that Graphviz
    // writes can hold (U+FFFD in place of the rest) and its ampersands as entities.
    struct Case {
        const char* name;
        // The last two are the escaped forms expected between the quotes of the JSON string and of
        // the DOT label.
        std::string text, json, dot;
    };
    // Literals are split before "B" because a hex escape takes in all hex digits that follow:
    // \x1FB would be one escape. The zero byte needs an explicit length, or the text would end at
    // it.
    const Case cases[] = {
        {"U+FFFF", "A\xEF\xBF\xBF", "A\xEF\xBF\xBF", "A\xEF\xBF\xBD"},
        {"U+FFFE", "A\xEF\xBF\xBE", "A\xEF\xBF\xBE", "A\xEF\xBF\xBD"},
        {"control characters", "A\x01\x0B\x1F" "B", "A\\u0001\\u000b\\u001f" "B", "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "B"},
        {"a zero byte", std::string("A\0B", 3), "A\\u0000B", "A\xEF\xBF\xBD" "B"},
        {"tab and line ends", "A\tB\r\nC", "A\\tB\\r\\nC", "A\tB  C"},
        {"a surrogate in UTF-8 form is Windows-1252", "A\xED\xA0\x80", "A\xC3\xAD\xC2\xA0\xE2\x82\xAC",
         "A\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"cut short is Windows-1252", "Caf\xC3", "Caf\xC3\x83", "Caf\xC3\x83"},
        {"Windows-1252 with its unassigned codes", "Caf\xE9\x81", "Caf\xC3\xA9\xC2\x81", "Caf\xC3\xA9\xC2\x81"},
        {"valid UTF-8 outside the first plane stays", "A\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80"},
        {"quotes and backslashes", "A\"B\\C", "A\\\"B\\\\C", "A\\\"B\\\\C"},
        {"ampersands and an entity", "R&D &lt;", "R&D &lt;", "R&amp;D &amp;lt;"},
    };
    // The root comes first, so case i is node n(i + 1) and texts[i + 1] below. Case texts must
    // stay different units, since the graph merges equal ones and later numbers would shift.
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "Demo.dpr", 1);
    for (const Case& c : cases)
        tree.AddChild(root, c.text, 4);

    std::string json = TreeJson(tree);
    std::vector<std::string> texts;
    std::vector<std::string> strings = JsonStrings(json);
    // Keys and values come in one flat list, so the string after a "text" key is a node's text. A
    // case whose own text is "text" would be mistaken for a key and upset the count.
    for (std::size_t i = 0; i + 1 < strings.size(); ++i)
        if (strings[i] == "text")
            texts.push_back(strings[i + 1]);
    ASSERT_EQ(texts.size(), std::size(cases) + 1);
    std::string dot = TreeDot(tree);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NE(json.find("{\"text\": \"" + cases[i].json + "\", "), std::string::npos) << json;
        EXPECT_EQ(texts[i + 1], ToUtf8(cases[i].text)) << "read back";
        // The closing bracket right after the label also checks that icon 4 adds no shape.
        std::string label = "  n" + std::to_string(i + 1) + " [label=\"" + cases[i].dot + "\"];\n";
        EXPECT_NE(dot.find(label), std::string::npos) << label;
    }

    // Placed after the comparisons, so that they run even where Graphviz is missing.
    if (!HasProgram("dot"))
        GTEST_SKIP() << "dot is not installed";
    TTempDir dir;
    dir.Write("u.dot", dot);
    std::string cmd = "dot -Tsvg '" + (dir / "u.dot") + "' -o '" + (dir / "u.svg") + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    if (HasProgram("xmllint")) {
        EXPECT_EQ(XmlLintErrors(dir / "u.svg"), "");
    }
    // Graphviz turns the label's entities back into R&D &lt; and escapes that again for the SVG.
    // The angle brackets around the text make sure it is the element's whole content.
    EXPECT_NE(dir.Read("u.svg").find(">R&amp;D &amp;lt;<"), std::string::npos) << "the label as written";
}
