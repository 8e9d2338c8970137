#pragma once
#include "Dialogs.h"
#include "GradForm.h"
#include "analysis/UnitsTable.h"
#include "lists/ListEditor.h"
#include "projects/BuildChoices.h"
#include "scanner/Scanner.h"

#include <QPalette>
#include <QPersistentModelIndex>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <string>

class QAction;
class QDockWidget;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;
class TBusyLine;
class TBuildBar;
class TElidedLabel;
class TFindBar;
class TGraphPane;
class TLinesModel;
class TOutOfDateBar;
class TResultsList;
class TTreeModel;
class TUnitTreeView;
class TUnitsPane;

/// The main window. Its handlers ask the user through the dialogs it was given, call the
/// session's commands and refresh the views; an error raised by a handler ends it and is
/// shown in the error box.
class TFrmMain : public TGradientForm {
    Q_OBJECT
public:
    /// Builds the window and runs FormCreate. `dialogs` asks the user every question. With
    /// `userSettingsWhenNone` (started without a project), a current folder holding neither
    /// "sysunits.dat" nor "path.dat" has the settings read from the user's own folder
    /// (SettingsFolder).
    explicit TFrmMain(IDialogs& dialogs, QWidget* parent = nullptr, bool userSettingsWhenNone = false);
    ~TFrmMain() override;

    /// The session: option flags, settings lists, tree, current-file lines, unit records.
    TScanner Scanner;

    // The controls, by their names in the layout.
    QMenu *File1, *Options1, *Help1, *PopTreeMenu;
    QAction *OpenprojectFile1, *BuildProjectOverView1, *N1, *SaveProjectOverview1, *LoadProjectOverview1, *N2, *Exit1;
    QAction *AutoScan1, *AutoExpandResults1, *HideSystemUnits1, *PascalSyntax1, *N3, *AddtoSystemUnits1, *EditPath1,
        *EditDefines1;
    QAction *About1, *Legand1;
    /// View: the graph and the table of units beside the tree; Graph: its picture saved.
    QMenu *View1, *Graph1;
    QAction *ViewGraph1, *ViewUnits1, *SaveGraphPicture1;
    QAction *ShowFile1, *ShowDetails1;
    QMenu* Analysis1;
    QAction *UsedBy1, *WhyLinked1, *Cycles1, *UnresolvedUnits1, *N4, *ExportGraph1, *N5, *Find1;
    QToolBar* ControlBar1;
    QWidget* Panel1;
    QPushButton *BtnOpen, *BtnBuild, *BtnLoad, *BtnOverViewSave;
    /// Shows and hides the graph, as View > Graph does.
    QPushButton* BtnGraph;
    /// The graph of the finished tree (neighbourhood, folders, cycle) and the table of its units,
    /// each in a dock beside the tree, hidden until asked for.
    QDockWidget *DockGraph, *DockUnits;
    TGraphPane* GraphPane;
    TUnitsPane* UnitsPane;
    QListView* LtbCurrentFile;
    QSplitter* Splitter1;
    TUnitTreeView* TVProjectlist;
    QFrame* PnlLegand;
    QLabel *ImgLegandForm, *ImgLegandInterunit, *ImgLegandImpUnit;
    /// The legend's pictures of a library unit and of a missing one.
    QLabel *ImgLegandLibrary, *ImgLegandMissing;
    QStatusBar* StatusBar1;
    /// The build settings above the tree, from the first build on; picking another entry rebuilds.
    TBuildBar* BuildBar;
    /// "Options changed: Build to apply" above the tree, from a toggled option to the next build.
    TOutOfDateBar* PnlOutOfDate;
    /// The status line's account of the last build (BuildStatusText).
    TElidedLabel* PnlBuildSummary;
    /// Progress and Cancel of a long load, at the status line's right end while one runs.
    TBusyLine* BusyLine;
    /// The status bar's panels: 0 "Info" (the locator's messages), 1 "ID" (Show Details).
    std::array<QLabel*, 2> Panels;
    QFrame* PnlEditlines;
    QLabel* EditlinesTitle;
    QPlainTextEdit* MmoSys;
    QPushButton *BtnSave, *BtnCancel;
    /// The find bar under the tree (Ctrl+F; F3 and Shift+F3 the next and previous match).
    TFindBar* FindBar;
    /// The answers of the Analysis menu's lists; emptied when the tree is rebuilt or loaded.
    TResultsList* Results;

    /// The open dialog, shared by projects and overview files, and the save dialog.
    TFileDialogState OpenProject, SaveDialog1;
    /// The save dialog of Export Graph.
    TFileDialogState ExportDialog;
    /// The save dialog of Graph > Save Picture.
    TFileDialogState PictureDialog;
    TTreeModel* TreeModel;
    TLinesModel* LinesModel;

    /// The tree's selected node, or null.
    TTreeNode* SelectedNode() const;
    /// The memo's text as the list editor saves it: UTF-8, CR LF between lines.
    std::string MemoText() const;
    /// The text of the file the list editor opened last, with its lines' own bytes.
    TListText ListText;

    // Handlers.
    void FormCreate();
    void FormDestroy();
    void OpenprojectFile1Click();
    void BtnOpenClick();
    void BtnBuildClick();
    void BtnOverViewSaveClick();
    void BtnLoadClick();
    void Exit1Click();
    void AutoScan1Click();
    void AutoExpandResults1Click();
    void HideSystemUnits1Click();
    void PascalSyntax1Click();
    void AddToSystemUnits1Click();
    void EditPath1Click();
    void EditDefines1Click();
    void About1Click();
    void Legand1Click();
    void ShowFile1Click();
    void ShowDetails1Click();
    void TVProjectlistDblClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void UsedBy1Click();
    void WhyLinked1Click();
    void Cycles1Click();
    void UnresolvedUnits1Click();
    void UnusedUnits1Click();
    QAction* UnusedUnits1 = nullptr;
    void ExportGraph1Click();
    void ViewGraph1Click();
    void ViewUnits1Click();
    void SaveGraphPicture1Click();
    /// Draws the scope the graph view asks for around the tree's selection.
    void ShowGraphScope();
    /// A unit chosen in the graph or the table: the tree selects its node (as Find does), the
    /// table its row, the graph keeps what it shows unless `refocus`.
    void ChooseUnit(long vertex, bool refocus);
    void FindOpen();
    void FindTextEdited();
    void FindNextClick();
    void FindPreviousClick();
    void FindClose();
    void BuildSettingsChanged();

    /// Opens a file named outside the dialogs (on the command line, or dropped on the window) as
    /// Open would a project and Load an overview file (*.lst); its folder becomes the current
    /// directory and the open dialog's file. An error goes to the error box.
    void OpenFile(const QString& name);

    /// Selects `node` in the tree, its ancestors expanded so it shows.
    void SelectNode(const TTreeNode* node);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using THandler = void (TFrmMain::*)();
    /// Opens pendingFile_ (OpenFile's handler).
    void OpenNamedFile();
    /// Replaces the tree by the overview file `name`.
    void LoadOverview(const std::string& name);
    void BuildLayout();
    void BuildMenus();
    void BindControls();
    template <class Sender, class Signal>
    void Bind(Sender* sender, Signal signal, THandler handler);
    /// Runs a handler; an error it raises is shown in the error box.
    void Run(THandler handler);
    void ShowError(const std::string& message);
    /// Runs the dialog; on confirmation remembers the file, makes its folder the current
    /// directory and returns its name.
    std::optional<std::string> Execute(TFileDialogState& dialog, bool save);
    /// Builds the project `name` as one reset of the tree's view. `opening`: the user has just
    /// chosen it, and a project file switches the Pascal syntax on.
    void Build(const std::string& name, bool opening = false);
    /// Shows the settings and the account of the last build, and the tree as up to date.
    void ShowBuildSettings(const TBuildChoices& choices);
    /// Runs a whole build as one reset of the tree's view.
    void BuildTree(const std::function<void()>& change);
    /// Shows the current-file lines with the selection on the line the scan read last.
    void ShowCurrentFile();
    void OpenListEditor(TEditedList list);
    void SetMemoText(const std::string& text);
    void TreeSelectionChanged();
    /// Selects the next or previous node holding the find bar's text, and shows the count.
    void FindStep(bool forward, bool includeSelected);
    /// Shows the tree's selection as if the tree had the focus while the focus is in the find
    /// bar's field (`inField`), else as the tree's palette has it.
    void ShowFoundNode(bool inField);

    /// The unit graph of the tree and the table of its units, made when a view needs them and
    /// forgotten when the tree changes.
    const TUnitGraph& UnitGraph();
    void ForgetUnitGraph();
    /// Fills the graph and the table that are shown from the tree as it is now.
    void RefreshUnitViews();

    IDialogs& dialogs_;
    std::unique_ptr<TUnitGraph> unitGraph_;
    /// The tree's node count when the graph was made: rows shown by opening a node leave it.
    std::size_t unitGraphNodes_ = 0;
    std::vector<TUnitRow> unitRows_;
    /// True while a unit chosen in the graph or the table selects its node in the tree: the
    /// graph does not follow that selection.
    bool choosing_ = false;
    /// True once the graph's dock was given its first width.
    bool graphSized_ = false;
    bool userSettingsWhenNone_;
    QString pendingFile_;
    QPersistentModelIndex expanded_;
    /// True while Find selects a node: the selection neither expands nor collapses nodes.
    bool finding_ = false;
    /// The tree's own palette, while the find bar's field shows the selection.
    std::optional<QPalette> treePalette_;
};

/// Start-up with a command line (the program's name first): the file it names, if any, is
/// opened as OpenFile does.
void OpenFromCommandLine(TFrmMain& window, const QStringList& arguments);
