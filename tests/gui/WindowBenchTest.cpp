// Opens a large project through the window, for timing the whole program against the
// command-line scan (run it under /usr/bin/time):
//   QUILLMONT_BENCH_PROJECT=/tmp/big/Project.dpr quillmont_gui_tests
//       --gtest_also_run_disabled_tests --gtest_filter='WindowBench.*'
// The window starts in the project's folder, so it reads that folder's settings files.
#include "WindowFixture.h"

#include "overview/OverviewFile.h"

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

// Loads an overview file through the window and through the core reader alone:
//   QUILLMONT_BENCH_OVERVIEW=/tmp/big.lst quillmont_gui_tests
//       --gtest_also_run_disabled_tests --gtest_filter='WindowBench.*Overview*'
TEST(WindowBench, DISABLED_LoadTheOverviewNamedByTheEnvironment)
{
    const QByteArray name = qgetenv("QUILLMONT_BENCH_OVERVIEW");
    ASSERT_FALSE(name.isEmpty()) << "set QUILLMONT_BENCH_OVERVIEW to an overview file";
    const std::string file = std::filesystem::absolute(name.toStdString()).string();
    TChangeDir into(std::filesystem::path(file).parent_path());

    // The best of three runs each, the file already in the page cache.
    QElapsedTimer clock;
    qint64 core = -1;
    for (int run = 0; run < 3; ++run) {
        clock.restart();
        TUnitTree tree;
        ReadOverviewFile(tree, file);
        const qint64 ms = clock.elapsed();
        core = core < 0 ? ms : std::min(core, ms);
    }

    TFakeDialogs dialogs;
    TFrmMain window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    qint64 loaded = -1;
    for (int run = 0; run < 3; ++run) {
        clock.restart();
        dialogs.OpenAnswers.push_back(Q(file));
        window.BtnLoad->click();
        QTest::qWait(0);
        const qint64 ms = clock.elapsed();
        loaded = loaded < 0 ? ms : std::min(loaded, ms);
    }
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().toStdString();
    std::cout << window.Scanner.Tree.Count() << " nodes; core reader " << core << " ms, window load and draw "
              << loaded << " ms\n";
}
