// Draws the main window after opening the bundled example project, for the README:
//   quillmont_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*WindowPicture*'
// writes docs/main-window.png (or the file named by QUILLMONT_PICTURE).
#include "WindowFixture.h"

#include <QPixmap>
#include <QTest>

namespace {

TEST(WindowPicture, DISABLED_AfterOpeningTheExample)
{
    const std::filesystem::path examples = std::filesystem::path(QUILLMONT_SOURCE_DIR) / "examples";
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

} // namespace
