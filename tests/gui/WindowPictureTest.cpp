// Draws the main window after opening the bundled example project, for the README:
//   quillmont_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*WindowPicture*'
// writes docs/main-window.png (or the file named by QUILLMONT_PICTURE); QUILLMONT_EXAMPLES
// names another copy of examples/ to open. The deep chain's pictures, for a look, go to the
// folder named by QUILLMONT_PICTURE_FOLDER (default: the system's temp folder).
#include "WindowFixture.h"

#include "FindBar.h"

#include <QLineEdit>
#include <QPixmap>
#include <QTest>

namespace {

TEST(WindowPicture, DISABLED_AfterOpeningTheExample)
{
    const QByteArray copy = qgetenv("QUILLMONT_EXAMPLES");
    const std::filesystem::path examples = copy.isEmpty() ? std::filesystem::path(QUILLMONT_SOURCE_DIR) / "examples"
                                                          : std::filesystem::path(copy.toStdString());
    TChangeDir into(examples);
    TFakeDialogs dialogs;
    TFrmMain window(dialogs);
    dialogs.OpenAnswers.push_back(Q((examples / "Demo.dpr").string()));
    window.BtnOpen->click();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.TVProjectlist->setFocus();
    window.SelectNode(window.Scanner.Tree.TopLevel()[0]->Children()[0]);
    QTest::qWait(50);
    EXPECT_TRUE(dialogs.Errors.empty());
    const QByteArray env = qgetenv("QUILLMONT_PICTURE");
    const QString file = env.isEmpty() ? QString::fromStdString((std::filesystem::path(QUILLMONT_SOURCE_DIR) / "docs/main-window.png").string())
                                       : QString::fromLocal8Bit(env);
    EXPECT_TRUE(window.grab().save(file));
}

// A chain of 60,000 levels, expanded: deep-chain-end.png with the deepest node found,
// deep-chain-top.png with the top of the chain and a few siblings.
TEST(WindowPicture, DISABLED_ADeepChain)
{
    TTempDir dir;
    TChangeDir into(dir.Path());
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    TFakeDialogs dialogs;
    TFrmMain window(dialogs);
    window.TreeModel->Reset([&] {
        TUnitTree& tree = window.Scanner.Tree;
        TTreeNode* n = tree.AddChild(nullptr, "Chain.dpr", 1);
        tree.AddChild(n, "Forms.pas", 4);
        for (int i = 0; i < 60000; ++i) {
            TTreeNode* next = tree.AddChild(n, "U" + std::to_string(i) + ".pas", i % 3 == 0 ? 3 : 4);
            if (i % 2 == 0)
                tree.AddChild(n, "Side" + std::to_string(i) + ".pas", 5);
            n = next;
        }
    });
    window.TreeModel->ExpandAll();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QByteArray env = qgetenv("QUILLMONT_PICTURE_FOLDER");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    window.TVProjectlist->setFocus();
    window.SelectNode(window.Scanner.Tree.TopLevel()[0]->Children()[1]->Children()[0]);
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(folder + "/deep-chain-top.png"));
    window.FindOpen();
    QTest::keyClicks(window.FindBar->Edit, "U59999.");
    window.TVProjectlist->setFocus();
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(folder + "/deep-chain-end.png"));
}

} // namespace
