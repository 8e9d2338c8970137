/*
 * Builds the main window by hand and ties a scanner session to its views: the unit tree, the lines
 * of the current file, a graph of the units and a table of them. A command from a menu, button or
 * shortcut goes through Run, which turns an exception into an error box, and changes the Scanner;
 * the models and views are then told to show it again. Model resets carry the change onward: the
 * unit graph is dropped before the tree's nodes go and made again afterwards for the docks that
 * are open. The tree's selection links the views, with finding_ and choosing_ telling the
 * selection handler who caused a change. Menus, layout, connections and session start must come in
 * that order, and the views are taken off their models before the session ends.
 */
#include "fmMain.h"

#include "BuildBar.h"
#include "BusyLine.h"
#include "FindBar.h"
#include "GraphPane.h"
#include "LinesModel.h"
#include "Pictures.h"
#include "ResultsList.h"
#include "TreeModel.h"
#include "UnitTreeView.h"
#include "UnitsPane.h"

#include "about/fmAbout.h"
#include "analysis/AnalysisText.h"
#include "analysis/BuildSummary.h"
#include "analysis/GraphExport.h"
#include "analysis/ScopeDot.h"
#include "analysis/TreeFind.h"
#include "analysis/UnusedUnits.h"
#include "core/Errors.h"
#include "core/Strings.h"
#include "core/TextCodec.h"
#include "core/TextLines.h"
#include "lists/SettingsLists.h"
#include "overview/OverviewFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The client size sets the first size of the window and how the splitter divides it; the outer
// size serves only to centre the window on its screen.
constexpr int kClientWidth = 523, kClientHeight = 446;
constexpr int kOuterWidth = 531, kOuterHeight = 492;
constexpr int kControlBarHeight = 40;
// Left, top, width and height, with the top counted from the tool strip; BuildLayout moves it up
// by the strip's height.
const QRect kEditPanelPlace(200, 72, 345, 281);

// Turns the session's byte strings into text for display. Names and messages from the scanner or
// the graph pass through here before they reach a widget, so that their bytes are decoded in one
// way.
QString Shown(const std::string& bytes) { return QString::fromStdString(ToUtf8(bytes)); }

QFont WindowFont()
{
    // The families are tried in order until one is installed. The size is in pixels, not points,
    // because buttons and panels below have fixed pixel places that text growing with the screen's
    // resolution would overflow.
    QFont font;
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans"});
    font.setPixelSize(11);
    return font;
}

/// Shows the current-file lines when a command ends, also when it ends by an error.
struct TCurrentFileView {
    // Must be set and must not throw: a destructor is noexcept by default, so an exception leaving
    // it would end the program. What it captures by reference has to be declared before the guard.
    std::function<void()> show;
    ~TCurrentFileView() { show(); }
};

} // namespace

// The order of the steps matters: the layout makes the widgets that BindControls connects, and
// FormCreate writes into panels, menu checks and legend pictures that must exist by then.
TFrmMain::TFrmMain(IDialogs& dialogs, QWidget* parent, bool userSettingsWhenNone)
    : TGradientForm(parent), dialogs_(dialogs), userSettingsWhenNone_(userSettingsWhenNone)
{
    setObjectName("FrmMain");
    setWindowTitle("Veltrane Software - Quillmont");
    CaptionFont = QFont("MS Sans Serif");
    CaptionFont.setPixelSize(9);
    CaptionFont.setBold(true);
    setFont(WindowFont());
    // The window's own context menu would offer to hide the tool strip.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Without this the window gets no drag events, and dragEnterEvent and dropEvent would not be
    // called.
    setAcceptDrops(true);

    // One dialog state serves both opening a project and loading an overview, so the file name
    // kept by one is there for the other.
    OpenProject.Title = "Delphi project File";
    OpenProject.Filter = "Delphi Projects|*.DPR|Lazarus Projects|*.lpr|Delphi Project Files|*.dproj;*.dpk|"
                         "Lazarus Project Files|*.lpi;*.lpk";
    OpenProject.DefaultExt = "*.prj";
    ExportDialog.Title = "Export Graph";
    ExportDialog.Filter = "Graphviz DOT|*.dot|GraphML|*.graphml|JSON|*.json";
    ExportDialog.DefaultExt = "*.dot";
    PictureDialog.Title = "Save Picture";
    PictureDialog.Filter = "SVG picture|*.svg|PNG picture|*.png";
    PictureDialog.DefaultExt = "*.svg";

    BuildMenus();
    BuildLayout();
    BindControls();

    // The menu bar lies inside the main window's own size, so its height is added to leave the
    // client height whole.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(kOuterWidth / 2, kOuterHeight / 2));

    // Last, since an unreadable settings file is reported from here in a box over the window.
    FormCreate();
}

// The body runs while the widgets and members still exist. Child widgets are deleted only later,
// by the base class, after this class's members are gone, so whatever leads from a widget to a
// member has to be cut here.
TFrmMain::~TFrmMain()
{
    // The docks hide while the window goes: their menu items are no longer there to follow.
    for (QDockWidget* d : {DockGraph, DockUnits})
        disconnect(d, nullptr, this, nullptr);
    FormDestroy();
}

void TFrmMain::BuildMenus()
{
    // The object name is what findChild and style sheets know an item by, so renaming one can
    // break code outside the menu.
    auto action = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    auto separator = [this](QMenu* menu, const char* name) {
        QAction* a = menu->addSeparator();
        a->setObjectName(name);
        return a;
    };
    // Checked is only the starting state. FormCreate sets the option items from the Scanner; the
    // legend's item keeps the check, which matches a legend that starts out shown.
    auto check = [](QAction* a) {
        a->setCheckable(true);
        a->setChecked(true);
        return a;
    };

    File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    OpenprojectFile1 = action(File1, "OpenprojectFile1", "&Open Project File");
    BuildProjectOverView1 = action(File1, "BuildProjectOverView1", "&Build Project Over View");
    N1 = separator(File1, "N1");
    SaveProjectOverview1 = action(File1, "SaveProjectOverview1", "&Save Project Overview");
    LoadProjectOverview1 = action(File1, "LoadProjectOverview1", "&Load Project Overview");
    N2 = separator(File1, "N2");
    Exit1 = action(File1, "Exit1", "&Exit");

    Options1 = menuBar()->addMenu("Options");
    Options1->setObjectName("Options1");
    AutoScan1 = check(action(Options1, "AutoScan1", "AutoScan"));
    AutoExpandResults1 = check(action(Options1, "AutoExpandResults1", "Auto Expand Results"));
    HideSystemUnits1 = check(action(Options1, "HideSystemUnits1", "Hide System Units"));
    PascalSyntax1 = action(Options1, "PascalSyntax1", "Pascal Syntax");
    PascalSyntax1->setCheckable(true);
    N3 = separator(Options1, "N3");
    AddtoSystemUnits1 = action(Options1, "AddtoSystemUnits1", "Edit System Units");
    EditPath1 = action(Options1, "EditPath1", "Edit Paths");
    EditDefines1 = action(Options1, "EditDefines1", "Edit Defines");

    Analysis1 = menuBar()->addMenu("Analysis");
    Analysis1->setObjectName("Analysis1");
    UsedBy1 = action(Analysis1, "UsedBy1", "Used By");
    WhyLinked1 = action(Analysis1, "WhyLinked1", "Why Linked");
    Cycles1 = action(Analysis1, "Cycles1", "Cycles");
    UnresolvedUnits1 = action(Analysis1, "UnresolvedUnits1", "Unresolved Units");
    UnusedUnits1 = action(Analysis1, "UnusedUnits1", "Unused Units");
    N4 = separator(Analysis1, "N4");
    ExportGraph1 = action(Analysis1, "ExportGraph1", "Export Graph...");
    N5 = separator(Analysis1, "N5");
    // The key is the window's own shortcut, shown beside the caption: no menu item has one.
    Find1 = action(Analysis1, "Find1", "&Find...\tCtrl+F");

    View1 = menuBar()->addMenu("View");
    View1->setObjectName("View1");
    ViewGraph1 = action(View1, "ViewGraph1", "Graph\tCtrl+G");
    // A checkable action flips its own check before its handler runs, so the handlers ask the dock
    // whether it is shown, and the dock's visibility then sets the check.
    ViewGraph1->setCheckable(true);
    ViewUnits1 = action(View1, "ViewUnits1", "Units Table\tCtrl+T");
    ViewUnits1->setCheckable(true);

    Graph1 = menuBar()->addMenu("Graph");
    Graph1->setObjectName("Graph1");
    SaveGraphPicture1 = action(Graph1, "SaveGraphPicture1", "Save Picture...");

    Help1 = menuBar()->addMenu("Help");
    Help1->setObjectName("Help1");
    About1 = action(Help1, "About1", "About");
    Legand1 = check(action(Help1, "Legand1", "Legand"));

    // Belongs to no menu bar entry: the tree's context menu request, connected in BindControls,
    // pops it up.
    PopTreeMenu = new QMenu(this);
    PopTreeMenu->setObjectName("PopTreeMenu");
    ShowFile1 = action(PopTreeMenu, "ShowFile1", "Show File");
    ShowDetails1 = action(PopTreeMenu, "ShowDetails1", "Show Details");
}

void TFrmMain::BuildLayout()
{
    // Position in the list has meaning: 0 goes to the tree view here, and FormCreate takes 3, 4
    // and 5 for the legend. value() gives an empty picture for a position past the end instead of
    // failing.
    const QList<QPixmap> icons = IconPictures();

    // The tool strip: one band holding the four picture buttons.
    ControlBar1 = new QToolBar(this);
    ControlBar1->setObjectName("ControlBar1");
    ControlBar1->setAllowedAreas(Qt::TopToolBarArea);
    ControlBar1->setFloatable(false);
    ControlBar1->setFixedHeight(kControlBarHeight);
    addToolBar(Qt::TopToolBarArea, ControlBar1);
    Panel1 = new QWidget;
    Panel1->setObjectName("Panel1");
    // The left edge of the last button plus its width, 304 + 65 = 369. A button added on the right
    // needs the sum changed too, or the panel cuts it off.
    Panel1->setFixedSize(304 + 65, 30);
    // The buttons have fixed places without a layout. At 65 wide, Open ends at 65 and Build begins
    // at 72, a gap of 7; Build ends at 137 and Load begins at 160, a gap of 23 that sets the pairs
    // apart.
    auto button = [this](const char* name, const char* caption, int x, const char* picture) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(name);
        b->setGeometry(x, 0, 65, 30);
        b->setIcon(ToolbarIcon(picture));
        b->setIconSize(QSize(24, 24));
        return b;
    };
    BtnOpen = button("BtnOpen", "&Open", 0, "project");
    BtnBuild = button("BtnBuild", "&Build", 72, "project");
    BtnLoad = button("BtnLoad", "&Load", 160, "load");
    BtnOverViewSave = button("BtnOverViewSave", "&Save", 232, "save");
    BtnGraph = button("BtnGraph", "&Graph", 304, "graph");
    BtnGraph->setCheckable(true);
    BtnGraph->setToolTip("Show the graph of the units beside the tree (Ctrl+G)");
    ControlBar1->addWidget(Panel1);

    auto* client = new QWidget;
    client->setObjectName("ClientArea");
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Shown from the first build on: until then the window keeps its table's layout.
    BuildBar = new TBuildBar;
    BuildBar->hide();
    column->addWidget(BuildBar);
    PnlOutOfDate = new TOutOfDateBar;
    column->addWidget(PnlOutOfDate);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    // Neither side can be dragged down to nothing, so a view cannot vanish behind the handle.
    Splitter1->setChildrenCollapsible(false);

    LinesModel = new TLinesModel(Scanner.CurrentFile, this);
    LtbCurrentFile = new TLinesView;
    LtbCurrentFile->setObjectName("LtbCurrentFile");
    LtbCurrentFile->setModel(LinesModel);
    Splitter1->addWidget(LtbCurrentFile);

    // The model works on the Scanner's tree itself, so changes to that tree that replace nodes
    // have to go through the model's Reset.
    TreeModel = new TTreeModel(Scanner.Tree, this);
    TreeModel->SetScanner(&Scanner);
    TreeModel->SetIcons({icons.begin(), icons.end()});
    TVProjectlist = new TUnitTreeView(icons.value(0));
    TVProjectlist->setObjectName("TVProjectlist");
    TVProjectlist->setModel(TreeModel);
    Splitter1->addWidget(TVProjectlist);
    // Factors 0 and 1 give the width gained by a wider window to the tree, while the file's lines
    // keep theirs.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The first widths add up to the client width: 177 for the lines, 3 for the handle and 523 -
    // 177 - 3 = 343 for the tree.
    Splitter1->setSizes({177, kClientWidth - 177 - 3});
    column->addWidget(Splitter1, 1);

    FindBar = new TFindBar;
    column->addWidget(FindBar);
    Results = new TResultsList(this);

    // The legend: three sunken frames, each an image and its label.
    PnlLegand = new QFrame;
    PnlLegand->setObjectName("PnlLegand");
    PnlLegand->setFixedHeight(27);
    auto* legend = new QHBoxLayout(PnlLegand);
    legend->setContentsMargins(2, 2, 2, 2);
    legend->setSpacing(4);
    // Returns the image and not its frame, because FormCreate fills the picture in later. The
    // frame is reached through parentWidget(), so a tip set on it covers both picture and caption.
    auto entry = [&](const char* name, const char* caption) {
        auto* frame = new QFrame;
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(3, 2, 6, 2);
        row->setSpacing(4);
        auto* image = new QLabel;
        image->setObjectName(name);
        image->setFixedSize(16, 16);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(image);
        row->addWidget(new QLabel(caption));
        legend->addWidget(frame);
        return image;
    };
    ImgLegandForm = entry("ImgLegandForm", "Form");
    ImgLegandInterunit = entry("ImgLegandInterunit", "Interface Unit");
    ImgLegandImpUnit = entry("ImgLegandImpUnit", "Implementation Unit");
    // Units the Pascal syntax did not find: those the compiler brings, and missing ones.
    ImgLegandLibrary = entry("ImgLegandLibrary", "Library Unit");
    ImgLegandLibrary->parentWidget()->setToolTip(TTreeModel::LibraryUnitTip());
    ImgLegandMissing = entry("ImgLegandMissing", "Not Found");
    ImgLegandMissing->parentWidget()->setToolTip(TTreeModel::MissingUnitTip());
    legend->addStretch(1);
    column->addWidget(PnlLegand);
    setCentralWidget(client);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFixedHeight(19);
    const char* texts[] = {"Info", "ID"};
    const int widths[] = {150, 50};
    // The first panel takes the scanner's status texts, the second the index that
    // ShowDetails1Click reports.
    for (int i = 0; i < 2; ++i) {
        Panels[i] = new QLabel(texts[i]);
        Panels[i]->setObjectName(QString("Panel%1").arg(i));
        Panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(Panels[i]);
    }
    PnlBuildSummary = new TElidedLabel;
    PnlBuildSummary->setObjectName("PnlBuildSummary");
    PnlBuildSummary->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Ignored keeps a long summary from widening the window's minimum size: the label takes the
    // room left over, and its tool tip holds the whole text.
    PnlBuildSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(PnlBuildSummary, 1);
    BusyLine = new TBusyLine;
    StatusBar1->addPermanentWidget(BusyLine);
    setStatusBar(StatusBar1);

    // The graph and the table of units, docked beside the tree and hidden until asked for;
    // closing a dock unchecks its menu item.
    auto dock = [this](const char* name, const char* title, QWidget* inside, Qt::DockWidgetArea area) {
        // The dock is hidden before BindControls connects visibilityChanged, so this first hiding
        // sets off no handler.
        auto* d = new QDockWidget(title, this);
        d->setObjectName(name);
        d->setWidget(inside);
        d->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
        addDockWidget(area, d);
        d->hide();
        return d;
    };
    GraphPane = new TGraphPane;
    DockGraph = dock("DockGraph", "Graph", GraphPane, Qt::RightDockWidgetArea);
    UnitsPane = new TUnitsPane;
    DockUnits = dock("DockUnits", "Units", UnitsPane, Qt::BottomDockWidgetArea);

    // The list editor's panel, over the tree; its place is given in the window's client area,
    // which begins at the tool strip's top.
    PnlEditlines = new QFrame(client);
    PnlEditlines->setObjectName("PnlEditlines");
    PnlEditlines->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PnlEditlines->setAutoFillBackground(true);
    // From 72 down the window to 72 - 40 = 32 down the client widget, which begins below the
    // strip. The panel is a child of the client but in no layout, so it floats over the tree and
    // does not move when the window is resized.
    PnlEditlines->setGeometry(kEditPanelPlace.translated(0, -kControlBarHeight));
    EditlinesTitle = new QLabel(PnlEditlines);
    EditlinesTitle->setObjectName("EditlinesTitle");
    EditlinesTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // One pixel is left free on each side for the panel's raised frame: 345 - 2 = 343.
    EditlinesTitle->setGeometry(1, 1, kEditPanelPlace.width() - 2, 16);
    MmoSys = new QPlainTextEdit("MmoSys", PnlEditlines);
    MmoSys->setObjectName("MmoSys");
    MmoSys->setGeometry(8, 24, 329, 209);
    MmoSys->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MmoSys->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MmoSys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons and types nothing, so the keyboard can leave the memo.
    MmoSys->setTabChangesFocus(true);
    BtnSave = new QPushButton("Save", PnlEditlines);
    BtnSave->setObjectName("BtnSave");
    BtnSave->setGeometry(16, 248, 75, 25);
    BtnCancel = new QPushButton("Cancel", PnlEditlines);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(248, 248, 75, 25);
    PnlEditlines->hide();
}

// Ties a signal to a handler without arguments, dropping whatever the signal carries. Going
// through Run matters because Qt does not support an exception leaving a slot; a command connected
// directly would need its own try.
template <class Sender, class Signal>
void TFrmMain::Bind(Sender* sender, Signal signal, THandler handler)
{
    connect(sender, signal, this, [this, handler] { Run(handler); });
}

// Needs the finished layout. Bind serves the commands; plain connect serves slots that need the
// signal's arguments or only keep views in step, and what those throw is not caught by Run.
void TFrmMain::BindControls()
{
    // Opening the File menu runs nothing: rebuilding there threw away a loaded overview and
    // every manual expansion and edit just before the user chose Save.
    Bind(OpenprojectFile1, &QAction::triggered, &TFrmMain::OpenprojectFile1Click);
    Bind(BuildProjectOverView1, &QAction::triggered, &TFrmMain::BtnOverViewSaveClick);
    Bind(SaveProjectOverview1, &QAction::triggered, &TFrmMain::BtnOverViewSaveClick);
    Bind(LoadProjectOverview1, &QAction::triggered, &TFrmMain::BtnLoadClick);
    Bind(Exit1, &QAction::triggered, &TFrmMain::Exit1Click);
    Bind(AutoScan1, &QAction::triggered, &TFrmMain::AutoScan1Click);
    Bind(AutoExpandResults1, &QAction::triggered, &TFrmMain::AutoExpandResults1Click);
    Bind(HideSystemUnits1, &QAction::triggered, &TFrmMain::HideSystemUnits1Click);
    Bind(PascalSyntax1, &QAction::triggered, &TFrmMain::PascalSyntax1Click);
    Bind(AddtoSystemUnits1, &QAction::triggered, &TFrmMain::AddToSystemUnits1Click);
    Bind(EditPath1, &QAction::triggered, &TFrmMain::EditPath1Click);
    Bind(EditDefines1, &QAction::triggered, &TFrmMain::EditDefines1Click);
    Bind(About1, &QAction::triggered, &TFrmMain::About1Click);
    Bind(Legand1, &QAction::triggered, &TFrmMain::Legand1Click);
    Bind(ShowFile1, &QAction::triggered, &TFrmMain::ShowFile1Click);
    Bind(ShowDetails1, &QAction::triggered, &TFrmMain::ShowDetails1Click);
    Bind(BtnOpen, &QPushButton::clicked, &TFrmMain::BtnOpenClick);
    Bind(BtnBuild, &QPushButton::clicked, &TFrmMain::BtnBuildClick);
    Bind(BtnLoad, &QPushButton::clicked, &TFrmMain::BtnLoadClick);
    Bind(BtnOverViewSave, &QPushButton::clicked, &TFrmMain::BtnOverViewSaveClick);
    Bind(BtnSave, &QPushButton::clicked, &TFrmMain::BtnSaveClick);
    Bind(BtnCancel, &QPushButton::clicked, &TFrmMain::BtnCancelClick);
    Bind(TVProjectlist, &TUnitTreeView::DblClick, &TFrmMain::TVProjectlistDblClick);
    Bind(UsedBy1, &QAction::triggered, &TFrmMain::UsedBy1Click);
    Bind(WhyLinked1, &QAction::triggered, &TFrmMain::WhyLinked1Click);
    Bind(Cycles1, &QAction::triggered, &TFrmMain::Cycles1Click);
    Bind(UnresolvedUnits1, &QAction::triggered, &TFrmMain::UnresolvedUnits1Click);
    Bind(UnusedUnits1, &QAction::triggered, &TFrmMain::UnusedUnits1Click);
    Bind(ExportGraph1, &QAction::triggered, &TFrmMain::ExportGraph1Click);
    Bind(Find1, &QAction::triggered, &TFrmMain::FindOpen);
    Bind(ViewGraph1, &QAction::triggered, &TFrmMain::ViewGraph1Click);
    Bind(BtnGraph, &QPushButton::clicked, &TFrmMain::ViewGraph1Click);
    Bind(ViewUnits1, &QAction::triggered, &TFrmMain::ViewUnits1Click);
    Bind(SaveGraphPicture1, &QAction::triggered, &TFrmMain::SaveGraphPicture1Click);
    Bind(GraphPane, &TGraphPane::ChoiceChanged, &TFrmMain::ShowGraphScope);
    // One click selects the unit in the tree and the table and leaves the graph as drawn; a double
    // click also redraws the graph around it.
    connect(GraphPane, &TGraphPane::UnitClicked, this, [this](long v) { ChooseUnit(v, false); });
    connect(GraphPane, &TGraphPane::UnitDoubleClicked, this, [this](long v) { ChooseUnit(v, true); });
    connect(UnitsPane, &TUnitsPane::UnitChosen, this, [this](std::uint32_t v) { ChooseUnit(v, false); });
    // isVisibleTo(this) asks whether the dock would show if the window did, so the checks stay
    // right while the window itself is hidden.
    for (QDockWidget* d : {DockGraph, DockUnits})
        connect(d, &QDockWidget::visibilityChanged, this, [this] {
            // A dock closed by its own button, or shown: the menu, the button and the views follow.
            ViewGraph1->setChecked(DockGraph->isVisibleTo(this));
            BtnGraph->setChecked(DockGraph->isVisibleTo(this));
            ViewUnits1->setChecked(DockUnits->isVisibleTo(this));
        });
    Bind(BuildBar, &TBuildBar::Changed, &TFrmMain::BuildSettingsChanged);
    Bind(PnlOutOfDate->BtnBuild, &QPushButton::clicked, &TFrmMain::BtnBuildClick);

    // The find keys are shortcuts of the window, not of menu items.
    auto shortcut = [this](const char* name, const QKeySequence& keys, THandler handler) {
        // A shortcut made with the window as its parent works wherever the focus is in that
        // window, the find field and the memo included.
        auto* s = new QShortcut(keys, this);
        s->setObjectName(name);
        Bind(s, &QShortcut::activated, handler);
    };
    shortcut("FindShortcut", QKeySequence(Qt::CTRL | Qt::Key_F), &TFrmMain::FindOpen);
    shortcut("GraphShortcut", QKeySequence(Qt::CTRL | Qt::Key_G), &TFrmMain::ViewGraph1Click);
    shortcut("UnitsShortcut", QKeySequence(Qt::CTRL | Qt::Key_T), &TFrmMain::ViewUnits1Click);
    shortcut("FindNextShortcut", QKeySequence(Qt::Key_F3), &TFrmMain::FindNextClick);
    shortcut("FindPreviousShortcut", QKeySequence(Qt::SHIFT | Qt::Key_F3), &TFrmMain::FindPreviousClick);
    // textEdited comes only from the user's typing, not from a text set by the program, so filling
    // the field in code would not move the selection.
    Bind(FindBar->Edit, &QLineEdit::textEdited, &TFrmMain::FindTextEdited);
    Bind(FindBar->Edit, &QLineEdit::returnPressed, &TFrmMain::FindNextClick);
    Bind(FindBar->BtnNext, &QToolButton::clicked, &TFrmMain::FindNextClick);
    Bind(FindBar->BtnPrevious, &QToolButton::clicked, &TFrmMain::FindPreviousClick);
    Bind(FindBar, &TFindBar::Closed, &TFrmMain::FindClose);
    // Every change of focus in the application arrives here; ShowFoundNode ignores those that
    // neither enter nor leave the find field.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { ShowFoundNode(now == FindBar->Edit); });

    // The lists point into the tree: a build or load empties them.
    connect(TreeModel, &QAbstractItemModel::modelAboutToBeReset, Results, &TResultsList::Clear);
    // The graph and the table are the tree's: they are made again when it changes.
    connect(TreeModel, &QAbstractItemModel::modelAboutToBeReset, this, &TFrmMain::ForgetUnitGraph);
    // The graph goes before the reset and comes back after it, because its vertices hold pointers
    // to tree nodes that a reset may remove.
    connect(TreeModel, &QAbstractItemModel::modelReset, this, &TFrmMain::RefreshUnitViews);
    connect(TreeModel, &QAbstractItemModel::rowsInserted, this, [this] {
        // A file read into the tree by hand adds nodes (opening a node only shows rows): the
        // views follow once the event loop is idle.
        if (!unitGraph_ || Scanner.Tree.Count() == unitGraphNodes_)
            return;
        // Forgetting at once also joins several insertions into one refresh: the next one finds no
        // graph and returns above. With a graph made at 120 nodes, opening a node leaves the count
        // at 120 and nothing happens; a file that adds 5 nodes makes it 125 and queues one
        // refresh.
        ForgetUnitGraph();
        QMetaObject::invokeMethod(this, &TFrmMain::RefreshUnitViews, Qt::QueuedConnection);
    });
    connect(Results, &TResultsList::NodeChosen, this, [this](const TTreeNode* node) { SelectNode(node); });
    // The guard is made only once the bytes have been read, so a failed read changes neither the
    // lines nor the path. It reloads the view as the slot ends, after the selected line has been
    // set.
    connect(Results, &TResultsList::LineChosen, this, [this](const std::string& file, long line) {
        // The file at the line, in the current-file view.
        std::string bytes;
        try {
            ReadFileBytes(file, bytes);
        } catch (const TQmError&) {
            return; // gone since the analysis: nothing to show
        }
        TCurrentFileView view{[this] { ShowCurrentFile(); }};
        Scanner.CurrentFile.SwapInText(bytes);
        Scanner.CurrentFilePath = file;
        Scanner.CurrentFile.Selected = line - 1;
    });

    TVProjectlist->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area gives this position in its viewport's coordinates, so it is the viewport that
    // maps it to the screen.
    connect(TVProjectlist, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopTreeMenu->popup(TVProjectlist->viewport()->mapToGlobal(pos)); });
    // The selection model is the one made when the tree model was set. Setting another model gives
    // the view a new one, which this connection would not follow.
    connect(TVProjectlist->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrmMain::TreeSelectionChanged);
}

// By the time the box opens, the handler's guards have already run, so the views behind it show
// the state the failed command left. Only exceptions derived from std::exception are caught.
void TFrmMain::Run(THandler handler)
{
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TFrmMain::ShowError(const std::string& message) { dialogs_.ErrorBox(this, Shown(ErrorBoxText(message))); }

// Null when nothing is selected. The pointer leads into the tree, so it must not be kept across a
// build or a load.
TTreeNode* TFrmMain::SelectedNode() const
{
    const QModelIndexList rows = TVProjectlist->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : TTreeModel::NodeOf(rows.front());
}

// Runs for the user's selections and for those made by SelectNode. choosing_ keeps a unit picked
// in the graph or table from redrawing the graph under the mouse, and ChooseUnit updates the table
// itself; finding_ switches off the expanding and collapsing.
void TFrmMain::TreeSelectionChanged()
{
    // Selecting a node expands it and collapses the node selected before, unless that one
    // holds the new selection.
    const QModelIndexList rows = TVProjectlist->selectionModel()->selectedRows();
    // A cleared selection leaves expanded_ alone; if its row is gone, the persistent index has
    // become invalid by itself.
    if (rows.isEmpty())
        return;
    // Persistent, because collapsing the earlier node removes rows and may shift this one: a plain
    // index could point at another row by the time it is expanded.
    const QPersistentModelIndex now = rows.front();
    // The graph follows the selection, but for a unit chosen in the graph or the table itself.
    if (!choosing_ && DockGraph->isVisibleTo(this) && GraphPane->Choice() != TGraphPane::scFolders)
        Run(&TFrmMain::ShowGraphScope);
    // Only a graph already made is asked, so moving through the tree does not build one for the
    // table. A node without a vertex leaves the table's selection as it is.
    if (!choosing_ && DockUnits->isVisibleTo(this) && unitGraph_)
        if (long v = unitGraph_->VertexOf(TTreeModel::NodeOf(now)); v >= 0)
            UnitsPane->SelectVertex(static_cast<std::uint32_t>(v));
    if (finding_) {
        // Find opens the ancestors of what it selects and leaves the rest as the user set it.
        expanded_ = QPersistentModelIndex();
        return;
    }
    // Climbs from the new node's parent until it meets the earlier node or runs off the root. From
    // A to its child B the climb stops at A, which stays open; from A to its sibling C it ends at
    // null, and A is collapsed.
    if (expanded_.isValid() && expanded_ != now) {
        const TTreeNode* before = TTreeModel::NodeOf(expanded_);
        const TTreeNode* p = TTreeModel::NodeOf(now)->Parent();
        while (p && p != before)
            p = p->Parent();
        if (p != before)
            TreeModel->Collapse(expanded_);
    }
    TreeModel->Expand(now);
    expanded_ = now;
}

// Runs a file dialog and returns the chosen name as bytes in the system's file name encoding, or
// nothing when it is cancelled, in which case the dialog's state and the current directory stay as
// they were.
std::optional<std::string> TFrmMain::Execute(TFileDialogState& dialog, bool save)
{
    std::optional<QString> chosen = save ? dialogs_.SaveFile(this, dialog) : dialogs_.OpenFile(this, dialog);
    if (!chosen)
        return std::nullopt;
    // As the platform's dialogs do: the chosen file's folder becomes the current directory,
    // where the units a project names by relative names are looked for first.
    const QFileInfo file(*chosen);
    // Made absolute before the current directory changes; a relative name would lead somewhere
    // else afterwards.
    dialog.FileName = file.absoluteFilePath();
    QDir::setCurrent(file.absolutePath());
    return QFile::encodeName(dialog.FileName).toStdString();
}

// The change runs inside the model's reset, so the views never look at a half-made tree. The guard
// is declared first and so runs last, showing the current file after the reset and also when the
// change throws.
void TFrmMain::BuildTree(const std::function<void()>& change)
{
    TCurrentFileView view{[this] { ShowCurrentFile(); }};
    TreeModel->Reset(change);
}

// Reads the project first and touches the tree only if that succeeds. With opening set, the file
// counts as newly chosen: a different name drops the earlier project's choices, and a project file
// switches the Pascal syntax on. Errors go on to the caller, normally Run.
void TFrmMain::Build(const std::string& name, bool opening)
{
    // Another project's build mode, configuration or platform would be none of this one's.
    const TProjectOptions chosen = Scanner.ProjectOptions;
    // Cleared before ReadProject, so the new project is not read with the old choices. Opening the
    // same project again keeps them.
    if (opening && name != Scanner.ProjectFileName) {
        Scanner.ProjectOptions.BuildMode.clear();
        Scanner.ProjectOptions.Config.clear();
        Scanner.ProjectOptions.Platform.clear();
    }
    // A project file is read before the view is reset: an invalid one changes nothing.
    TProjectSettings project;
    TBuildChoices choices;
    try {
        project = Scanner.ReadProject(name);
        choices = ReadBuildChoices(name);
    } catch (...) {
        // Puts back the choices cleared above, so a file that cannot be read leaves the project on
        // screen with its own.
        Scanner.ProjectOptions = chosen;
        throw;
    }
    // A project file opened is read as its build tool reads it, conditions and includes
    // counted; the user may switch back before the next build.
    if (opening && IsProjectFile(name)) {
        Scanner.PascalSyntax = true;
        PascalSyntax1->setChecked(true);
    }
    Panels[0]->setText("Info"); // what the last build said is no longer true
    // The tree is rebuilt however the build ends, so the account of it follows also an error.
    TCurrentFileView settings{[this, &choices] { ShowBuildSettings(choices); }};
    BuildTree([&] { Scanner.BuildProject(name, std::move(project)); });
}

// Brings the summary and the build bar in line with the build that just ended. It runs from a
// guard's destructor, so no exception may leave it.
void TFrmMain::ShowBuildSettings(const TBuildChoices& choices)
{
    PnlOutOfDate->hide();
    const QString summary = Shown(BuildStatusText(Scanner));
    PnlBuildSummary->setText(summary);
    PnlBuildSummary->setToolTip(summary);
    TBuildBar::TShown shown;
    shown.Choices = choices;
    shown.Target = Scanner.Target;
    // The project's own target comes first; only when it names none is the default taken from the
    // project file's name.
    shown.DefaultTarget =
        !Scanner.Project.Target.empty() ? Scanner.Project.Target : DefaultTarget(Scanner.ProjectFileName);
    shown.BuildMode = Scanner.ProjectOptions.BuildMode;
    // Config and Platform come from the project as it was read, while BuildMode is the one held in
    // the options.
    shown.Config = Scanner.Project.Config;
    shown.Platform = Scanner.Project.Platform;
    shown.Defines = DefinesSummary(Scanner);
    shown.DefinesList = DefinesList(Scanner);
    BuildBar->Show(shown);
    BuildBar->show();
}

// Copies the bar's choices into the Scanner and builds again. An empty configuration or platform
// leaves the earlier option standing, while the target and build mode are taken over as they are.
void TFrmMain::BuildSettingsChanged()
{
    Scanner.Target = BuildBar->Target();
    Scanner.ProjectOptions.BuildMode = BuildBar->BuildMode();
    if (const std::string config = BuildBar->Config(); !config.empty())
        Scanner.ProjectOptions.Config = config;
    if (const std::string platform = BuildBar->Platform(); !platform.empty())
        Scanner.ProjectOptions.Platform = platform;
    BtnBuildClick();
}

// Reloads before asking for the index, since a row can only be found among the lines the model now
// holds. Without a valid selected line the view is reloaded and not scrolled.
void TFrmMain::ShowCurrentFile()
{
    LinesModel->Reload();
    const QModelIndex line = LinesModel->index(static_cast<int>(Scanner.CurrentFile.Selected));
    if (line.isValid()) {
        LtbCurrentFile->setCurrentIndex(line);
        LtbCurrentFile->scrollTo(line);
    }
}

// Start-up and end.

void TFrmMain::FormCreate()
{
    // Set before the session starts, so that texts sent during start-up are shown as well. It
    // captures the window, which is why FormDestroy clears it.
    Scanner.OnStatus = [this](const std::string& text) { Panels[0]->setText(Shown(text)); };
    // A settings file that cannot be read is reported, and start-up goes on with its list empty.
    StartSession(Scanner, [this](const std::string& message) { ShowError(message); }, userSettingsWhenNone_);
    // Only after StartSession, which may change these options; the menu shows the Scanner's values
    // and holds none of its own.
    AutoScan1->setChecked(Scanner.AutoScan);
    AutoExpandResults1->setChecked(Scanner.AutoExpand);
    HideSystemUnits1->setChecked(Scanner.HideSystemUnits);
    PascalSyntax1->setChecked(Scanner.PascalSyntax);
    const QList<QIcon>& icons = TreeModel->Icons();
    ImgLegandForm->setPixmap(icons.value(3).pixmap(16, 12));
    ImgLegandInterunit->setPixmap(icons.value(4).pixmap(16, 12));
    ImgLegandImpUnit->setPixmap(icons.value(5).pixmap(16, 12));
    // These two have no icons of their own: both are drawn from the interface unit's picture, one
    // greyed and one marked as missing.
    ImgLegandLibrary->setPixmap(GreyedPicture(icons.value(4).pixmap(16, 12)));
    ImgLegandMissing->setPixmap(MissingPicture(icons.value(4).pixmap(16, 12)));
}

void TFrmMain::FormDestroy()
{
    // The application object outlives the window, and focus moves while widgets are being
    // destroyed; the slot would then reach for a find bar that may be gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The views go before the session they show.
    TVProjectlist->setModel(nullptr);
    LtbCurrentFile->setModel(nullptr);
    // Deleted here and not left to the window as its parent, which would delete it only after the
    // members it works on. Both views have let go of their models by then.
    delete TreeModel;
    TreeModel = nullptr;
    Scanner.OnStatus = nullptr;
}

// Building and scanning.

void TFrmMain::OpenprojectFile1Click()
{
    if (auto name = Execute(OpenProject, false))
        Build(*name, true);
}

// Unlike the menu item, the button also unfolds the whole tree when AutoExpand is on. An error in
// the build leaves through the first call, so the unfolding is skipped.
void TFrmMain::BtnOpenClick()
{
    OpenprojectFile1Click();
    if (Scanner.AutoExpand)
        TreeModel->ExpandAll();
}

// Builds the current project again from its file, and does nothing before a project has been
// named. The button, the out-of-date bar and a change in the build bar all end here.
void TFrmMain::BtnBuildClick()
{
    if (Scanner.ProjectFileName.empty())
        return;
    // The project's units are looked for beside it, as when it was opened, whichever folder a
    // save or load dialog has chosen since.
    QDir::setCurrent(QFileInfo(QFile::decodeName(QByteArray::fromStdString(Scanner.ProjectFileName))).absolutePath());
    Build(Scanner.ProjectFileName);
}

// The load counter tells whether a file was read. If it goes from 7 to 8 the lines are reloaded;
// if it stays at 7 the list keeps its scroll position and selection.
void TFrmMain::TVProjectlistDblClick()
{
    TTreeNode* node = SelectedNode();
    // Only a pending node loads a file; on any other the list keeps its lines and selection.
    const std::uint64_t loads = Scanner.CurrentFile.Loads;
    TCurrentFileView view{[this, node, loads] {
        if (Scanner.CurrentFile.Loads != loads)
            ShowCurrentFile();
        TreeModel->NodeChanged(node); // a file that declares a form changes its node's icon
    }};
    Scanner.ExpandByUser(node);
}

void TFrmMain::ShowFile1Click()
{
    TCurrentFileView view{[this] { ShowCurrentFile(); }};
    Scanner.ShowFileOf(SelectedNode());
}

void TFrmMain::ShowDetails1Click()
{
    const TScanner::TDetails details = Scanner.DetailsOf(SelectedNode());
    Panels[1]->setText(QString::number(details.Index));
    dialogs_.Message(this, Shown(details.Message));
}

// Overview files.

void TFrmMain::BtnOverViewSaveClick()
{
    if (auto name = Execute(SaveDialog1, true))
        WriteOverviewFile(Scanner.Tree, *name);
}

void TFrmMain::BtnLoadClick()
{
    OpenProject.DefaultExt = "*.lst";
    if (auto name = Execute(OpenProject, false))
        LoadOverview(*name);
}

void TFrmMain::LoadOverview(const std::string& name)
{
    // Read aside, into a tree of its own: a file that cannot be read, or a load cancelled,
    // leaves the tree as it was; a bad level shows the nodes before it, then the error.
    TUnitTree loaded;
    bool whole = false;
    // Carries an exception out of the work, so that the nodes read before it can be shown first;
    // it is thrown again at the end for Run to report.
    std::exception_ptr error;
    BusyLine->Run("Loading " + QFileInfo(Shown(name)).fileName(), [&](const TBusyLine::TProgress& progress) {
        try {
            whole = ReadOverviewFile(loaded, name, progress);
        } catch (...) {
            error = std::current_exception();
        }
    });
    // The first test lets in a complete file that holds no nodes, the second the nodes read before
    // an error. When neither holds, the old tree and its summary stay.
    if (whole || !loaded.Empty()) {
        TreeModel->Reset([&] {
            // Cleared together with the exchange of trees, because both point at nodes of the tree
            // being replaced.
            Scanner.RootNode = Scanner.CurrentNode = nullptr; // loaded nodes are no project's nodes
            Scanner.Tree.Adopt(std::move(loaded));
        });
        // The tree is no build's: neither the account of the last build nor its options fit it.
        PnlBuildSummary->clear();
        PnlBuildSummary->setToolTip(QString());
        PnlOutOfDate->hide();
    }
    if (error)
        std::rethrow_exception(error);
}

// Handlers run by Run take no arguments, so the name travels in pendingFile_. Files dropped on the
// window and named on the command line both come this way and get their errors shown.
void TFrmMain::OpenFile(const QString& name)
{
    pendingFile_ = name;
    Run(&TFrmMain::OpenNamedFile);
}

// The first argument is the program itself, so the file is the second; any after it are ignored.
void OpenFromCommandLine(TFrmMain& window, const QStringList& arguments)
{
    if (arguments.size() > 1)
        window.OpenFile(arguments[1]);
}

void TFrmMain::OpenNamedFile()
{
    // As the dialog would have left things: the file remembered, its folder current.
    const QFileInfo file(pendingFile_);
    OpenProject.FileName = file.absoluteFilePath();
    QDir::setCurrent(file.absolutePath());
    const std::string name = QFile::encodeName(OpenProject.FileName).toStdString();
    // The ending alone decides, in any letter case: plan.LST is loaded as an overview, and every
    // other name is built as a project.
    if (file.suffix().compare("lst", Qt::CaseInsensitive) == 0) {
        OpenProject.DefaultExt = "*.lst";
        LoadOverview(name);
        return;
    }
    Build(name, true);
    if (Scanner.AutoExpand)
        TreeModel->ExpandAll();
}

// Exactly one local file is accepted. Several files, or a link to something that is not a local
// file, get no drop.
void TFrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    // Accepted before the file is opened, so the drag does not depend on how the opening ends;
    // OpenFile shows the errors itself.
    event->acceptProposedAction();
    OpenFile(urls.front().toLocalFile());
}

// Options and the window.

void TFrmMain::AutoScan1Click()
{
    // The Scanner's value is the one that counts. The action has already flipped its own check on
    // the click, and setting it from the Scanner keeps the two from drifting apart.
    Scanner.AutoScan = !Scanner.AutoScan;
    AutoScan1->setChecked(Scanner.AutoScan);
}

void TFrmMain::AutoExpandResults1Click()
{
    Scanner.AutoExpand = !Scanner.AutoExpand;
    AutoExpandResults1->setChecked(Scanner.AutoExpand);
}

void TFrmMain::HideSystemUnits1Click()
{
    Scanner.HideSystemUnits = !Scanner.HideSystemUnits;
    HideSystemUnits1->setChecked(Scanner.HideSystemUnits);
    // The tree on screen was built with the other setting, so the bar offers a rebuild, but only
    // when there is a project to build. ShowBuildSettings or a loaded overview hides it again.
    PnlOutOfDate->setVisible(!Scanner.ProjectFileName.empty());
}

void TFrmMain::PascalSyntax1Click()
{
    Scanner.PascalSyntax = !Scanner.PascalSyntax;
    PascalSyntax1->setChecked(Scanner.PascalSyntax);
    PnlOutOfDate->setVisible(!Scanner.ProjectFileName.empty());
}

void TFrmMain::Legand1Click()
{
    // isHidden tells whether the panel itself was hidden; isVisible would also be false whenever
    // the window is not on screen.
    PnlLegand->setHidden(!PnlLegand->isHidden());
    Legand1->setChecked(!PnlLegand->isHidden());
}

void TFrmMain::About1Click() { RunAboutWindow(this); }

void TFrmMain::Exit1Click() { close(); }

// The list editor.

void TFrmMain::AddToSystemUnits1Click() { OpenListEditor(TEditedList::SystemUnits); }

void TFrmMain::EditPath1Click() { OpenListEditor(TEditedList::SearchPaths); }

void TFrmMain::EditDefines1Click() { OpenListEditor(TEditedList::Defines); }

void TFrmMain::OpenListEditor(TEditedList list)
{
    // The title also records which list is being edited: BtnSaveClick turns it back into the list,
    // so each list needs a title of its own and the label may hold nothing else.
    EditlinesTitle->setText(EditorTitle(list));
    PnlEditlines->raise();
    PnlEditlines->show();
    // Kept until Save, when BytesOf makes the bytes to write from the edited text. Opening another
    // list replaces both this and the memo's text, and edits not saved are dropped.
    ListText = TListText(OpenListText(Scanner, list));
    SetMemoText(ListText.Text());
}

void TFrmMain::BtnSaveClick()
{
    // The panel is hidden only after the write: if saving throws, the editor stays open with the
    // user's text in it.
    SaveListText(Scanner, ListOfTitle(EditlinesTitle->text().toStdString()), ListText.BytesOf(MemoText()));
    PnlEditlines->hide();
}

void TFrmMain::BtnCancelClick() { PnlEditlines->hide(); }

void TFrmMain::SetMemoText(const std::string& text)
{
    MmoSys->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
}

std::string TFrmMain::MemoText() const
{
    // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones. It
    // separates paragraphs by U+2029 and line breaks by U+2028, and both become CRLF: two lines a
    // and b come back as a, CR, LF, b.
    QString text = MmoSys->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, "\r\n").replace(QChar::LineSeparator, "\r\n");
    return text.toStdString();
}

// Analysis.

void TFrmMain::UsedBy1Click()
{
    // Made for this one command and not taken from the views' kept graph, so it matches the tree
    // at the moment of the click.
    const TUnitGraph graph = TUnitGraph::FromScanner(Scanner);
    const long unit = UnitOfNode(graph, SelectedNode());
    if (unit < 0) {
        dialogs_.Message(this, "No object found");
        return;
    }
    // One entry stands for a file and one incoming edge for a use, which is why the summary can
    // give more times than files.
    const auto entries = UsedByEntries(graph, static_cast<std::uint32_t>(unit));
    const QString name = Shown(graph.Vertices[static_cast<std::size_t>(unit)].Name);
    Results->ShowEntries("Used By - " + name,
                         QString("%1 is named by %2 file(s), %3 time(s) in all.")
                             .arg(name)
                             .arg(entries.size())
                             .arg(graph.InEdges(static_cast<std::uint32_t>(unit)).size()),
                         {"File", "Section", "Path in the tree"}, entries);
}

void TFrmMain::WhyLinked1Click()
{
    const TUnitGraph graph = TUnitGraph::FromScanner(Scanner);
    const long unit = UnitOfNode(graph, SelectedNode());
    if (unit < 0) {
        dialogs_.Message(this, "No object found");
        return;
    }
    const auto u = static_cast<std::uint32_t>(unit);
    dialogs_.Message(this, Shown(ChainText(graph, WhyLinked(graph, u), u)));
}

void TFrmMain::Cycles1Click()
{
    const TUnitGraph graph = TUnitGraph::FromScanner(Scanner);
    const std::vector<TCycle> cycles = FindCycles(graph);
    // Counts the cycles that run through interface uses alone; the rest is the difference. Of 5
    // cycles with 2 interface-only, the summary says 2 and 3.
    qsizetype interfaceOnly = 0;
    for (const TCycle& c : cycles)
        interfaceOnly += c.InterfaceOnly ? 1 : 0;
    const QString summary =
        cycles.empty() ? QString("No cycles among the units.")
                       : QString("%1 interface-only cycle(s), which the compiler rejects; %2 through an implementation use.")
                             .arg(interfaceOnly)
                             .arg(static_cast<qsizetype>(cycles.size()) - interfaceOnly);
    Results->ShowEntries("Cycles", summary, {}, CycleEntries(graph, cycles));
}

void TFrmMain::UnresolvedUnits1Click()
{
    const TUnitGraph graph = TUnitGraph::FromScanner(Scanner);
    const TResolutionReport report = ResolutionReportOf(graph, Scanner);
    Results->ShowEntries("Unresolved Units",
                         QString("%1 unit(s) not found; %2 unit(s) in more than one search folder.")
                             .arg(report.Missing.size())
                             .arg(report.InSeveralFolders.size()),
                         {}, ReportEntries(graph, report));
}

void TFrmMain::UnusedUnits1Click()
{
    if (!Scanner.PascalBuild())
        throw TQmError("Unused Units reads the files as Pascal: build with the Pascal syntax first");
    // Off the window's thread: on a large project the pass reads every file again.
    TUnusedUnits found;
    BusyLine->Run("Finding unused units", [&](const TBusyLine::TProgress& progress) {
        // Writes into a local of the window's thread, which holds only because Run returns after
        // the work has ended.
        found = FindUnusedUnits(Scanner, progress);
        // Freed here, off the window's thread.
        found.Read.reset();
    });
    // A cancelled search shows nothing, and the results of the command before it stay in the list.
    if (found.Cancelled)
        return;
    std::vector<TResultEntry> entries;
    // The tab in the text splits it into the two columns named below, such as Main.pas(12) and the
    // finding. An entry has no tree node, only a file and a line, so choosing it opens the file at
    // that line.
    for (const TUnusedUse& use : found.Uses)
        entries.push_back({use.File + "(" + std::to_string(use.Line) + ")\tunit " + use.Unit + " " + UnusedKindText(use.Kind),
                           nullptr, 0, false, use.File, static_cast<long>(use.Line)});
    Results->ShowEntries("Unused Units",
                         QString("%1 finding(s) in %2 file(s) read; %3 use(s) of units whose files were not read, not judged.")
                             .arg(found.Uses.size())
                             .arg(found.FilesRead)
                             .arg(found.UsesNotJudged),
                         {"Use", "Finding"}, entries);
}

void TFrmMain::ExportGraph1Click()
{
    if (auto name = Execute(ExportDialog, true))
        ExportGraphFile(Scanner, *name);
}

// The graph and the table of units.

const TUnitGraph& TFrmMain::UnitGraph()
{
    // Made on first use and kept until ForgetUnitGraph. Rows and graph are made together, so row i
    // describes vertex i, and the node count lets the rowsInserted slot see whether the tree has
    // grown. The reference returned is good only until the graph is forgotten.
    if (!unitGraph_) {
        unitGraph_ = std::make_unique<TUnitGraph>(TUnitGraph::FromScanner(Scanner));
        unitGraphNodes_ = Scanner.Tree.Count();
        unitRows_ = UnitsTable(*unitGraph_, &Scanner);
    }
    return *unitGraph_;
}

// Drops both together: rows left from an older graph would be read with the new graph's vertex
// numbers.
void TFrmMain::ForgetUnitGraph()
{
    unitGraph_.reset();
    unitRows_.clear();
}

// Fills only the docks that are open, so a build with both closed makes no graph.
void TFrmMain::RefreshUnitViews()
{
    if (DockUnits->isVisibleTo(this)) {
        // Called before unitRows_ is read, as this is what fills it.
        const TUnitGraph& graph = UnitGraph();
        UnitsPane->ShowRows(unitRows_);
        if (long v = graph.VertexOf(SelectedNode()); v >= 0)
            UnitsPane->SelectVertex(static_cast<std::uint32_t>(v));
    }
    if (DockGraph->isVisibleTo(this))
        Run(&TFrmMain::ShowGraphScope);
}

void TFrmMain::ViewGraph1Click()
{
    // Asks the dock and not the menu item, because the same handler serves the button and the
    // shortcut, which do not flip the item's check. From the first width of 523 the window grows
    // to 1083, and to a height of at least 600.
    const bool show = !DockGraph->isVisibleTo(this);
    // The graph needs room: a window of the first size grows to hold it beside the tree.
    if (show && !isMaximized() && width() < 900)
        resize(width() + 560, std::max(height(), 600));
    DockGraph->setVisible(show);
    // At a width of 1083 the graph gets 1083 * 45 / 100 = 487; at 1000 the share would be 450, so
    // the minimum of 460 applies.
    if (show && !graphSized_) {
        // The first time, the graph takes almost half the window; later, the width the user left.
        resizeDocks({DockGraph}, {std::max(460, width() * 45 / 100)}, Qt::Horizontal);
        graphSized_ = true;
    }
    // A hidden graph does not follow the selection, so it is brought up to date whenever it is
    // shown.
    if (show)
        ShowGraphScope();
}

void TFrmMain::ViewUnits1Click()
{
    // The table is likewise left alone while hidden, and RefreshUnitViews fills it on showing.
    const bool show = !DockUnits->isVisibleTo(this);
    if (show && !isMaximized() && height() < 700)
        resize(width(), height() + 260);
    DockUnits->setVisible(show);
    if (show)
        RefreshUnitViews();
}

void TFrmMain::ShowGraphScope()
{
    // A hidden pane costs nothing, so callers need not test for it themselves.
    if (!DockGraph->isVisibleTo(this))
        return;
    if (Scanner.Tree.Empty()) {
        GraphPane->ShowMessage("Open a project to see the graph of its units.");
        return;
    }
    const TUnitGraph& graph = UnitGraph();
    const TGraphPane::TScopeChoice choice = GraphPane->Choice();
    TScopeGraph scope;
    // The folders view covers the whole project and needs no selection; the other choices start
    // from the unit selected in the tree.
    if (choice == TGraphPane::scFolders) {
        scope = FoldersScope(graph, &Scanner.Project);
    } else {
        const long v = graph.VertexOf(SelectedNode());
        if (v < 0) {
            GraphPane->ShowMessage("Select a unit in the tree to see what surrounds it.");
            return;
        }
        const auto unit = static_cast<std::uint32_t>(v);
        try {
            scope = choice == TGraphPane::scNeighbourhood ? NeighbourhoodScope(graph, unit, GraphPane->Depth())
                                                          : CycleScope(graph, unit);
        } catch (const TQmError& e) {
            // A unit in no cycle is an answer, not an error.
            GraphPane->ShowMessage(Shown(e.what()));
            return;
        }
    }
    // One tip for each node, in the order of scope.Nodes: the pane gets two lists that match by
    // position, so the loop must not skip a node.
    std::vector<QString> tips;
    tips.reserve(scope.Nodes.size());
    for (const TScopeNode& n : scope.Nodes) {
        // A negative vertex marks a node that stands for no single unit and so has no row to look
        // up; its path, or failing that its label, is the tip.
        if (n.Vertex < 0) {
            tips.push_back(Shown(n.Path.empty() ? n.Label : n.Path));
            continue;
        }
        const TUnitRow& row = unitRows_[static_cast<std::size_t>(n.Vertex)];
        tips.push_back(QString("%1\n%2\nInterface uses: %3, implementation uses: %4\nUsed by %5 file(s)")
                           .arg(Shown(row.Name), row.File.empty() ? QString("(file not looked up)") : Shown(row.File))
                           .arg(row.InterfaceUses)
                           .arg(row.ImplementationUses)
                           .arg(row.UsedBy));
    }
    GraphPane->ShowScope(std::move(scope), std::move(tips));
}

// Brings the tree, the table and, when asked, the graph to one unit. The tree comes first, because
// the graph takes its centre from the tree's selection.
void TFrmMain::ChooseUnit(long vertex, bool refocus)
{
    const TUnitGraph& graph = UnitGraph();
    // The number comes from a view and the graph may have been made again since, so it is checked
    // against the graph as it is now.
    if (vertex < 0 || static_cast<std::size_t>(vertex) >= graph.Vertices.size())
        return;
    {
        // As Find selects: the ancestors open, the rest stays as the user left it.
        const QScopedValueRollback<bool> choosing(choosing_, true);
        // Both flags fall back at the end of the block, also when an exception passes, so later
        // selections by the user are handled as usual.
        const QScopedValueRollback<bool> finding(finding_, true);
        SelectNode(graph.Vertices[static_cast<std::size_t>(vertex)].Node);
    }
    // The table's handler was held back by choosing_, so it is told here. SelectVertex emits no
    // UnitChosen, and so this cannot call itself in a circle.
    if (DockUnits->isVisibleTo(this))
        UnitsPane->SelectVertex(static_cast<std::uint32_t>(vertex));
    if (refocus)
        ShowGraphScope();
}

void TFrmMain::SaveGraphPicture1Click()
{
    if (GraphPane->Scope().Nodes.empty()) {
        dialogs_.Message(this, "No graph is shown: View > Graph shows one.");
        return;
    }
    // The scope and layout shown now: the file holds what the user sees.
    const TScopeGraph scope = GraphPane->Scope();
    const TScopeLayout layout = GraphPane->Layout();
    // The ending of the name picks the format, in any letter case: graph.PNG becomes a PNG, and
    // any other name, one without an ending included, gets SVG.
    if (auto name = Execute(PictureDialog, true))
        WriteFileBytes(*name, ScopePicture(scope, EndsWithIgnoringCase(*name, ".png") ? "png" : "svg", &layout));
}

// Find.

void TFrmMain::FindOpen() { FindBar->Open(); }

// While typing, the selected node counts as a candidate: if it matches Un and still matches Uni,
// the selection stays put and does not jump on with every letter.
void TFrmMain::FindTextEdited() { FindStep(true, true); }

void TFrmMain::FindNextClick() { FindStep(true, false); }

void TFrmMain::FindPreviousClick() { FindStep(false, false); }

void TFrmMain::FindClose() { TVProjectlist->setFocus(); }

void TFrmMain::FindStep(bool forward, bool includeSelected)
{
    // F3 works with the bar closed: the bar appears so that the count can be seen, and the search
    // uses the text it still holds.
    if (FindBar->isHidden())
        FindBar->show();
    const std::string needle = FindBar->Edit->text().toStdString();
    const TTreeNode* found = FindNextNode(Scanner.Tree, SelectedNode(), needle, forward, includeSelected);
    if (found) {
        // Tells TreeSelectionChanged to leave the expansion of other nodes alone while the match
        // is selected.
        const QScopedValueRollback<bool> finding(finding_, true);
        SelectNode(found);
    }
    // Counted also when nothing was found, so the bar shows the result of a failed search and not
    // the numbers of the one before.
    const TFindCount count = CountMatches(Scanner.Tree, needle, found);
    FindBar->ShowCount(static_cast<qsizetype>(count.Position), static_cast<qsizetype>(count.Matches));
}

void TFrmMain::ShowFoundNode(bool inField)
{
    // treePalette_ holds a value just while the find field has the focus, so equal states mean
    // nothing has changed. This also keeps the altered palette from being saved as the original.
    if (inField == treePalette_.has_value())
        return;
    if (!inField) {
        TVProjectlist->setPalette(*treePalette_);
        treePalette_.reset();
        return;
    }
    treePalette_ = TVProjectlist->palette();
    QPalette shown = *treePalette_;
    // A view without the focus may paint its selection in the inactive colours. Giving those the
    // active values keeps the found node easy to see while the user types in the field.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        shown.setColor(QPalette::Inactive, role, shown.color(QPalette::Active, role));
    TVProjectlist->setPalette(shown);
}

// Opens the way to a node and makes it the current, selected one; a node the model gives no valid
// index for changes no selection.
void TFrmMain::SelectNode(const TTreeNode* node)
{
    // The ancestors open in one insertion of rows, however deep the node lies.
    const QPersistentModelIndex index = TreeModel->Reveal(node);
    if (!index.isValid())
        return;
    // This runs TreeSelectionChanged before it returns, and unless finding_ is set that may
    // collapse and expand other nodes. The index is persistent so that the scroll after it still
    // reaches the right row.
    TVProjectlist->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    TVProjectlist->scrollTo(index);
}
