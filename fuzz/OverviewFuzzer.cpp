// The overview reader: any bytes read as an overview file; what was read is written and read
// again, and the two trees must be equal. The loaded tree then goes through the exports and
// the analyses a loaded tree allows.
#include "FuzzSupport.h"

#include "analysis/AnalysisText.h"
#include "analysis/Cycles.h"
#include "analysis/GraphML.h"
#include "analysis/TreeFind.h"
#include "analysis/UnitGraph.h"
#include "core/Errors.h"
#include "core/TextLines.h"
#include "overview/OverviewFile.h"
#include "overview/TreeExport.h"
#include "scanner/UnitTree.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TUnitTree read;
    try {
        ReadOverviewText(read, bytes);
    } catch (const TQmError&) {
        // A level too deep: the nodes before it stay, and they must round-trip as well.
    }

    const std::string written = OverviewBytes(read);
    TUnitTree again;
    try {
        ReadOverviewText(again, written);
    } catch (const TQmError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(false, "an overview we wrote is read without error");
    }
    FUZZ_CHECK(TreeLevelsText(again) == TreeLevelsText(read), "written and read again, the tree is the same");
    FUZZ_CHECK(OverviewBytes(again) == written, "written again, the overview is the same");

    // Saved as a file (written piece by piece) and loaded from it: the same bytes, the same tree.
    const TScratchDir& dir = TScratchDir::Get();
    const std::string file = (dir.Path() / "tree.lst").string();
    TUnitTree loaded;
    try {
        WriteOverviewFile(read, file);
        FUZZ_CHECK(ReadFileBytes(file) == written, "the overview file holds the overview's bytes");
        ReadOverviewFile(loaded, file);
    } catch (const TQmError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(false, "an overview is saved and loaded without error");
    }
    FUZZ_CHECK(TreeLevelsText(loaded) == TreeLevelsText(read), "saved and loaded, the tree is the same");

    FUZZ_CHECK(IsUtf8(TreeJson(read)), "the JSON export is UTF-8");
    FUZZ_CHECK(IsUtf8(TreeDot(read)), "the DOT export is UTF-8");
    // Find: the last node's text finds that node, forward from the top and backward from the end.
    if (!read.Empty()) {
        const TTreeNode* last = PreviousNode(read, nullptr);
        const std::string& needle = last->Text();
        if (!needle.empty()) {
            const TFindCount count = CountMatches(read, needle, last);
            FUZZ_CHECK(count.Matches >= 1 && count.Position == count.Matches, "the last node matches its own text, last");
            const TTreeNode* forward = FindNextNode(read, nullptr, needle, true);
            FUZZ_CHECK(forward && TextContains(forward->Text(), needle), "a match is found going forward");
            FUZZ_CHECK(FindNextNode(read, nullptr, needle, false) == last, "going backward the last node comes first");
            FUZZ_CHECK(FindNextNode(read, last, needle, true) == forward, "the search goes round past the end");
        }
    }

    const TUnitGraph graph = TUnitGraph::FromTree(read);
    FUZZ_CHECK(IsXmlText(UnitGraphML(graph)), "the GraphML export holds only characters XML allows");
    CyclesText(graph, FindCycles(graph));
    if (!graph.Vertices.empty()) {
        const auto last = static_cast<std::uint32_t>(graph.Vertices.size() - 1);
        UsedByText(graph, last);
        ChainText(graph, WhyLinked(graph, last), last);
    }
    return 0;
}
