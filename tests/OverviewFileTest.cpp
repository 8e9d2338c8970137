/*
 * Checks that a unit tree survives being written as text, one line per node with a tab for each
 * level, and being read back. Load feeds the same bytes to the whole-text reader or, cut in
 * pieces, to the streaming one, so one table of cases holds both to the same tree and the same
 * error. The later tests go through real files, and compare the trees as text. They also cover the
 * memory used while loading and what the tree holds after a failed or stopped load.
 */
#include "core/Errors.h"
#include "overview/OverviewFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it hands out (GCC ships no header declaring it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace std::string_literals;

namespace {
/// The tree of the overview `bytes`, read whole or, with `piece`, fed in pieces of that many
/// bytes (a CR LF or an indent may then be cut between two pieces).
std::string Load(const std::string& bytes, std::string* error = nullptr, std::size_t piece = 0)
{
    TUnitTree tree;
    try {
        // Zero stands for the whole-text call; as a step it would also keep the loop below from
        // ever advancing.
        if (piece == 0) {
            ReadOverviewText(tree, bytes);
        } else {
            TOverviewReader reader(tree);
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                reader.Feed(std::string_view(bytes).substr(at, piece));
            // A last line without a line end, as in "A\n\tB\r\tC", is only known to be complete
            // here. Finish stays inside the try because that line can have a bad level too.
            reader.Finish();
        }
    } catch (const TQmError& e) {
        if (error)
            *error = e.what();
    }
    // Reached after an error as well, so the caller sees the nodes added before the bad line.
    return TreeText(tree, false);
}

/// The bytes the heap holds now.
std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace

TEST(OverviewFileTest, WritesLevelTabsTextAndCrLfInTreeOrder)
{
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "C:\\Work\\Demo.dpr", 1);
    TTreeNode* main = tree.AddChild(root, "Main.pas", 3);
    tree.AddChild(main, "Classes.pas*", 4);
    tree.AddChild(main, "Utils.pas*", 5);
    tree.AddChild(root, "About.pas*", 3);
    EXPECT_EQ(OverviewBytes(tree),
              "C:\\Work\\Demo.dpr\r\n\tMain.pas\r\n\t\tClasses.pas*\r\n\t\tUtils.pas*\r\n\tAbout.pas*\r\n");
    EXPECT_EQ(OverviewBytes(TUnitTree()), "");
}

TEST(OverviewFileTest, ReadsByTheIndentAndAttachmentRules)
{
    // A line may be at most one level deeper than the line before it, and the first line counts as
    // level 0 whatever its indent. After D at level 0, three tabs before E are therefore refused,
    // while climbing back any number of levels is fine. The bytes are a std::string so that the
    // row with a NUL keeps what follows it.
    struct Case { const char* name; std::string bytes; const char* tree; const char* error; } cases[] = {
        {"tab indented", "A\r\n\tB\r\n\t\tC\r\n\tD\r\nE\r\n", "A\n\tB\n\t\tC\n\tD\nE\n", ""},
        {"LF and CR ends, no last line end", "A\n\tB\r\tC", "A\n\tB\n\tC\n", ""},
        {"one blank per level", "A\n B\n  C\n", "A\n\tB\n\t\tC\n", ""},
        {"two blanks per level", "A\n  B\n", "A\n", "Invalid level (2) for item \"B\""},
        {"too deep after climbing", "A\n\tB\n\t\tC\nD\n\t\t\tE\n", "A\n\tB\n\t\tC\nD\n", "Invalid level (3) for item \"E\""},
        {"first line indented is top level", "\t\tA\n\tB\n", "A\n\tB\n", ""},
        {"first line indented, then too deep", "\t\tA\n\t\t\tB\n", "A\n", "Invalid level (3) for item \"B\""},
        {"empty line is an empty top-level node", "A\n\tB\n\n\tC\n", "A\n\tB\n\n\tC\n", ""},
        {"ends with an empty line", "A\r\n\r\n", "A\n\n", ""},
        {"tabs only: empty text at that level", "A\n\t\n", "A\n\t\n", ""},
        {"trailing blanks kept", "A  \n", "A  \n", ""},
        {"NUL ends the text", "A\n\tB\0\n\tC\n"s, "A\n\tB\n", ""},
        {"climbing several levels", "A\n\tB\n\t\tC\n\t\t\tD\n\tE\n", "A\n\tB\n\t\tC\n\t\t\tD\n\tE\n", ""},
        {"empty file", "", "", ""},
    };
    for (const auto& c : cases) {
        // Piece 0 is the whole-text read and the last size is a single Feed of everything. The 6
        // bytes of "A\n  B\n" are thus read seven times, with a cut at each possible place.
        for (std::size_t piece = 0; piece <= c.bytes.size(); ++piece) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            std::string error;
            EXPECT_EQ(Load(c.bytes, &error, piece), c.tree);
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(OverviewFileTest, ReadNodesHaveIconZeroAndNoRecord)
{
    TUnitTree tree;
    ReadOverviewText(tree, "A\n\tB*\n");
    EXPECT_EQ(TreeText(tree), "A [0]\n\tB* [0]\n");
    EXPECT_EQ(tree.TopLevel()[0]->Children()[0]->Info, nullptr);
    EXPECT_TRUE(tree.HasReadText("B*"));
}

TEST(OverviewFileTest, RoundTripThroughAFileKeepsTextsAndShape)
{
    TTempDir dir;
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "/home/u/Demo.dpr", 1);
    TTreeNode* deep = root;
    for (int i = 0; i < 5000; ++i) // implementation cycles make trees thousands of levels deep
        deep = tree.AddChild(deep, "U" + std::to_string(i) + ".pas", 5);
    // A lone 0xE9 byte is not valid UTF-8, so this fails if texts are converted on the way. The
    // line also climbs from level 5000 straight back to 1.
    tree.AddChild(root, "Caf\xe9.pas*", 4);
    WriteOverviewFile(tree, dir / "t.lst");
    TUnitTree back;
    // This node must be gone after the read, or the two trees would differ.
    back.AddChild(nullptr, "old", 0);
    ReadOverviewFile(back, dir / "t.lst");
    EXPECT_EQ(TreeText(back, false), TreeText(tree, false));
}

TEST(OverviewFileTest, FileErrorsNameTheFileAndKeepTheTree)
{
    TTempDir dir;
    TUnitTree tree;
    tree.AddChild(nullptr, "kept", 0);
    try {
        ReadOverviewFile(tree, dir / "missing.lst");
        FAIL();
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + (dir / "missing.lst"));
    }
    EXPECT_EQ(TreeText(tree, false), "kept\n");
    try {
        WriteOverviewFile(tree, dir / "no/folder.lst");
        FAIL();
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + (dir / "no/folder.lst"));
    }
}

TEST(OverviewFileTest, ADeepOverviewLoadsInMemoryOfItsNodesNotOfItsIndents)
{
    // 6,000 levels make 18 MB of tabs for 6,000 nodes.
    TTempDir dir;
    const int levels = 6000;
    {
        // The block closes the stream, so the whole file is on disk before it is read.
        std::ofstream out(dir / "deep.lst", std::ios::binary);
        for (int i = 0; i < levels; ++i)
            out << std::string(static_cast<std::size_t>(i), '\t') << "Unit" << i << ".pas\r\n";
    }
    TUnitTree tree;
    const std::size_t before = HeapInUse();
    std::size_t peak = 0;
    std::uint64_t lastRead = 0, fileSize = 0;
    EXPECT_TRUE(ReadOverviewFile(tree, dir / "deep.lst", [&](std::uint64_t read, std::uint64_t size) {
        // Sampled during the load, since buffers freed by its end would not show in a later
        // measurement.
        peak = std::max(peak, HeapInUse());
        lastRead = read;
        fileSize = size;
        return true;
    }));
    // The tabs alone are 6000 * 5999 / 2 = 17,997,000 bytes; the names and line ends bring the
    // file past 18,000,000.
    EXPECT_GT(fileSize, 18'000'000u);
    EXPECT_EQ(lastRead, fileSize);
    // Keeping the file's text in memory would break this limit. The subtraction is unsigned: had
    // the callback never run, peak would be 0 and the difference would wrap to a huge number and
    // fail.
    EXPECT_LT(peak - before, 4'000'000u);
    EXPECT_EQ(tree.Count(), static_cast<std::size_t>(levels));
    std::size_t deepest = 0;
    tree.Visit([&](const TTreeNode*, std::size_t level) { deepest = std::max(deepest, level); });
    EXPECT_EQ(deepest, static_cast<std::size_t>(levels - 1));
}

TEST(OverviewFileTest, AStoppedLoadKeepsTheTreeABadLevelShowsTheNodesBeforeIt)
{
    TTempDir dir;
    std::string bytes;
    // Each round adds 506 bytes, 1,518,000 in all, so the callback gets a second call to refuse.
    for (int i = 0; i < 3000; ++i) // more than one piece of 1 MB
        bytes += "A\r\n\t" + std::string(500, 'B') + "\r\n";
    dir.Write("long.lst", bytes);
    dir.Write("bad.lst", "A\r\n\tB\r\n\t\t\tC\r\n");
    TUnitTree tree;
    tree.AddChild(nullptr, "kept", 0);
    int pieces = 0;
    EXPECT_FALSE(ReadOverviewFile(tree, dir / "long.lst", [&](std::uint64_t, std::uint64_t) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(TreeText(tree, false), "kept\n");
    try {
        ReadOverviewFile(tree, dir / "bad.lst");
        FAIL();
    } catch (const TQmError& e) {
        EXPECT_STREQ(e.what(), "Invalid level (3) for item \"C\"");
    }
    // Unlike a stopped load or a missing file, a bad level does replace the old tree: "kept" is
    // gone and the nodes before C remain.
    EXPECT_EQ(TreeText(tree, false), "A\n\tB\n");
}
