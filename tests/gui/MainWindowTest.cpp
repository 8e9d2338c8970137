// The main window: start-up, layout, menus, option switches, and the scan commands driven
// through the window's own controls.
#include "WindowFixture.h"

#include "FindBar.h"
#include "LinesModel.h"
#include "about/fmAbout.h"
#include "Pictures.h"
#include "UnitTreeView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <iostream>

namespace {

/// The place of `w` in the window's client area (below the menu bar).
QRect ClientRect(const TFrmMain& window, const QWidget* w)
{
    // mapTo counts from the window's own top left corner, with the menu bar inside it, so the
    // bar's height is taken off y. ControlBar1, which starts right under the menu bar, comes out
    // at y 0. `w` has to be a descendant of the window, as mapTo demands.
    QPoint topLeft = w->mapTo(&window, QPoint(0, 0)) - QPoint(0, window.menuBar()->height());
    return {topLeft, w->size()};
}

/// Every menu as text: a line per item with its object name, caption and check mark.
std::string MenusText(const TFrmMain& window)
{
    std::string out;
    // Shared by the menu bar's menus and the tree's popup, and it appends straight to `out`. It
    // does not go down into submenus: an item with one would print as a plain line.
    auto items = [&](const QMenu* menu) {
        for (const QAction* a : menu->actions()) {
            out += "  " + a->objectName().toStdString();
            if (a->isSeparator())
                out += " -";
            else
                out += " \"" + a->text().toStdString() + "\"";
            // An item that cannot be checked gets no brackets at all, so the text tells "not
            // checkable" (About) from "checkable and off" (Pascal Syntax with [ ]).
            if (a->isCheckable())
                out += a->isChecked() ? " [x]" : " [ ]";
            out += "\n";
        }
    };
    // Each action on the bar must carry a menu, since its menu is used without a test. An action
    // put directly on the bar would need a branch of its own here.
    for (const QAction* top : window.menuBar()->actions()) {
        out += top->menu()->objectName().toStdString() + " \"" + top->text().toStdString() + "\"\n";
        items(top->menu());
    }
    out += window.PopTreeMenu->objectName().toStdString() + "\n";
    items(window.PopTreeMenu);
    return out;
}

/// How many pixels of `image` inside `rect` have the colour `rgb`.
int CountColour(const QImage& image, const QRect& rect, QRgb rgb)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. A rectangle at
    // 0,0 of 3 by 2 pixels runs x 0 to 2 and y 0 to 1, six pixels; an empty one gives 0. Pixels
    // outside the image are skipped, and the mask 0xFFFFFF leaves alpha out of the comparison.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                ++n;
    return n;
}

// The constructor reads the settings, so its errors and lists are checked right after it, with no
// command run. Each case has a folder, a set of fake dialogs and a window of its own, so no error
// of one case is counted in the next.
TEST_F(WindowTest, StartUpReadsTheSettingsOfTheCurrentFolder)
{
    // The expected errors are in the order they are shown: the system units are read before the
    // paths. An empty sysunits.dat is no error, just an empty list, while an absent one is
    // reported.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        TLines units, paths;
        std::vector<QString> errors;
    } cases[] = {
        {"both files", {{"sysunits.dat", "Forms\r\nSysUtils\r\n"}, {"path.dat", "lib\n..\\common"}},
         {"Forms", "SysUtils"}, {"lib", "..\\common"}, {}},
        {"names in another letter case", {{"SYSUNITS.DAT", "Forms"}, {"Path.Dat", "lib"}}, {"Forms"}, {"lib"}, {}},
        {"neither file, a project named at start: two error boxes, then start-up goes on with both lists empty", {}, {}, {},
         {"Cannot open file sysunits.dat.", "Cannot open file path.dat."}},
        {"no path file", {{"sysunits.dat", ""}}, {}, {}, {"Cannot open file path.dat."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir folder;
        // The window looks for its settings in the current folder, so the folder must be entered
        // and its files written before `w` is constructed. Locals go in reverse order: first the
        // window, then the dialogs, then the change of folder and the folder itself.
        TChangeDir into(folder.Path());
        for (const auto& [name, bytes] : c.files)
            folder.Write(name, bytes);
        TFakeDialogs fake;
        TFrmMain w(fake);
        EXPECT_EQ(fake.Errors, c.errors);
        EXPECT_EQ(w.Scanner.SystemUnits(), c.units);
        // Paths are kept as written: "..\\common" keeps its backslash. That case also has a bare
        // LF between its lines and no line end after the last one, and still gives two entries.
        EXPECT_EQ(w.Scanner.SearchPaths, c.paths);
        EXPECT_EQ(w.Scanner.StartDirectory, folder.Path().string());
        EXPECT_TRUE(w.Scanner.AutoScan && w.Scanner.AutoExpand && w.Scanner.HideSystemUnits);
        // The legend holds pictures 3, 4 and 5 of the image list, whatever happened before.
        const QList<QPixmap> icons = IconPictures();
        // Label i is compared with picture 3 + i, so the last one, i = 2, with picture 5. Both
        // sides are converted to one format first, because images of different formats do not
        // compare equal in QImage even when they look the same.
        const QLabel* legend[] = {w.ImgLegandForm, w.ImgLegandInterunit, w.ImgLegandImpUnit};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(legend[i]->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                      icons[3 + i].toImage().convertToFormat(QImage::Format_ARGB32))
                << "legend image " << i;
    }
}

// An empty folder gives two errors in the test above, where the window gets the dialogs alone.
// Here the third constructor argument is true, and the same kind of folder makes start-up turn to
// quillmont below XDG_CONFIG_HOME, without an error.
TEST_F(WindowTest, StartedWithoutAProjectInAFolderWithoutSettingsUsesTheUsersFolder)
{
    // As from the desktop: the home folder is current and holds no settings.
    TTempDir home;
    TChangeDir into(home.Path());
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the window exists, because start-up looks the folder up in its constructor. It
    // also keeps the run out of the real settings of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home / "config"));
    TFakeDialogs fake;
    {
        TFrmMain w(fake, nullptr, true);
        EXPECT_EQ(fake.Errors, std::vector<QString>{});
        const std::string folder = home / "config/quillmont";
        EXPECT_EQ(w.Scanner.StartDirectory, folder);
        // Start-up has to create the three files, not just choose the folder. They are empty, so
        // the lists are empty too, and a later start from there finds files to read.
        for (const char* name : {"sysunits.dat", "path.dat", "defines.dat"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
            EXPECT_EQ(std::filesystem::file_size(folder + "/" + name), 0u) << name;
        }
        // The list editor saves where the lists were read.
        w.EditPath1->trigger();
        w.MmoSys->setPlainText("lib");
        w.BtnSave->click();
        EXPECT_EQ(home.Read("config/quillmont/path.dat"), "lib");
        EXPECT_EQ(w.Scanner.SearchPaths, TLines{"lib"});
    }
    // A folder holding a settings file is read as it always was, the other file's error shown.
    home.Write("sysunits.dat", "Forms\r\n");
    {
        // The user's folder from the block above still holds a path.dat with "lib", but the error
        // shows that it is not used to fill the gap: one settings file in the current folder is
        // enough to keep start-up there. The list of errors is shared by both windows, so exactly
        // one error also means the first block raised none.
        TFrmMain w(fake, nullptr, true);
        EXPECT_EQ(w.Scanner.StartDirectory, home.Path().string());
        EXPECT_EQ(w.Scanner.SystemUnits(), TLines{"Forms"});
        EXPECT_EQ(fake.Errors, std::vector<QString>{"Cannot open file path.dat."});
    }
    // qgetenv gives a null array for a variable that was not set, which is not the same as one set
    // to nothing, so the old state comes back exactly. The checks above are EXPECTs, which carry
    // on after a failure; an ASSERT there would return before this and leave the variable changed
    // for later tests.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST_F(WindowTest, LayoutMatchesTheTable)
{
    TFrmMain& w = Start();
    w.show();
    // Sizes and places are settled only once the window is on screen, so the measuring waits for
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    EXPECT_EQ(w.windowTitle(), "Veltrane Software - Quillmont");
    EXPECT_EQ(w.font().pixelSize(), 11);
    EXPECT_EQ(ClientRect(w, w.centralWidget()).united(ClientRect(w, w.ControlBar1)).united(ClientRect(w, w.StatusBar1)),
              QRect(0, 0, 523, 446));

    // Rectangles in the client area, which fit together: the list ends at 177, the splitter's 3
    // pixels reach 180, and the tree's 343 end at 523. Downwards, 40 + 360 = 400, + 27 = 427, + 19
    // = 446. PnlEditlines is the exception: it lies over the others and, at 200 + 345 = 545,
    // reaches past the right edge.
    struct Place {
        const char* name;
        QRect rect;
    } places[] = {
        {"ControlBar1", QRect(0, 0, 523, 40)},
        {"LtbCurrentFile", QRect(0, 40, 177, 360)},
        {"TVProjectlist", QRect(180, 40, 343, 360)},
        {"PnlLegand", QRect(0, 400, 523, 27)},
        {"StatusBar1", QRect(0, 427, 523, 19)},
        {"PnlEditlines", QRect(200, 72, 345, 281)},
    };
    for (const auto& p : places)
        EXPECT_EQ(ClientRect(w, w.findChild<QWidget*>(p.name)), p.rect) << p.name;
    EXPECT_EQ(w.Splitter1->handleWidth(), 3);

    // geometry() counts from the button's own parent, so these are not client area rectangles like
    // those above. The first four share Panel1, which the loop after this one checks; Save and
    // Cancel are placed in another parent, so their numbers do not line up with the toolbar's.
    struct Button {
        QPushButton* button;
        const char* caption;
        QRect rect;
    } buttons[] = {
        {w.BtnOpen, "&Open", {0, 0, 65, 30}},
        {w.BtnBuild, "&Build", {72, 0, 65, 30}},
        {w.BtnLoad, "&Load", {160, 0, 65, 30}},
        {w.BtnOverViewSave, "&Save", {232, 0, 65, 30}},
        {w.BtnSave, "Save", {16, 248, 75, 25}},
        {w.BtnCancel, "Cancel", {248, 248, 75, 25}},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->geometry(), b.rect) << b.caption;
    }
    for (QPushButton* b : {w.BtnOpen, w.BtnBuild, w.BtnLoad, w.BtnOverViewSave}) {
        EXPECT_EQ(b->parentWidget(), w.Panel1);
        EXPECT_EQ(b->iconSize(), QSize(24, 24));
        EXPECT_FALSE(b->icon().isNull());
    }

    EXPECT_TRUE(w.PnlEditlines->isHidden());
    EXPECT_EQ(w.MmoSys->geometry(), QRect(8, 24, 329, 209));
    EXPECT_EQ(w.MmoSys->toPlainText(), "MmoSys");
    EXPECT_EQ(w.MmoSys->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(w.MmoSys->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.MmoSys->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.EditlinesTitle->width(), w.PnlEditlines->width() - 2);
    EXPECT_TRUE(w.EditlinesTitle->alignment() & Qt::AlignHCenter);

    EXPECT_EQ(w.Panels[0]->text(), "Info");
    EXPECT_EQ(w.Panels[0]->width(), 150);
    EXPECT_EQ(w.Panels[1]->text(), "ID");
    EXPECT_EQ(w.Panels[1]->width(), 50);

    // The tree's indent, lines at the root and expand buttons are checked with the view's own tests.
    const TUnitTreeView* tree = w.TVProjectlist;
    EXPECT_EQ(TUnitTreeView::Indentation, 19);
    EXPECT_TRUE(tree->uniformItemSizes());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The selection does not show while the tree has no focus.
    EXPECT_EQ(tree->palette().color(QPalette::Inactive, QPalette::Highlight),
              tree->palette().color(QPalette::Inactive, QPalette::Base));

    // Hiding the legend gives its height to the list, the splitter and the tree.
    w.Legand1->trigger();
    // The new layout is made when events are handled, so measuring straight after the click could
    // still see the old one. The legend's 27 pixels then go to the height: 360 + 27 = 387, with x
    // and widths as before.
    QTest::qWait(0);
    EXPECT_EQ(ClientRect(w, w.TVProjectlist), QRect(180, 40, 343, 387));
    EXPECT_EQ(ClientRect(w, w.LtbCurrentFile), QRect(0, 40, 177, 387));
}

TEST_F(WindowTest, MenusInOrderWithCaptionsAndCheckMarks)
{
    TFrmMain& w = Start();
    // The whole menu structure in one text, so an item that is added, moved, renamed or given
    // another caption must be changed here too. The check marks are those of a fresh window,
    // before any switch is clicked.
    EXPECT_EQ(MenusText(w), "File1 \"&File\"\n"
                            "  OpenprojectFile1 \"&Open Project File\"\n"
                            "  BuildProjectOverView1 \"&Build Project Over View\"\n"
                            "  N1 -\n"
                            "  SaveProjectOverview1 \"&Save Project Overview\"\n"
                            "  LoadProjectOverview1 \"&Load Project Overview\"\n"
                            "  N2 -\n"
                            "  Exit1 \"&Exit\"\n"
                            "Options1 \"Options\"\n"
                            "  AutoScan1 \"AutoScan\" [x]\n"
                            "  AutoExpandResults1 \"Auto Expand Results\" [x]\n"
                            "  HideSystemUnits1 \"Hide System Units\" [x]\n"
                            "  PascalSyntax1 \"Pascal Syntax\" [ ]\n"
                            "  N3 -\n"
                            "  AddtoSystemUnits1 \"Edit System Units\"\n"
                            "  EditPath1 \"Edit Paths\"\n"
                            "  EditDefines1 \"Edit Defines\"\n"
                            "Analysis1 \"Analysis\"\n"
                            "  UsedBy1 \"Used By\"\n"
                            "  WhyLinked1 \"Why Linked\"\n"
                            "  Cycles1 \"Cycles\"\n"
                            "  UnresolvedUnits1 \"Unresolved Units\"\n"
                            "  UnusedUnits1 \"Unused Units\"\n"
                            "  N4 -\n"
                            "  ExportGraph1 \"Export Graph...\"\n"
                            "  N5 -\n"
                            "  Find1 \"&Find...\tCtrl+F\"\n"
                            "View1 \"View\"\n"
                            "  ViewGraph1 \"Graph\tCtrl+G\" [ ]\n"
                            "  ViewUnits1 \"Units Table\tCtrl+T\" [ ]\n"
                            "Graph1 \"Graph\"\n"
                            "  SaveGraphPicture1 \"Save Picture...\"\n"
                            "Help1 \"Help\"\n"
                            "  About1 \"About\"\n"
                            "  Legand1 \"Legand\" [x]\n"
                            "PopTreeMenu\n"
                            "  ShowFile1 \"Show File\"\n"
                            "  ShowDetails1 \"Show Details\"\n");
    // Ctrl+F, Ctrl+G and Ctrl+T are only text in the captions, after a tab, which Qt draws in the
    // shortcut column. No action may own a shortcut itself, so setShortcut on a menu item fails
    // here.
    for (const QAction* a : w.findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
}

// Check mark and flag are two separate states, so both are compared after every click, for all
// four switches. A click that also moved another switch, or moved only one of the two states,
// shows at once.
TEST_F(WindowTest, SwitchesKeepTheirCheckMarksInStepWithTheirFlags)
{
    TFrmMain& w = Start();
    struct Switch {
        QAction* item;
        // Three of these read the scanner's flag. The legend has no flag, so its panel is asked,
        // with isHidden rather than isVisible: the window is not shown in this test, and a child
        // of an unshown window is never visible.
        std::function<bool()> on;
    } switches[] = {
        {w.AutoScan1, [&] { return w.Scanner.AutoScan; }},
        {w.AutoExpandResults1, [&] { return w.Scanner.AutoExpand; }},
        {w.HideSystemUnits1, [&] { return w.Scanner.HideSystemUnits; }},
        {w.Legand1, [&] { return !w.PnlLegand->isHidden(); }},
    };
    // A sequence that clicks each switch a different number of times, interleaved.
    const int clicks[] = {0, 1, 1, 2, 3, 0, 2, 1, 3, 3, 2};
    bool expected[] = {true, true, true, true};
    for (int i : clicks) {
        switches[i].item->trigger();
        expected[i] = !expected[i];
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(switches[k].item->objectName().toStdString());
            EXPECT_EQ(switches[k].on(), expected[k]);
            EXPECT_EQ(switches[k].item->isChecked(), expected[k]);
        }
    }
}

TEST_F(WindowTest, OpenBuildsTheProjectAndExpandsIt)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();

    // An ASSERT, because the lines below index the first entry. OpenAsked keeps one entry per
    // dialog asked for, in order: [0] is this one, [1] the one from the File menu further down.
    ASSERT_EQ(dialogs.OpenAsked.size(), 1u);
    EXPECT_EQ(dialogs.OpenAsked[0].Title, "Delphi project File");
    EXPECT_EQ(dialogs.OpenAsked[0].Filter, "Delphi Projects|*.DPR|Lazarus Projects|*.lpr|Delphi Project Files|*.dproj;*.dpk|"
                                           "Lazarus Project Files|*.lpi;*.lpk");
    EXPECT_EQ(dialogs.OpenAsked[0].DefaultExt, "*.prj");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
    const std::string root = dir / "Demo.dpr";
    // In this text "+" marks an open node and "<" the selected one. Util.pas is listed under both
    // units that name it. Missing.pas keeps its node although its file cannot be read. Forms.pas
    // and Classes.pas, used by the same project, are absent because system units are hidden; the
    // next test switches them on.
    EXPECT_EQ(ViewText(), root + " [1] +\n"
                                 "\tMain.pas [3] +\n"
                                 "\t\tUtil.pas [4]\n"
                                 "\t\tHelper.pas [5] +\n"
                                 "\t\t\tMissing.pas [4]\n"
                                 "\tUtil.pas [4]\n");
    // The last file read is the one the sweep found through path.dat; its last line is selected.
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"unit Helper;", "interface", "uses Missing;", "implementation", "end."}));
    EXPECT_EQ(ListRow(), 4);
    EXPECT_EQ(w.Panels[0]->text(), "Can't load file : Missing.pas");
    EXPECT_EQ(std::filesystem::current_path(), dir.Path());

    // File > Open Project File builds without expanding, and proposes the file chosen last.
    dialogs.OpenAnswers.push_back(Q(root));
    // The answer is queued first because the dialog is asked for inside trigger(), which returns
    // only when the build is done.
    w.OpenprojectFile1->trigger();
    EXPECT_EQ(dialogs.OpenAsked[1].FileName, Q(root));
    EXPECT_EQ(ViewText(), root + " [1]\n\tMain.pas [3]\n\t\tUtil.pas [4]\n\t\tHelper.pas [5]\n"
                                 "\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");

    // A cancelled dialog builds nothing; the toolbar's Open still expands the tree.
    dialogs.OpenAnswers.push_back(std::nullopt);
    w.BtnOpen->click();
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]\n\t\tHelper.pas [5] +\n"
                                 "\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");
}

TEST_F(WindowTest, OpeningTheFileMenuDoesNotRebuildButBuildDoes)
{
    WriteProject();
    TFrmMain& w = Start();
    w.BtnBuild->click(); // nothing built yet: nothing happens
    EXPECT_EQ(ViewText(), "");
    OpenProject();
    const std::string root = dir / "Demo.dpr";
    // The changed text is a marker: a build makes the nodes anew from the files and would bring
    // Util.pas back. As long as Edited.pas is there, nothing was rebuilt.
    w.TreeModel->setData(At({0, 1}), "Edited.pas");

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The spy has to exist before the menu opens. Its count of 1 proves that the menu really did
    // open; without that, an unchanged tree would prove nothing.
    QSignalSpy opened(w.File1, &QMenu::aboutToShow);
    w.menuBar()->setActiveAction(w.File1->menuAction());
    QTest::qWait(0);
    EXPECT_EQ(opened.count(), 1);
    w.File1->hide();
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]\n\t\tHelper.pas [5] +\n"
                                 "\t\t\tMissing.pas [4]\n\tEdited.pas [4]\n");

    // Switching system units on shows nothing at once; the next build adds them, unexpanded.
    w.HideSystemUnits1->trigger();
    EXPECT_NE(ViewText().find("Edited.pas"), std::string::npos);
    w.BtnBuild->click();
    EXPECT_EQ(ViewText(), root + " [1]\n\tForms.pas [4]\n\tMain.pas [3]\n\t\tClasses.pas [4]\n\t\tUtil.pas [4]\n"
                                 "\t\tHelper.pas [5]\n\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");
}

TEST_F(WindowTest, WithoutAutoScanADoubleClickExpandsTheSelectedNode)
{
    WriteProject();
    TFrmMain& w = Start();
    // The switch starts on, so one trigger turns it off, and it has to be done before the project
    // is opened. The units named by the project then stay pending, shown by a star after the name,
    // until a double click reads them.
    w.AutoScan1->trigger();
    OpenProject();
    const std::string root = dir / "Demo.dpr";
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas* [3]\n\tUtil.pas* [4]\n");

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* viewport = w.TVProjectlist->viewport();
    // The item's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the tree widget. The double click also selects Main.pas, hence the "<", and its two
    // units appear below it, pending in their turn.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.TVProjectlist->ItemRect(At({0, 0})).center());
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] + <\n\t\tUtil.pas* [4]\n\t\tHelper.pas* [5]\n\tUtil.pas* [4]\n");
    EXPECT_EQ(ListLines().front(), "unit Main;");
    EXPECT_EQ(w.Panels[0]->text(), "Info");

    // A double click beside the nodes with nothing selected does nothing.
    w.TVProjectlist->clearSelection();
    // Five pixels in from the bottom left corner is bare background as long as the tree's five
    // rows do not fill the viewport. A taller project or a lower window would put a node there.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 5));
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas* [4]\n\t\tHelper.pas* [5]\n\tUtil.pas* [4]\n");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(WindowTest, ADoubleClickOnANodeThatIsNotPendingOnlyMakesItCurrent)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject(); // every node scanned; the list shows Helper.pas
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const std::vector<std::string> lines = ListLines();
    const QString status = w.Panels[0]->text();
    // Reading the same file again would leave the same lines, so comparing texts cannot show a
    // needless reload. The model's reset signal can.
    QSignalSpy reloads(w.LinesModel, &QAbstractItemModel::modelReset);
    QWidget* viewport = w.TVProjectlist->viewport();
    const TTreeNode* none = nullptr;

    struct Case {
        const char* name;
        std::vector<int> selected, clicked; // an empty path: nothing selected, below the nodes
        std::vector<int> current;           // the node that becomes current; empty: unchanged
    } cases[] = {
        {"the project's node", {}, {0}, {0}},
        {"a scanned node", {}, {0, 0}, {0, 0}},
        {"a node whose file was not found", {}, {0, 0, 1, 0}, {0, 0, 1, 0}},
        {"below the nodes, a scanned node selected", {0, 1}, {}, {0, 1}},
        {"below the nodes, nothing selected", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Selecting a node may close the one selected before it, so the cases would otherwise hand
        // each other a partly closed tree, and the nodes to click might have no place on screen.
        w.TreeModel->ExpandAll();
        if (c.selected.empty())
            w.TVProjectlist->clearSelection();
        else
            Select(c.selected);
        // The user has moved the list's selection.
        w.LtbCurrentFile->setCurrentIndex(w.LinesModel->index(1));
        // Cleared after the set-up and just before the click, so that only resets caused by the
        // double click are counted.
        reloads.clear();
        const TTreeNode* before = w.Scanner.CurrentNode;
        const QPoint at = c.clicked.empty() ? QPoint(5, viewport->height() - 5)
                                            : w.TVProjectlist->ItemRect(At(c.clicked)).center();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        EXPECT_EQ(w.Scanner.CurrentNode, c.current.empty() ? before : NodeAt(c.current));
        // In the last case the current node is compared with itself from before the click, which
        // would also hold if both were null. This rules that out.
        EXPECT_NE(w.Scanner.CurrentNode, none);
        EXPECT_EQ(reloads.count(), 0);
        EXPECT_EQ(ListLines(), lines);
        EXPECT_EQ(ListRow(), 1);
        EXPECT_EQ(w.Panels[0]->text(), status);
    }
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

// Each unit uses just the next one, so depth is as large as the number of files. Anything that
// recursed once per level, in building, expanding, searching or drawing, would run out of stack
// here, and anything that went over all nodes for each node would break the time limit.
TEST_F(WindowTest, AChainFiftyThousandLevelsDeepOpensExpandedAndFindShowsItsEnd)
{
    // Chain.dpr uses U0, U0 uses U1 in its interface, ... U50000 uses nothing. The files go
    // to a memory-backed folder where there is one: fifty thousand files on a busy disk take minutes.
    const int last = 50000;
    std::error_code error;
    // The form with an error code gives false where /dev/shm does not exist, instead of throwing;
    // the system's temp folder is used then.
    const bool inMemory = std::filesystem::is_directory("/dev/shm", error);
    TTempDir chain(inMemory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path());
    TChangeDir into(chain.Path());
    chain.Write("Chain.dpr", "program Chain;\r\nuses U0;\r\nbegin\r\nend.\r\n");
    for (int i = 0; i <= last; ++i)
        chain.Write("U" + std::to_string(i) + ".pas",
                  "unit U" + std::to_string(i) + ";\r\ninterface\r\n" +
                      (i < last ? "uses U" + std::to_string(i + 1) + ";\r\n" : std::string()) +
                      "implementation\r\nend.\r\n");
    // Both settings files exist but are empty, so start-up reports no error and the check for no
    // errors after opening holds.
    chain.Write("sysunits.dat", "");
    chain.Write("path.dat", "");
    TFrmMain& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Started after the files are written and the window is up, so the time covers only opening,
    // expanding, finding and drawing.
    QElapsedTimer clock;
    clock.start();
    dialogs.OpenAnswers.push_back(Q(chain / "Chain.dpr"));
    w.BtnOpen->click(); // Auto Expand is on
    QTest::qWait(0);
    ASSERT_EQ(dialogs.Errors, std::vector<QString>{});
    // 50,002 nodes: the project plus U0 to U50000. The project is at level 0 and U0 at level 1, so
    // U50000 is at level 50,001. With one node per level and all of them open, that is also its
    // row.
    ASSERT_EQ(w.Scanner.Tree.Count(), std::size_t{last + 2});
    EXPECT_EQ(w.TreeModel->rowCount(), last + 2); // every node open and shown
    const TTreeNode* deepest = w.Scanner.Tree.FindNodeByText("U50000.pas");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->Level(), std::size_t{last + 1});

    w.FindOpen();
    QTest::keyClicks(w.FindBar->Edit, "U50000");
    QTest::qWait(0);
    EXPECT_EQ(w.SelectedNode(), deepest);
    const QModelIndex row = w.TreeModel->IndexOf(deepest);
    EXPECT_EQ(row.row(), last + 1);
    const QRect item = w.TVProjectlist->ItemRect(row);
    // Being selected is not enough: the item's whole rectangle must lie inside the viewport,
    // sideways as well as up and down, so the view has to have scrolled to it.
    EXPECT_TRUE(w.TVProjectlist->viewport()->rect().contains(item));
    // It is drawn: the selected node's arrow shows where its picture goes.
    const QImage shot = w.TVProjectlist->viewport()->grab().toImage();
    const QRgb arrow = IconPictures()[0].toImage().pixel(10, 5);
    EXPECT_GT(CountColour(shot, item, arrow), 10);
    std::cout << last + 2 << " levels: open, expand, find and draw in " << clock.elapsed() << " ms\n";
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST_F(WindowTest, ShowDetailsAndShowFileActOnTheSelectedNode)
{
    WriteProject();
    TFrmMain& w = Start();
    w.AutoScan1->trigger();
    OpenProject();
    // Main.pas must be read first: Helper.pas, at {0, 0, 1}, is one of its units and has no node
    // before that. The slot is called directly and works on the selected node, so no window needs
    // to be shown.
    Select({0, 0});
    w.TVProjectlistDblClick();
    Select({0, 0, 1});
    w.TVProjectlistDblClick();
    const std::string root = dir / "Demo.dpr";
    ASSERT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas* [4]\n\t\tHelper.pas [5] + <\n"
                                 "\t\t\tMissing.pas* [4]\n\tUtil.pas* [4]\n");

    // `index` is the node's place counted from the top through the whole tree: project 0, Main.pas
    // 1, Util.pas 2, Helper.pas 3, Missing.pas 4, and -1 with nothing selected. The order of the
    // cases matters: the last two show no file, so the list still holds the lines of Util.pas, and
    // the last keeps the status that Missing.pas left.
    struct Case {
        const char* name;
        std::vector<int> path;
        QString details, index;
        std::string firstLine, status;
    } cases[] = {
        {"root", {0}, "No object found", "0", "program Demo;", "Info"},
        {"scanned", {0, 0}, "Unit Name :Main.pas*", "1", "unit Main;", "Info"},
        {"pending", {0, 0, 0}, "Unit Name :Util.pas*", "2", "unit Util;", "Info"},
        {"missing: the list keeps its lines", {0, 0, 1, 0}, "Unit Name :Missing.pas*", "4", "unit Util;",
         "Can't load file : Missing.pas"},
        {"none selected", {}, "No object found", "-1", "unit Util;", "Can't load file : Missing.pas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (const TTreeNode* node = NodeAt(c.path); node && !c.path.empty())
            w.SelectNode(node); // its ancestors opened, as Find does
        else
            w.TVProjectlist->clearSelection();
        w.ShowDetails1->trigger();
        EXPECT_EQ(dialogs.Messages.back(), c.details);
        EXPECT_EQ(w.Panels[1]->text(), c.index);
        w.ShowFile1->trigger();
        EXPECT_EQ(ListLines().front(), c.firstLine);
        // Show File leaves no line selected, unlike a scan, which leaves the last line selected.
        EXPECT_EQ(ListRow(), -1);
        EXPECT_EQ(w.Panels[0]->text(), c.status.c_str());
    }
    // Show File leaves the marks alone.
    EXPECT_EQ(At({0, 0, 0}).data().toString(), "Util.pas*");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(WindowTest, AnErrorEndsTheCommandInTheErrorBox)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject("Nope.dpr");
    const std::string root = dir / "Nope.dpr";
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{Q("Cannot open file " + root + ".")});
    // The root node stays; the expansion of the Open button did not run.
    EXPECT_EQ(ViewText(), root + " [1]\n");
    // The name is kept even though the file could not be opened.
    EXPECT_EQ(w.Scanner.ProjectFileName, root);
    // The window goes on.
    OpenProject();
    // Still one error, the one from Nope.dpr: the second opening added none. The project's node
    // then has its two units, so the failed build left nothing behind that hinders the next.
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(NodeAt({0})->Children().size(), 2u);
}

TEST_F(WindowTest, SelectingExpandsAndCollapsesTheNodeSelectedBefore)
{
    WriteProject();
    TFrmMain& w = Start();
    // Turned off, so that opening the project leaves the tree closed and each "+" below comes from
    // a selection.
    w.AutoExpandResults1->trigger();
    OpenProject();
    const std::string root = dir / "Demo.dpr";
    Select({0});
    Select({0, 0});
    // The root holds the new selection, so it stays open.
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] + <\n\t\tUtil.pas [4]\n\t\tHelper.pas [5]\n"
                                 "\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");
    Select({0, 0, 1});
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]\n\t\tHelper.pas [5] + <\n"
                                 "\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");
    // Only the node selected just before is closed, and only if it does not hold the new
    // selection. Helper.pas closes; Main.pas stays open although Util.pas at {0, 1} is not below
    // it, because it was not the last one selected.
    Select({0, 1});
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]\n\t\tHelper.pas [5]\n"
                                 "\t\t\tMissing.pas [4]\n\tUtil.pas [4] <\n");
}

TEST_F(WindowTest, ARightClickOpensThePopupWithoutSelecting)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Select({0, 1});
    QWidget* viewport = w.TVProjectlist->viewport();
    const QPoint onMain = w.TVProjectlist->ItemRect(At({0, 0})).center();
    // QTest sends just the mouse events to the widget. The context menu event that the window
    // system would add has to be sent by hand, here between press and release.
    QTest::mousePress(viewport, Qt::RightButton, {}, onMain);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onMain, viewport->mapToGlobal(onMain));
    QApplication::sendEvent(viewport, &menu);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, onMain);
    EXPECT_TRUE(w.PopTreeMenu->isVisible());
    EXPECT_EQ(w.SelectedNode(), TTreeModel::NodeOf(At({0, 1})));
    w.PopTreeMenu->hide();
    w.ShowDetails1->trigger();
    // 5 is the Util.pas that was selected before. Had the right click moved the selection to
    // Main.pas, this would be 1.
    EXPECT_EQ(w.Panels[1]->text(), "5");
}

TEST_F(WindowTest, AnEditInPlaceIsTheTextOfLaterCommands)
{
    WriteProject();
    // The node is renamed to this unit below, so the file has to exist. Extra.pas is named nowhere
    // else, so its node proves that the edited text, and not Util.pas, decided which file was
    // read.
    dir.Write("Ünit.pas", "unit Ünit;\r\ninterface\r\nuses Extra;\r\nimplementation\r\nend.\r\n");
    TFrmMain& w = Start();
    w.AutoScan1->trigger();
    OpenProject();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Select({0, 1});
    QTest::keyClick(w.TVProjectlist, Qt::Key_F2);
    // The editor exists only while the node is being edited, which F2 starts. Its text includes
    // the star of a pending node, and the new text keeps that star.
    auto* editor = w.TVProjectlist->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Util.pas*");
    editor->setText("Ünit.pas*");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(0); // the editor hands its text over once the key is handled
    const TTreeNode* node = w.Scanner.Tree.TopLevel()[0]->Children()[1];
    EXPECT_EQ(node->Text(), "\xC3\x9Cnit.pas*"); // stored as UTF-8

    w.TVProjectlistDblClick();
    EXPECT_EQ(ViewText(), dir / "Demo.dpr" + " [1] +\n\tMain.pas* [3]\n\tÜnit.pas [4] + <\n\t\tExtra.pas* [4]\n");
}

TEST_F(WindowTest, ASelectedNodeShowsTheArrowAndCutOffTextsGetATip)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRgb arrow = IconPictures()[0].toImage().pixel(10, 5); // the arrow's body
    // Takes a new picture of the view at each call, so it must run after the selection has been
    // drawn; hence the waits between selecting and counting. The 0 before any selection shows that
    // the colour does not occur in an ordinary row, and "more than 10" leaves room for how the
    // arrow is drawn.
    auto arrowPixels = [&](std::initializer_list<int> path) {
        const QImage shot = w.TVProjectlist->viewport()->grab().toImage();
        return CountColour(shot, w.TVProjectlist->visualRect(At(path)), arrow);
    };
    EXPECT_EQ(arrowPixels({0, 0}), 0);
    Select({0, 0});
    QTest::qWait(0);
    EXPECT_GT(arrowPixels({0, 0}), 10);
    Select({0, 1});
    QTest::qWait(0);
    EXPECT_EQ(arrowPixels({0, 0}), 0);
    EXPECT_GT(arrowPixels({0, 1}), 10);

    TUnitTreeView* tree = w.TVProjectlist;
    // Leaves the tree roughly 123 pixels: too narrow for the project's full path, wide enough for
    // Util.pas.
    w.Splitter1->setSizes({400, 123});
    QTest::qWait(0);
    EXPECT_TRUE(tree->IsCutOff(At({0})));         // the project's full path
    EXPECT_FALSE(tree->IsCutOff(At({0, 1})));     // Util.pas
    // Scrolled fully to the right, the start of Util.pas is outside the view, so a text cut off at
    // its left end counts as well, even though it would fit the width.
    tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
    EXPECT_TRUE(tree->IsCutOff(At({0, 1})));      // scrolled out at the left
}

TEST_F(WindowTest, AboutShowsTheAboutWindowModally)
{
    WriteProject();
    TFrmMain& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    bool aboutShown = false;
    QWidget* owner = nullptr;
    // Set up before the command, because trigger() does not return while the modal window is open.
    // The timer fires inside that window's event loop and closes it; without the close the test
    // would hang. If no modal window comes up, aboutShown stays false.
    QTimer::singleShot(0, [&] {
        if (QWidget* shown = QApplication::activeModalWidget()) {
            aboutShown = shown->inherits("TFrmAbout");
            owner = shown->parentWidget();
            shown->close();
        }
    });
    w.About1->trigger();
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(owner, &w);
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST(QtDialogs, BoxesCarryTheApplicationTitle)
{
    struct Case {
        const char* name;
        std::function<void(TQtDialogs&)> show;
        QMessageBox::Icon icon;
    } cases[] = {
        {"error box", [](TQtDialogs& d) { d.ErrorBox(nullptr, "Cannot open file x."); }, QMessageBox::Critical},
        {"plain message", [](TQtDialogs& d) { d.Message(nullptr, "Cannot open file x."); }, QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, text;
        QMessageBox::Icon icon{};
        QMessageBox::StandardButtons buttons;
        bool modal = false;
        // The box blocks show() below, so it is inspected from a timer that fires in its event
        // loop, and its values are copied out because they are needed after it has closed.
        // ASSERT_NE leaves only the lambda, not the test; the empty title and text then fail the
        // checks at the end.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            modal = box->isModal();
            box->accept();
        });
        TQtDialogs dialogs;
        c.show(dialogs);
        EXPECT_EQ(title, "Quillmont");
        EXPECT_EQ(text, "Cannot open file x.");
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, QMessageBox::Ok);
        EXPECT_TRUE(modal);
    }
}

/// True when the application has a display name of its own: without one the display name
/// follows the application name.
bool HasOwnDisplayName()
{
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName(name + "~");
    // With the name changed for a moment from Quillmont to Quillmont~, a display name that follows
    // it also reads Quillmont~ and the result is false. One that was set by itself stays as it was
    // and differs. The old name is put back before returning.
    const bool own = QApplication::applicationDisplayName() != QApplication::applicationName();
    QApplication::setApplicationName(name);
    return own;
}

/// The title the window system is given for `widget`'s window, put together as Qt's platform
/// windows do: the title of the window's handle, followed by " \u2014 " and the display name
/// when the application has one of its own and the title does not end with it, the
/// application name in place of an empty title.
QString TitleGivenToWindowSystem(QWidget* widget)
{
    widget->winId(); // gives the widget its window handle
    const QString title = widget->windowHandle()->title();
    const QString display = QApplication::applicationDisplayName();
    if (HasOwnDisplayName() && !title.endsWith(display))
        return title.isEmpty() ? display : title + QString::fromUtf8(" \u2014 ") + display;
    return title.isEmpty() ? QApplication::applicationName() : title;
}

// The titles must reach the window system without an added application name. That holds only while
// the application has a name but no separate display name, so setting one in SetApplicationTitle
// would make the first title here fail.
TEST_F(WindowTest, TheWindowSystemIsGivenEachTitleAsItStands)
{
    // The application as the program sets it up.
    const QString savedName = QApplication::applicationName();
    // Changes the name of the one QApplication that all tests share, which is why the old name is
    // saved above and put back at the end.
    SetApplicationTitle();
    EXPECT_EQ(QApplication::applicationName(), "Quillmont");
    TFrmMain& w = Start();
    TFrmAbout about(&w);
    auto open = MakeFileDialog(&w, w.OpenProject, QFileDialog::AcceptOpen);
    // The save dialog has no title of its own: the toolkit's dialog shows its default.
    auto save = MakeFileDialog(&w, w.SaveDialog1, QFileDialog::AcceptSave);
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), "x", QMessageBox::Ok, &w);
    EXPECT_EQ(TitleGivenToWindowSystem(open.get()), "Delphi project File");
    EXPECT_EQ(TitleGivenToWindowSystem(&about), "About");
    EXPECT_EQ(TitleGivenToWindowSystem(save.get()), "Save As");
    EXPECT_EQ(TitleGivenToWindowSystem(&w), "Veltrane Software - Quillmont");
    EXPECT_EQ(TitleGivenToWindowSystem(&box), "Quillmont");
    QApplication::setApplicationName(savedName);
}

TEST(QtDialogs, ATypedPatternFiltersTheListAndChoosesNothing)
{
    TTempDir folder;
    for (const char* name : {"Demo.dpr", "a.lst", "B.LST", "notes.txt", "lib/Util.pas", "lib/x.lst"})
        folder.Write(name, "");
    TFileDialogState state{"Delphi project File", "Delphi Projects|*.DPR", "*.lst", ""};
    // The state names no file, so the dialog starts in the current folder, which therefore has to
    // be the temp folder before the dialog is made.
    TChangeDir here(folder.Path());
    auto dialog = MakeFileDialog(nullptr, state, QFileDialog::AcceptOpen);
    dialog->show();
    // Object names inside Qt's own file dialog. A dialog of the platform has no such children, and
    // both pointers would be null.
    auto* list = dialog->findChild<QListView*>("listView");
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(list && edit);
    // Waits up to 500 times 10 ms, about five seconds, for `atLeast` rows, then 20 ms more so that
    // rows too many would show as well. The names are sorted by character code, capitals first, so
    // B.LST comes before a.lst in the expected lists.
    auto shown = [&](int atLeast) {
        // The folder is listed by a thread of its own.
        for (int wait = 0; wait < 500 && list->model()->rowCount(list->rootIndex()) < atLeast; ++wait)
            QTest::qWait(10);
        QTest::qWait(20);
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            names << list->model()->index(row, 0, list->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    // Folders pass the filter whatever their name, so "lib" is listed beside the one project file.
    EXPECT_EQ(shown(2), (QStringList{"Demo.dpr", "lib"}));

    struct Case {
        const char* name;
        const char* typed;
        QStringList listed;
        const char* folder; // below the temp folder
    } cases[] = {
        {"a pattern, any letter case", "*.lst", {"B.LST", "a.lst", "lib"}, ""},
        {"two patterns", "*.txt; *.dpr", {"Demo.dpr", "lib", "notes.txt"}, ""},
        {"a folder and a pattern", "lib/*.pas", {"Util.pas"}, "/lib"},
    };
    // The cases share one dialog and build on each other: the third moves it into lib, and the
    // name typed after the loop is looked up there. A new case that changes folder has to go
    // before that one, or the last checks must change with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText(c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "nothing chosen";
        EXPECT_EQ(dialog->result(), 0);
        EXPECT_EQ(shown(static_cast<int>(c.listed.size())), c.listed);
        EXPECT_EQ(dialog->directory().absolutePath(), Q(folder.Path().string() + c.folder));
    }
    // A name without a pattern is chosen.
    edit->setText("x.lst");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The bare name was completed with the folder the dialog stood in, lib, and not with the temp
    // folder it started in.
    EXPECT_EQ(dialog->selectedFiles(), QStringList{Q(folder / "lib/x.lst")});
}

TEST(QtDialogs, TheProjectFilterListsProjectFilesInAnyLetterCase)
{
    TTempDir folder;
    for (const char* name : {"Demo.dpr", "DEMO2.DPR", "Other.Dpr", "Main.pas", "notes.txt"})
        folder.Write(name, "");
    // The pieces are turned into Qt's forms, as the checks below show: "Delphi Projects|*.DPR"
    // becomes "Delphi Projects (*.DPR)", "*.prj" becomes the suffix "prj", and the folder of the
    // file name becomes the dialog's folder.
    TFileDialogState state{"Delphi project File", "Delphi Projects|*.DPR", "*.prj", Q(folder / "Demo.dpr")};
    auto dialog = MakeFileDialog(nullptr, state, QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->windowTitle(), "Delphi project File");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Delphi Projects (*.DPR)"});
    EXPECT_EQ(dialog->defaultSuffix(), "prj");
    EXPECT_EQ(dialog->directory().absolutePath(), Q(folder.Path().string()));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile); // a typed name need not exist

    dialog->show();
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    QStringList shown;
    // The folder is listed by a thread of its own.
    for (int wait = 0; wait < 500 && list->model()->rowCount(list->rootIndex()) < 3; ++wait)
        QTest::qWait(10);
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
    shown.sort();
    // The pattern *.DPR takes all three spellings and leaves out Main.pas and notes.txt. DEMO2.DPR
    // sorts before Demo.dpr because a capital E comes before a small e.
    EXPECT_EQ(shown, (QStringList{"DEMO2.DPR", "Demo.dpr", "Other.Dpr"}));
}

} // namespace
