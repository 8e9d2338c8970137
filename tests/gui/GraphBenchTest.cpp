// Times the graph view on a real project (build it as Release):
//   QUILLMONT_BENCH_PROJECT=/work/src/doublecmd/src/doublecmd.lpi QUILLMONT_BENCH_UNIT=uGlobs
//   [QUILLMONT_PICTURE=/tmp/shots] quillmont_gui_tests --gtest_also_run_disabled_tests
//       --gtest_filter='GraphBench.*'
// The window starts in the project's folder, or in QUILLMONT_BENCH_FOLDER when set (its settings
// files, defines.dat among them), and reads the project in the Pascal syntax. For each scope it prints the median of five of: the time
// from asking for the scope to its drawing in the scene (layout on the pane's thread included),
// the first paint of the view, and the longest the window's event loop went unserved meanwhile.
#include "WindowFixture.h"

#include "GraphPane.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iostream>


namespace {

long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

qint64 Median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

TEST(GraphBench, DISABLED_ScopesOfTheProjectNamedByTheEnvironment)
{
    const QByteArray project = qgetenv("QUILLMONT_BENCH_PROJECT");
    const QByteArray unit = qgetenv("QUILLMONT_BENCH_UNIT");
    const QByteArray pictures = qgetenv("QUILLMONT_PICTURE");
    ASSERT_FALSE(project.isEmpty()) << "set QUILLMONT_BENCH_PROJECT to a project file";
    const std::filesystem::path file = std::filesystem::absolute(project.toStdString());
    const QByteArray folder = qgetenv("QUILLMONT_BENCH_FOLDER");
    TChangeDir into(folder.isEmpty() ? file.parent_path() : std::filesystem::path(folder.toStdString()));
    TFakeDialogs dialogs;
    TFrmMain window(dialogs);
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Scanner.PascalSyntax = true;
    window.PascalSyntax1->setChecked(true);
    window.AutoExpandResults1->setChecked(false);
    window.Scanner.AutoExpand = false;
    dialogs.OpenAnswers.push_back(Q(file.string()));
    window.BtnOpen->click();
    ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().toStdString();
    const long afterBuild = PeakKilobytes();

    // The first node naming the unit asked for.
    const TTreeNode* focus = nullptr;
    window.Scanner.Tree.Walk([&](const TTreeNode* node, std::size_t) {
        std::string text = node->Text();
        if (!focus && !unit.isEmpty() && text.size() >= static_cast<std::size_t>(unit.size()) &&
            QString::fromStdString(text).startsWith(QString(unit) + ".", Qt::CaseInsensitive))
            focus = node;
    });
    if (focus)
        window.SelectNode(focus);
    window.ViewGraph1->trigger();
    TGraphPane& pane = *window.GraphPane;
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Busy(), 60000);

    struct Scope {
        const char* name;
        int choice, depth;
    };
    const std::vector<Scope> scopes = {{"folders", TGraphPane::scFolders, 1},
                                       {"neighbourhood-1", TGraphPane::scNeighbourhood, 1},
                                       {"neighbourhood-2", TGraphPane::scNeighbourhood, 2},
                                       {"neighbourhood-3", TGraphPane::scNeighbourhood, 3},
                                       {"cycle", TGraphPane::scCycle, 1}};
    for (const Scope& s : scopes) {
        if (s.choice != TGraphPane::scFolders && !focus)
            continue;
        pane.SpnDepth->setValue(s.depth);
        pane.CmbScope->setCurrentIndex(s.choice);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.Busy(), 60000);
        std::vector<qint64> drawn, painted, stalls, asked;
        for (int run = 0; run < 5; ++run) {
            // A timer that should fire every millisecond: the longest gap is the longest stall.
            QElapsedTimer clock, tick;
            qint64 stall = 0;
            QTimer ticker;
            ticker.setInterval(1);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                stall = std::max(stall, tick.restart());
            });
            bool done = false;
            auto connection = QObject::connect(&pane, &TGraphPane::Drawn, [&] { done = true; });
            clock.start();
            tick.start();
            ticker.start();
            window.ShowGraphScope();
            asked.push_back(clock.elapsed());
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            drawn.push_back(clock.elapsed());
            QObject::disconnect(connection);
            ticker.stop();
            QElapsedTimer paint;
            paint.start();
            pane.View->viewport()->repaint();
            painted.push_back(paint.elapsed());
            stalls.push_back(stall);
        }
        std::cout << s.name << ": " << pane.Scope().Nodes.size() << " nodes, " << pane.Scope().Arrows.size()
                  << " arrows, " << pane.Scope().LeftOut << " left out; scope made " << Median(asked)
                  << " ms, laid out and drawn " << Median(drawn)
                  << " ms, first paint " << Median(painted) << " ms, longest stall " << Median(stalls) << " ms\n";
        if (!pictures.isEmpty()) {
            QTest::qWait(50);
            EXPECT_TRUE(window.grab().save(QString(pictures) + "/graph-" + s.name + ".png"));
            pane.View->Fit();
            QTest::qWait(20);
            EXPECT_TRUE(pane.grab().save(QString(pictures) + "/graph-" + s.name + "-fit.png"));
        }
    }
    std::cout << window.Scanner.Tree.Count() << " nodes in the tree; peak memory after the build " << afterBuild
              << " KB, after the graphs " << PeakKilobytes() << " KB\n";
}

} // namespace
