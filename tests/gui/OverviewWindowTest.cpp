// Saving and loading overview files through the window's buttons and menu items.
#include "WindowFixture.h"

#include "overview/OverviewFile.h"

#include "BusyLine.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

// Drives the window's overview save and load commands and compares the tree as text, the files on
// disk, the error list and the current folder. Dialogs are scripted: a test queues an answer, and
// the command takes it while the click is still running, so the answer must be queued first. Watch
// belongs after the set-up and just before the action under test, because its spies count from
// their creation. Most expectations rest on one rule: a load swaps the tree in with a single model
// reset, and a load that cannot start or is cancelled causes none.
class OverviewWindowTest : public WindowTest {
protected:
    /// Counts the tree model's resets and single inserts from now on.
    void Watch()
    {
        // A new spy replaces the old one, so calling Watch again restarts the count at zero. The
        // window must already exist.
        resets = std::make_unique<QSignalSpy>(window->TreeModel, &QAbstractItemModel::modelReset);
        inserts = std::make_unique<QSignalSpy>(window->TreeModel, &QAbstractItemModel::rowsInserted);
    }
    void Load(const std::string& name)
    {
        // click() runs the command before it returns, so the load is over, or has failed, when
        // Load comes back.
        dialogs.OpenAnswers.push_back(Q(dir / name));
        window->BtnLoad->click();
    }

    // Null until Watch has run.
    std::unique_ptr<QSignalSpy> resets, inserts;
};

TEST_F(OverviewWindowTest, ASavedTreeLoadsBackCollapsedUnselectedWithTheArrow)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    Select({0, 0});
    const std::string root = dir / "Demo.dpr";
    const std::string built = ViewText();

    // Puts the folder in place for the save, which does not create missing folders itself.
    dir.Write("out/old.txt", "");
    dialogs.SaveAnswers.push_back(Q(dir / "out/Demo.lst"));
    w.BtnOverViewSave->click();
    ASSERT_EQ(dialogs.SaveAsked.size(), 1u);
    EXPECT_EQ(dialogs.SaveAsked[0].Title, "");
    EXPECT_EQ(dialogs.SaveAsked[0].Filter, "");
    EXPECT_EQ(dialogs.SaveAsked[0].DefaultExt, "");
    // Depth is written as leading tabs: Missing.pas, three levels below the root, gets three. The
    // bracketed numbers of the view are not written, which is why every node shows [0] after the
    // load below.
    EXPECT_EQ(dir.Read("out/Demo.lst"), root + "\r\n\tMain.pas\r\n\t\tUtil.pas\r\n\t\tHelper.pas\r\n"
                                               "\t\t\tMissing.pas\r\n\tUtil.pas\r\n");
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "out");
    EXPECT_EQ(ViewText(), built); // saving changes nothing on screen

    const std::vector<std::string> lines = ListLines();
    Watch();
    Load("out/Demo.lst");
    EXPECT_EQ(dialogs.OpenAsked.back().DefaultExt, "*.lst");
    // One reset and no inserts means the view sees the whole tree change at once, not node by
    // node.
    EXPECT_EQ(resets->count(), 1);
    EXPECT_EQ(inserts->count(), 0);
    EXPECT_EQ(ViewText(), root + " [0]\n\tMain.pas [0]\n\t\tUtil.pas [0]\n\t\tHelper.pas [0]\n"
                                 "\t\t\tMissing.pas [0]\n\tUtil.pas [0]\n");
    // Loading replaces the nodes and nothing else.
    EXPECT_EQ(w.Scanner.ProjectFileName, root);
    EXPECT_EQ(ListLines(), lines);
    EXPECT_TRUE(w.Scanner.AutoExpand && w.AutoExpandResults1->isChecked());
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});

    // The open dialog keeps the overview's extension and proposes the overview file.
    dialogs.OpenAnswers.push_back(std::nullopt);
    // The queued nullopt cancels the dialog, so only what it was asked with gets checked.
    w.OpenprojectFile1->trigger();
    EXPECT_EQ(dialogs.OpenAsked.back().DefaultExt, "*.lst");
    EXPECT_EQ(dialogs.OpenAsked.back().FileName, Q(dir / "out/Demo.lst"));

    // Build rebuilds the project last opened, not the overview file the dialog chose last, and
    // finds its units beside it.
    w.BtnBuild->click();
    // The save had made the out folder current, so this shows that Build moves back. The numbers
    // return with it: Main.pas goes from [0] to [3].
    EXPECT_EQ(std::filesystem::current_path(), dir.Path());
    EXPECT_EQ(ViewText(), root + " [1]\n\tMain.pas [3]\n\t\tUtil.pas [4]\n\t\tHelper.pas [5]\n"
                                 "\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");
}

TEST_F(OverviewWindowTest, EverySaveAndLoadControlRunsItsCommand)
{
    dir.Write("tree.lst", "A\r\n\tB\r\n");
    TFrmMain& w = Start();
    struct Control {
        const char* name;
        std::function<void()> click;
    } loads[] = {
        {"BtnLoad", [&] { w.BtnLoad->click(); }},
        {"LoadProjectOverview1", [&] { w.LoadProjectOverview1->trigger(); }},
    }, saves[] = {
        {"BtnOverViewSave", [&] { w.BtnOverViewSave->click(); }},
        {"SaveProjectOverview1", [&] { w.SaveProjectOverview1->trigger(); }},
        {"BuildProjectOverView1", [&] { w.BuildProjectOverView1->trigger(); }},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.name);
        // Empties the tree between rounds; otherwise the second control would pass on the nodes
        // the first one loaded.
        w.TreeModel->Reset([&] { w.Scanner.Tree.Clear(); });
        dialogs.OpenAnswers.push_back(Q(dir / "tree.lst"));
        c.click();
        EXPECT_EQ(ViewText(), "A [0]\n\tB [0]\n");
    }
    // These rounds write the tree left by the last load above.
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        // Each control saves under its own name, so one that does nothing leaves no file to read
        // instead of passing on an earlier one's.
        dialogs.SaveAnswers.push_back(Q(dir / (std::string(c.name) + ".lst")));
        c.click();
        EXPECT_EQ(dir.Read(std::string(c.name) + ".lst"), "A\r\n\tB\r\n");
    }
}

TEST_F(OverviewWindowTest, LineEndsOfAnyKindLoadAlike)
{
    TFrmMain& w = Start();
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CR LF", "P\r\n\tA\r\n\t\tB\r\n\tC\r\n"},
        {"LF", "P\n\tA\n\t\tB\n\tC\n"},
        {"CR", "P\r\tA\r\t\tB\r\tC\r"},
        {"no line end after the last line", "P\n\tA\r\n\t\tB\r\tC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("hand.lst", c.bytes);
        Load("hand.lst");
        EXPECT_EQ(ViewText(), "P [0]\n\tA [0]\n\t\tB [0]\n\tC [0]\n");
    }
    EXPECT_EQ(dialogs.Errors.size(), 2u); // only the two settings files at start-up
    (void)w;
}

// A line's level is its count of leading tabs and may be at most one deeper than the line before.
// E has three tabs after D at level 0, where one is the limit. Reading stops there, so F is
// dropped although its own level is valid.
TEST_F(OverviewWindowTest, ABrokenLevelKeepsTheNodesBeforeIt)
{
    Start();
    dir.Write("broken.lst", "A\n\tB\n\t\tC\nD\n\t\t\tE\nF\n");
    // Start-up reports errors of its own, which would spoil the exact comparison below.
    dialogs.Errors.clear();
    Watch();
    Load("broken.lst");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{"Invalid level (3) for item \"E\""});
    EXPECT_EQ(ViewText(), "A [0]\n\tB [0]\n\t\tC [0]\nD [0]\n");
    EXPECT_EQ(resets->count(), 1);
    EXPECT_EQ(inserts->count(), 0);
}

TEST_F(OverviewWindowTest, CancelledDialogsChangeNothing)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    const std::string shown = ViewText();
    dir.Write("sub/x.txt", "");
    // Moves away from the project's folder, so that a cancelled command that still changed the
    // current folder would show.
    std::filesystem::current_path(dir.Path() / "sub");
    Watch();

    dialogs.SaveAnswers.push_back(std::nullopt);
    w.BtnOverViewSave->click();
    dialogs.OpenAnswers.push_back(std::nullopt);
    w.BtnLoad->click();
    EXPECT_EQ(ViewText(), shown);
    EXPECT_EQ(resets->count(), 0);
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "sub");
    // The one entry is x.txt: the cancelled save left no file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "sub"), {}), 1);
    // Load set the extension before its dialog ran, and it stays.
    EXPECT_EQ(w.OpenProject.DefaultExt, "*.lst");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(OverviewWindowTest, FileErrorsReachTheErrorBoxAndLeaveTreeAndFileAlone)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    const std::string shown = ViewText();
    dir.Write("kept.lst", "old\r\n");
    // Needs an ordinary user, since permission bits do not stop root from writing.
    std::filesystem::permissions(dir.Path() / "kept.lst", std::filesystem::perms::owner_read);
    Watch();

    struct Case {
        const char* name;
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {"load a missing file", [&] { Load("none.lst"); }, "Cannot open file " + (dir / "none.lst") + "."},
        {"save over a read-only file",
         [&] {
             dialogs.SaveAnswers.push_back(Q(dir / "kept.lst"));
             w.BtnOverViewSave->click();
         },
         "Cannot create file " + (dir / "kept.lst") + "."},
        {"save into a missing folder",
         [&] {
             dialogs.SaveAnswers.push_back(Q(dir / "gone/new.lst"));
             w.BtnOverViewSave->click();
         },
         "Cannot create file " + (dir / "gone/new.lst") + "."},
        {"a disk that takes no bytes",
         [&] {
             // This device opens normally and then fails each write as a full disk would, so the
             // error comes from writing, not from creating the file.
             dialogs.SaveAnswers.push_back("/dev/full");
             w.BtnOverViewSave->click();
         },
         "Stream write error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Errors.clear();
        c.run();
        EXPECT_EQ(dialogs.Errors, std::vector<QString>{Q(c.message)});
        EXPECT_EQ(ViewText(), shown);
    }
    // Unlike a broken level, which still shows the nodes before it, a file that cannot be opened
    // never reaches the model.
    EXPECT_EQ(resets->count(), 0);
    EXPECT_EQ(dir.Read("kept.lst"), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "gone"));
}

TEST_F(OverviewWindowTest, APendingNodeOfALoadedTreeIsLookedForBesideTheOverviewFile)
{
    TFrmMain& w = Start();
    // The trailing star marks a node as pending. Opening Util.pas reads its source, drops its star
    // and adds Extra.pas, which is pending in turn.
    dir.Write("ov/tree.lst", "P.dpr\r\n\tUtil.pas*\r\n");
    dir.Write("ov/Util.pas", "unit Util;\r\ninterface\r\nuses Extra;\r\nimplementation\r\nend.\r\n");
    Load("ov/tree.lst");
    Select({0}); // opens the project's node
    Select({0, 0});
    w.TVProjectlistDblClick();
    EXPECT_EQ(ViewText(), "P.dpr [0] +\n\tUtil.pas [0] + <\n\t\tExtra.pas* [4]\n");
    EXPECT_EQ(ListLines().front(), "unit Util;");
    // Nodes read from a file carry no unit record.
    w.ShowDetails1->trigger();
    EXPECT_EQ(dialogs.Messages.back(), "No object found");
}

TEST_F(OverviewWindowTest, ALongLoadShowsProgressHoldsInputBackAndCancelKeepsTheTree)
{
    // A load from a pipe lasts as long as the test keeps the pipe open.
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    const std::string shown = ViewText();
    const std::string pipe = dir / "slow.lst";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Shared between the window's thread and the writer thread, hence atomic.
    std::atomic<bool> cancelled{false};
    std::thread writer([&] {
        // Opening a pipe for writing blocks until a reader opens it, so the thread waits here for
        // Load.
        std::ofstream out(pipe, std::ios::binary);
        out << "A\r\n\tB\r\n" << std::flush;
        // Keeping the pipe open withholds the end of file, so the load cannot finish by itself.
        while (!cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out << "C\r\n" << std::flush; // read after Cancel: the load stops there
    });
    bool seen = false, heldBack = false;
    // Set up before Load, which does not return until the load ends. The callback runs from the
    // events handled during the load.
    QTimer::singleShot(900, [&] {
        // isVisibleTo works although the window itself is never shown here.
        seen = QTest::qWaitFor([&] { return w.BusyLine->isVisibleTo(&w); }, 10000) &&
               w.BusyLine->Text->text() == "Loading slow.lst";
        // The window's commands wait: a click on Build does nothing while the load runs.
        const int before = resets->count();
        // Sends mouse events through the widget, as a user would; click() would bypass anything
        // that holds input back.
        QTest::mouseClick(w.BtnBuild, Qt::LeftButton);
        heldBack = resets->count() == before;
        QTest::mouseClick(w.BusyLine->BtnCancel, Qt::LeftButton);
        cancelled = true;
    });
    // Must come before Load, because the timer's callback reads resets.
    Watch();
    Load("slow.lst");
    // The thread uses locals of this test by reference, so it has to end before they do.
    writer.join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(heldBack);
    EXPECT_FALSE(w.BusyLine->isVisibleTo(&w));
    EXPECT_EQ(ViewText(), shown);
    // The lines A and B had already been sent, yet a cancelled load shows none of them.
    EXPECT_EQ(resets->count(), 0);
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

// Not run by default:
//   quillmont_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*LoadPicture*'
// writes loading.png, the window while a long load runs, to the folder named by
// QUILLMONT_PICTURE (default: the system's temp folder).
TEST_F(OverviewWindowTest, DISABLED_LoadPicture)
{
    const QByteArray env = qgetenv("QUILLMONT_PICTURE");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    WriteProject();
    TFrmMain& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OpenProject();
    const std::string pipe = dir / "Big.lst";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> taken{false};
    std::thread writer([&] {
        std::ofstream out(pipe, std::ios::binary);
        out << "A\r\n" << std::flush;
        // Once the picture is taken the stream closes, and the end of file releases a reader still
        // waiting on the pipe.
        while (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QTimer::singleShot(1500, [&] {
        // Grabbed before Cancel, while the progress line is still up.
        EXPECT_TRUE(w.grab().save(folder + "/loading.png"));
        w.BusyLine->Cancel();
        taken = true;
    });
    Load("Big.lst");
    writer.join();
}

} // namespace
