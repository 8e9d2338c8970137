/*
 * Checks the GraphML and dot text written for a unit graph by reading it back. TXmlReader parses
 * the text strictly into a tree of TElement, and ReadGraph checks the GraphML structure on that
 * tree and flattens it into plain strings, which the tests compare with what they expect. Graphs
 * come either from Pascal files scanned through the fixture or from a tree built by hand. Where
 * Graphviz or xmllint is installed, it serves as a second, independent reader.
 */
#include "analysis/GraphML.h"
#include "overview/TreeExport.h"
#include "AnalysisFixture.h"
#include "TestSupport.h"
#include "core/TextCodec.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>

namespace {

/// An XML element as read back: name, attributes, child elements and text.
struct TElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<TElement> children;
    // Text pieces between child elements are run together here, so their position among the
    // children is lost.
    std::string text;
};

/// A reader for the XML this program writes: a declaration, elements, attributes in double
/// quotes, text, the five predefined entities and character references. Throws on anything
/// malformed, on bytes that are not UTF-8 and on characters XML 1.0 forbids.
class TXmlReader {
public:
    explicit TXmlReader(std::string text) : s_(std::move(text)) {}

    TElement Document()
    {
        // Comes first because the character check below decodes the whole text. Both checks cover
        // raw characters only; a forbidden one written as a reference such as &#1; is caught in
        // Decoded.
        Expect(IsValidUtf8(s_), "not UTF-8");
        for (char32_t c : ToCodePoints(s_)) {
            bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
            Expect(allowed, "a character XML forbids");
        }
        Space();
        // Space leaves i_ at most at the end of the text, where compare sees an empty piece; a
        // position beyond the end would make it throw. The declaration is optional, and its
        // content is skipped unchecked.
        if (s_.compare(i_, 5, "<?xml") == 0) {
            i_ = s_.find("?>", i_);
            Expect(i_ != std::string::npos, "unclosed declaration");
            i_ += 2;
        }
        Space();
        TElement root = Element();
        Space();
        // Only white space may follow the root element, so a second root is refused as well.
        Expect(i_ == s_.size(), "text after the root element");
        return root;
    }

private:
    // The number in the message is the byte offset the reader had reached, which may be the start
    // of the faulty piece rather than the fault itself.
    void Expect(bool ok, const char* what) const
    {
        if (!ok)
            throw std::runtime_error(std::string(what) + " at " + std::to_string(i_));
    }
    void Space()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    std::string Name()
    {
        std::size_t start = i_;
        // strchr would also match a zero byte, as the end of its list, but Document has refused
        // such bytes before any name is read.
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || std::strchr(":._-", s_[i_])))
            ++i_;
        Expect(i_ > start, "name expected");
        return s_.substr(start, i_ - start);
    }
    // Reads from i_ up to end, which must lie within the text, and leaves i_ exactly at end.
    // Callers rely on that: for an attribute it is the closing quote, for element text the next
    // '<'.
    std::string Decoded(std::size_t end)
    {
        std::string out;
        while (i_ < end) {
            char c = s_[i_];
            Expect(c != '<', "'<' in text");
            if (c != '&') {
                out += c;
                ++i_;
                continue;
            }
            std::size_t semi = s_.find(';', i_);
            // The semicolon must come before end, or a bare & would swallow the closing quote or
            // tag and pair up with a semicolon further on.
            Expect(semi != std::string::npos && semi < end, "unclosed entity");
            if (s_.compare(i_, 2, "&#") == 0) {
                bool hex = s_.compare(i_, 3, "&#x") == 0;
                // Cuts out what stands between the prefix and the semicolon. For &#xE9; the
                // semicolon is 5 bytes after the &, so 5 - 3 = 2 digits, E9, are taken, and the
                // character is appended as the bytes C3 A9.
                std::string digits = s_.substr(i_ + (hex ? 3 : 2), semi - i_ - (hex ? 3 : 2));
                // Checked before the conversion because stoul accepts leading spaces and a sign
                // and stops quietly at the first character that is no digit.
                Expect(!digits.empty() && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                                              std::string::npos,
                       "bad character reference");
                unsigned long c = std::stoul(digits, nullptr, hex ? 16 : 10);
                // The same ranges as in Document, with an upper limit added, since a reference can
                // spell a number beyond the last code point.
                Expect(c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF),
                       "a reference to a character XML forbids");
                AppendUtf8(out, static_cast<char32_t>(c));
                i_ = semi + 1;
                continue;
            }
            static const std::map<std::string, char> entities = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            auto it = entities.find(s_.substr(i_ + 1, semi - i_ - 1));
            Expect(it != entities.end(), "unknown entity");
            out += it->second;
            i_ = semi + 1;
        }
        return out;
    }
    // Expects i_ at the '<' of a start tag and leaves it just after the element. The first loop
    // takes attributes until the tag closes; the second alternates text and child elements,
    // calling itself for each child, until the matching end tag.
    TElement Element()
    {
        Expect(s_.compare(i_, 1, "<") == 0, "'<' expected");
        ++i_;
        TElement e;
        e.name = Name();
        for (;;) {
            Space();
            if (s_.compare(i_, 2, "/>") == 0) {
                i_ += 2;
                // An element closed in its start tag has no text, no children and no end tag to
                // look for.
                return e;
            }
            if (s_.compare(i_, 1, ">") == 0) {
                ++i_;
                break;
            }
            std::string attribute = Name();
            Space();
            Expect(s_.compare(i_, 2, "=\"") == 0, "'=\"' expected");
            i_ += 2;
            std::size_t close = s_.find('"', i_);
            Expect(close != std::string::npos, "unclosed attribute");
            // Decoded runs up to the closing quote, and the step after this line passes over it.
            // emplace reports false for a name already present, which XML forbids.
            Expect(e.attributes.emplace(attribute, Decoded(close)).second, "repeated attribute");
            ++i_;
        }
        for (;;) {
            // Every element must be closed, so running out of '<' here is an error even after
            // valid text.
            std::size_t lt = s_.find('<', i_);
            Expect(lt != std::string::npos, "unclosed element");
            e.text += Decoded(lt);
            if (s_.compare(i_, 2, "</") == 0) {
                i_ += 2;
                Expect(Name() == e.name, "mismatched end tag");
                Expect(s_.compare(i_, 1, ">") == 0, "'>' expected");
                ++i_;
                return e;
            }
            e.children.push_back(Element());
        }
    }

    std::string s_;
    // Index of the next unread byte in s_; each method starts here and moves it forward.
    std::size_t i_ = 0;
};

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

/// Checks the GraphML structure (root, key declarations, one graph of nodes and edges whose
/// data use declared keys of their kind) and returns the nodes as "name|kind|found|folder"
/// and the edges as "source name -> target name section".
void ReadGraph(const std::string& xml, std::vector<std::string>& nodes, std::multiset<std::string>& edges)
{
    TElement root = TXmlReader(xml).Document();
    // A failed ASSERT returns from this function only. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that they stop too and don't compare half-filled lists.
    ASSERT_EQ(root.name, "graphml");
    EXPECT_EQ(root.attributes["xmlns"], "http://graphml.graphdrawing.org/xmlns");
    std::map<std::string, TElement> keys;
    // Stays null while keys are read, which is how a key after the graph or a second graph is
    // noticed.
    const TElement* graph = nullptr;
    for (const auto& child : root.children) {
        if (child.name == "key") {
            ASSERT_EQ(graph, nullptr) << "keys come before the graph";
            // at throws when the attribute is absent, so a missing required attribute ends the
            // test with an exception instead of passing as an empty text.
            const std::string& id = child.attributes.at("id");
            EXPECT_TRUE(std::set<std::string>({"node", "edge", "graph", "all"}).count(child.attributes.at("for")));
            EXPECT_TRUE(std::set<std::string>({"boolean", "int", "long", "float", "double", "string"})
                            .count(child.attributes.at("attr.type")));
            EXPECT_FALSE(child.attributes.at("attr.name").empty());
            ASSERT_TRUE(keys.emplace(id, child).second) << "key " << id << " declared twice";
        } else {
            ASSERT_EQ(child.name, "graph");
            ASSERT_EQ(graph, nullptr) << "one graph";
            graph = &child;
        }
    }
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(Blank(root.text));
    EXPECT_EQ(graph->attributes.at("edgedefault"), "directed");

    // Gathers an element's data by key id, so the reads of name, kind, found, folder and section
    // below depend on those being the ids. A value that was not written reads as an empty string.
    // The checks are EXPECTs because ASSERT cannot be used in a function that returns a value.
    auto data = [&](const TElement& e, const std::string& kind) {
        std::map<std::string, std::string> values;
        for (const auto& d : e.children) {
            EXPECT_EQ(d.name, "data");
            const std::string& key = d.attributes.at("key");
            auto k = keys.find(key);
            EXPECT_NE(k, keys.end()) << "undeclared key " << key;
            // The end iterator must not be read, so an undeclared key is reported and passed over.
            if (k == keys.end())
                continue;
            const std::string& usedFor = k->second.attributes.at("for");
            EXPECT_TRUE(usedFor == kind || usedFor == "all") << key;
            if (k->second.attributes.at("attr.type") == "boolean") {
                EXPECT_TRUE(d.text == "true" || d.text == "false") << d.text;
            }
            values[key] = d.text;
        }
        return values;
    };
    // Filled as nodes are read and consulted for each edge, so a node has to stand before the
    // edges that name it.
    std::map<std::string, std::string> nameOf;
    std::set<std::string> edgeIds;
    for (const auto& e : graph->children) {
        if (e.name == "node") {
            auto v = data(e, "node");
            ASSERT_TRUE(nameOf.emplace(e.attributes.at("id"), v["name"]).second) << "node id twice";
            nodes.push_back(v["name"] + "|" + v["kind"] + "|" + v["found"] + "|" + v["folder"]);
        } else {
            ASSERT_EQ(e.name, "edge");
            EXPECT_TRUE(edgeIds.insert(e.attributes.at("id")).second) << "edge id twice";
            auto v = data(e, "edge");
            ASSERT_TRUE(nameOf.count(e.attributes.at("source")) && nameOf.count(e.attributes.at("target")))
                << "an edge between unknown nodes";
            // The caller's set keeps duplicates, so an edge written twice under different ids
            // still shows up as a difference.
            edges.insert(nameOf[e.attributes.at("source")] + " -> " + nameOf[e.attributes.at("target")] + " " +
                         v["section"]);
        }
    }
}

} // namespace

TEST(GraphMLTest, ReadsBackAsOneNodePerUnitAndOneEdgePerUse)
{
    TAnalysisFixture f;
    f.scanner.SearchPaths = {"lib"};
    f.Unit("Main", "Data", "Data, data, Log", true);
    f.Unit("Data", "", "Main");
    f.File("lib/Log.pas", "unit Log;\n");
    // Names the writer has to escape or decode: markup characters and a Windows-1252 byte.
    TUnitGraph g = f.Build("Main in 'Main.pas',\n  Data,\n  Odd in 'R&D <\"1\">.pas',\n  Caf\xe9");
    // Node folders are compared with the resolved path, as the temporary folder may itself be
    // reached through a link.
    std::string base = std::filesystem::canonical(f.dir.Path()).string();

    std::vector<std::string> nodes;
    std::multiset<std::string> edges;
    ASSERT_NO_FATAL_FAILURE(ReadGraph(UnitGraphML(g), nodes, edges));
    // The project was named relative to the current folder; a unit named with its file takes
    // the form icon, and so the form kind, whether its file was found or not.
    EXPECT_EQ(nodes, (std::vector<std::string>{"Demo.dpr|project|true|", "Main.pas|form|true|" + base,
                                               "Data.pas|unit|true|" + base, "Log.pas|unit|true|" + base + "/lib",
                                               "R&D <\"1\">.pas|form|false|", "Caf\xc3\xa9.pas|unit|false|"}));
    // Main names Data in both sections (and twice in its implementation, once in another case):
    // one edge per section.
    EXPECT_EQ(edges, (std::multiset<std::string>{
                         "Demo.dpr -> Main.pas file", "Demo.dpr -> Data.pas interface",
                         "Demo.dpr -> R&D <\"1\">.pas file", "Demo.dpr -> Caf\xc3\xa9.pas interface",
                         "Main.pas -> Data.pas interface", "Main.pas -> Data.pas implementation",
                         "Main.pas -> Log.pas implementation", "Data.pas -> Main.pas implementation"}));
}

TEST(GraphMLTest, AnEmptyTreeIsAnEmptyGraph)
{
    TUnitTree tree;
    std::vector<std::string> nodes;
    std::multiset<std::string> edges;
    ASSERT_NO_FATAL_FAILURE(ReadGraph(UnitGraphML(TUnitGraph::FromTree(tree)), nodes, edges));
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(edges.empty());
}

TEST(GraphMLTest, TheDotOfACycleRendersWithGraphviz)
{
    // Asks the shell whether dot can be found. Without it the test counts as skipped, not as
    // passed or failed.
    if (std::system("command -v dot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dot is not installed";
    TAnalysisFixture f;
    f.Unit("A", "B", "");
    f.Unit("B", "", "A");
    // Called for the tree it leaves in the scanner, from which the dot text is made; the returned
    // graph is not needed.
    f.Build("A in 'A.pas', B");
    f.dir.Write("u.dot", TreeDot(f.scanner.Tree));
    std::string cmd = "dot -Tsvg '" + (f.dir / "u.dot") + "' -o '" + (f.dir / "u.svg") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string svg = f.dir.Read("u.svg");
    // The angle brackets around each name make it match only as the whole text of an SVG element,
    // that is as a drawn label.
    for (const char* name : {">Demo.dpr<", ">A.pas<", ">B.pas<"})
        EXPECT_NE(svg.find(name), std::string::npos) << name;
}

TEST(GraphMLTest, AnyNameIsWrittenAsCharactersXmlAllows)
{
    // Node texts are bytes: valid UTF-8 is shown as it is, anything else as Windows-1252, as
    // the tree shows it. What XML cannot hold becomes U+FFFD.
    struct Case {
        const char* name;
        // Strings that carry their length, since one case holds a zero byte that would end a plain
        // C string.
        std::string text, shown;
    };
    // The split literals keep a following B out of the hex escape before it. In the surrogate case
    // none of the three bytes ED A0 80 counts as UTF-8, so each is converted alone: ED to C3 AD,
    // A0 to C2 A0 and 80, the euro sign, to E2 82 AC. The unassigned codes 81 and 9D become the
    // code points of the same number.
    const Case cases[] = {
        {"U+FFFF", "A\xEF\xBF\xBF", "A\xEF\xBF\xBD"},
        {"U+FFFE", "A\xEF\xBF\xBE", "A\xEF\xBF\xBD"},
        {"control characters", "A\x01\x0B\x1F" "B", "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "B"},
        {"a zero byte", std::string("A\0B", 3), "A\xEF\xBF\xBD" "B"},
        {"tab and line ends survive as references", "A\tB\r\nC", "A\tB\r\nC"},
        {"a surrogate in UTF-8 form is Windows-1252", "A\xED\xA0\x80", "A\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"an overlong form is Windows-1252", "A\xC0\xAF", "A\xC3\x80\xC2\xAF"},
        {"beyond U+10FFFF is Windows-1252", "A\xF4\x90\x80\x80", "A\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"cut short is Windows-1252", "Caf\xC3", "Caf\xC3\x83"},
        {"Windows-1252 with its unassigned codes", "Caf\xE9 \x81\x9D", "Caf\xC3\xA9 \xC2\x81\xC2\x9D"},
        {"valid UTF-8 outside the first plane stays", "A\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80"},
        {"DEL stays", "A\x7F", "A\x7F"},
        {"markup", "R&D <\"1\">'", "R&D <\"1\">'"},
    };
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "Demo.dpr", 1);
    // The star at the end of each text is expected to be gone from the name read back, with the
    // unit reported as not found.
    for (const Case& c : cases)
        tree.AddChild(root, c.text + ".pas*", 4);
    std::string xml = UnitGraphML(TUnitGraph::FromTree(tree));

    std::vector<std::string> nodes;
    std::multiset<std::string> edges;
    ASSERT_NO_FATAL_FAILURE(ReadGraph(xml, nodes, edges));
    // Stops before the loop reads past the end. The extra node is Demo.dpr at index 0, hence the i
    // + 1 below.
    ASSERT_EQ(nodes.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(nodes[i + 1], cases[i].shown + ".pas|unit|false|");
    }
    // TXmlReader knows only part of XML, so a full parser checks the same text where one is
    // installed.
    if (HasProgram("xmllint")) {
        TTempDir dir;
        EXPECT_EQ(XmlLintErrors(dir.Write("units.graphml", xml)), "");
    }
}
