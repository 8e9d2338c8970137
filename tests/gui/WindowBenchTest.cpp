// Opens a large project through the window, for timing the whole program against the
// command-line scan (run it under /usr/bin/time):
//   QUILLMONT_BENCH_PROJECT=/tmp/big/Project.dpr quillmont_gui_tests \
//       --gtest_also_run_disabled_tests --gtest_filter='WindowBench.*'
// The window starts in the project's folder, so it reads that folder's settings files.
#include "WindowFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <iostream>

namespace {

TEST(WindowBench, DISABLED_OpenTheProjectNamedByTheEnvironment)
{
    const QByteArray project = qgetenv("QUILLMONT_BENCH_PROJECT");
    ASSERT_FALSE(project.isEmpty()) << "set QUILLMONT_BENCH_PROJECT to a project file";
    const std::filesystem::path file = std::filesystem::absolute(project.toStdString());
    TChangeDir into(file.parent_path());
    QElapsedTimer clock;
    clock.start();
    TFakeDialogs dialogs;
    TFrmMain window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qint64 started = clock.elapsed();
    dialogs.OpenAnswers.push_back(Q(file.string()));
    window.BtnOpen->click(); // AutoExpand is on: the whole tree is expanded
    const qint64 built = clock.elapsed();
    QTest::qWait(0); // and drawn once
    window.TVProjectlist->scrollToBottom();
    QTest::qWait(0);
    const qint64 drawn = clock.elapsed();
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().toStdString();
    std::cout << window.Scanner.Tree.Count() << " nodes; window up " << started << " ms, open and expand "
              << built - started << " ms, drawn and scrolled " << drawn - built << " ms\n";
}

} // namespace
