#include "overview/TreeExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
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
} // namespace

TEST(TreeExportTest, JsonNestsChildrenAndDecodesTexts)
{
    TUnitTree tree;
    EXPECT_EQ(TreeJson(tree), "{\"tree\": []}\n");
    TTreeNode* a = tree.AddChild(nullptr, "A", 1);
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
