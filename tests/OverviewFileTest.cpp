#include "core/Errors.h"
#include "overview/OverviewFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {
std::string Load(const std::string& bytes, std::string* error = nullptr)
{
    TUnitTree tree;
    try {
        ReadOverviewText(tree, bytes);
    } catch (const TQmError& e) {
        if (error)
            *error = e.what();
    }
    return TreeText(tree, false);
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
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Load(c.bytes, &error), c.tree);
        EXPECT_EQ(error, c.error);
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
    tree.AddChild(root, "Caf\xe9.pas*", 4);
    WriteOverviewFile(tree, dir / "t.lst");
    TUnitTree back;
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
