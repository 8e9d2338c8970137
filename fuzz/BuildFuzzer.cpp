// A whole build: the input is a project file, unit files and the settings files, written to a
// scratch folder and built with AutoScan; the tree is then written in every format and run
// through every analysis.
//
// Input layout: the project's text, then any number of parts, each a line "==== NAME" (NAME
// relative to the project's folder, backslashes allowed: "lib\Logger.pas", "sysunits.dat",
// "path.dat") followed by the file's bytes.
#include "FuzzSupport.h"

#include "analysis/AnalysisText.h"
#include "analysis/Cycles.h"
#include "analysis/GraphML.h"
#include "analysis/ResolutionReport.h"
#include "analysis/UnitGraph.h"
#include "core/Errors.h"
#include "core/FileLocator.h"
#include "core/Strings.h"
#include "lists/SettingsLists.h"
#include "overview/OverviewFile.h"
#include "overview/TreeExport.h"
#include "scanner/Scanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// Inputs beyond this size are passed over: a few kilobytes already make trees of hundreds of
/// thousands of nodes (every spelling of a name is expanded again).
constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kMaxFiles = 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    KeepInsideScratch(input);

    const TScratchDir& dir = TScratchDir::Get();
    dir.Clean();
    std::vector<TFuzzPart> parts = SplitFuzzParts(input, kMaxFiles + 1);
    parts.front().name = "Project.dpr";
    for (TFuzzPart& part : parts) {
        part.name = WithSlashes(Trim(part.name));
        if (!part.name.empty() && part.name.size() < 100)
            dir.Write(part.name, std::string(part.bytes));
    }

    const TInDirectory inScratch(dir.Path());
    TScanner scanner;
    scanner.OnStatus = [](const std::string&) {};
    StartSession(scanner, [](const std::string&) {});
    // Both ways of treating system units, chosen by the input.
    scanner.HideSystemUnits = size % 3 != 0;
    // Both ways of reading a file, chosen by the input too.
    scanner.PascalSyntax = size % 2 != 0;
    try {
        scanner.BuildProject((dir.Path() / "Project.dpr").string());
    } catch (const TQmError&) {
        // A unit file that vanished between lookup and read; the partial tree is still written.
    }
    // A rebuild of the same files gives the same tree, whatever the first build left behind.
    {
        const std::string first = OverviewBytes(scanner.Tree);
        try {
            scanner.Rebuild();
        } catch (const TQmError&) {
        }
        FUZZ_CHECK(OverviewBytes(scanner.Tree) == first, "a rebuild gives the same tree");
    }
    const TUnitTree& tree = scanner.Tree;
    // QUILLMONT_FUZZ_SHOW=1 prints each tree built, to look at what an input does.
    static const bool show = std::getenv("QUILLMONT_FUZZ_SHOW") != nullptr;
    if (show)
        std::fprintf(stderr, "%s", OverviewBytes(tree).c_str());

    // The overview file reads back as the same tree.
    {
        TUnitTree loaded;
        try {
            ReadOverviewText(loaded, OverviewBytes(tree));
        } catch (const TQmError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            FUZZ_CHECK(false, "an overview we wrote is read without error");
        }
        FUZZ_CHECK(TreeLevelsText(loaded) == TreeLevelsText(tree), "an overview we wrote reads back as the same tree");
    }
    FUZZ_CHECK(IsUtf8(TreeJson(tree)), "the JSON export is UTF-8");
    FUZZ_CHECK(IsUtf8(TreeDot(tree)), "the DOT export is UTF-8");

    const TUnitGraph graph = TUnitGraph::FromScanner(scanner);
    FUZZ_CHECK(IsXmlText(UnitGraphML(graph)), "the GraphML export holds only characters XML allows");
    const std::vector<TCycle> cycles = FindCycles(graph);
    for (const TCycle& cycle : cycles) {
        FUZZ_CHECK(!cycle.Edges.empty(), "a cycle has uses");
        for (std::size_t i = 0; i < cycle.Edges.size(); ++i) {
            const TUseEdge& edge = graph.Edges.at(cycle.Edges[i]);
            const TUseEdge& next = graph.Edges.at(cycle.Edges[(i + 1) % cycle.Edges.size()]);
            FUZZ_CHECK(edge.To == next.From, "each use of a cycle leads to the file of the next");
        }
    }
    CyclesText(graph, cycles);
    ReportText(graph);
    EntriesText(ReportEntries(graph, ResolutionReportOf(graph)));

    // Used-by and why for a few units: the first and the last, and each unit the project
    // names directly (by its name as the user would type it).
    std::vector<std::uint32_t> asked;
    if (!graph.Vertices.empty()) {
        asked.push_back(0);
        asked.push_back(static_cast<std::uint32_t>(graph.Vertices.size() - 1));
    }
    if (scanner.RootNode)
        for (const TTreeNode* child : scanner.RootNode->Children())
            if (long v = graph.Find(child->Text()); v >= 0 && asked.size() < 8)
                asked.push_back(static_cast<std::uint32_t>(v));
    for (std::uint32_t unit : asked) {
        const std::vector<std::uint32_t> users = UsedBy(graph, unit);
        for (std::uint32_t e : users)
            FUZZ_CHECK(graph.Edges.at(e).To == unit, "a use of the unit names the unit");
        UsedByText(graph, unit);
        const std::vector<std::uint32_t> chain = WhyLinked(graph, unit);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
            FUZZ_CHECK(graph.Edges.at(chain[i]).To == graph.Edges.at(chain[i + 1]).From, "a chain is connected");
        if (!chain.empty())
            FUZZ_CHECK(graph.Edges.at(chain.back()).To == unit, "a chain ends at the unit");
        ChainText(graph, chain, unit);
        // A name still ending in "*" loses it as a pending mark when typed; its node text finds it.
        const std::string& name = graph.Vertices[unit].Name;
        if (!name.empty() && name.back() != '*')
            FUZZ_CHECK(graph.Find(name) >= 0, "a unit is found by its name");
        FUZZ_CHECK(graph.Find(graph.Vertices[unit].Node->Text()) >= 0, "a unit is found by its node's text");
    }
    return 0;
}
