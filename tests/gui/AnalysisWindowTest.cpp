// The Analysis menu, the find bar and Lazarus projects, driven through the window.
#include "WindowFixture.h"

#include "FindBar.h"
#include "ResultsList.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QElapsedTimer>
#include <QTreeWidget>

namespace {

class AnalysisWindowTest : public WindowTest {
protected:
    /// A project with a cycle of interface uses (Alpha, Beta), a cycle through an
    /// implementation use (Gamma, Delta), a unit in two search folders and one found nowhere.
    void WriteCyclicProject()
    {
        dir.Write("Cyc.dpr", CrLf("program Cyc;\nuses\n  Alpha in 'Alpha.pas',\n  Gamma;\nbegin\nend.\n"));
        dir.Write("Alpha.pas", CrLf("unit Alpha;\ninterface\nuses Beta;\nimplementation\nend.\n"));
        dir.Write("Beta.pas", CrLf("unit Beta;\ninterface\nuses Alpha, Shared;\nimplementation\nend.\n"));
        dir.Write("Gamma.pas", CrLf("unit Gamma;\ninterface\nimplementation\nuses Delta;\nend.\n"));
        dir.Write("Delta.pas", CrLf("unit Delta;\ninterface\nuses Gamma, Gone;\nimplementation\nend.\n"));
        dir.Write("one/Shared.pas", CrLf("unit Shared;\ninterface\nimplementation\nend.\n"));
        dir.Write("two/Shared.pas", CrLf("unit Shared;\ninterface\nimplementation\nend.\n"));
        dir.Write("sysunits.dat", "");
        dir.Write("path.dat", "one\r\ntwo\r\n");
    }

    /// The results list as text: a line per entry, its columns joined by " | ", lines under a
    /// line indented by level, " (closed)" after a line whose lines are hidden.
    std::string ResultsText() const
    {
        std::string out;
        const QTreeWidget* list = window->Results->List;
        auto line = [&](auto& self, const QTreeWidgetItem* item, int level) -> void {
            out.append(level * 2, ' ');
            for (int c = 0; c < list->columnCount(); ++c)
                out += (c ? " | " : "") + item->text(c).toStdString();
            out += item->childCount() > 0 && !item->isExpanded() ? " (closed)\n" : "\n";
            for (int k = 0; k < item->childCount(); ++k)
                self(self, item->child(k), level + 1);
        };
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            line(line, list->topLevelItem(i), 0);
        return out;
    }

    /// The selected node's text, "" for none.
    std::string SelectedText() const
    {
        const TTreeNode* node = window->SelectedNode();
        return node ? node->Text() : "";
    }
};

TEST_F(AnalysisWindowTest, TheMenuStandsBeforeHelp)
{
    TFrmMain& w = Start();
    const QList<QAction*> tops = w.menuBar()->actions();
    ASSERT_EQ(tops.size(), 6);
    EXPECT_EQ(tops[2]->menu(), w.Analysis1);
    EXPECT_EQ(tops[3]->menu(), w.View1);
    EXPECT_EQ(tops[4]->menu(), w.Graph1);
    EXPECT_EQ(tops[5]->menu(), w.Help1);
    QStringList captions;
    for (const QAction* a : w.Analysis1->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Used By", "Why Linked", "Cycles", "Unresolved Units", "Unused Units", "", "Export Graph...", "",
                                     "&Find...\tCtrl+F"}));
}

TEST_F(AnalysisWindowTest, UsedByListsEveryFileOnceAndChoosingOneSelectsItsUse)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    w.UsedBy1->trigger(); // nothing selected
    Select({0});          // a project is no unit
    w.UsedBy1->trigger();
    EXPECT_EQ(dialogs.Messages, (std::vector<QString>{"No object found", "No object found"}));
    EXPECT_FALSE(w.Results->isVisible());

    Select({0, 1}); // Util.pas under the project
    w.UsedBy1->trigger();
    EXPECT_TRUE(w.Results->isVisible());
    EXPECT_EQ(ResultsText(), "Main.pas | interface | Demo.dpr -> Main.pas -> Util.pas\n"
                             "Demo.dpr | interface | Demo.dpr -> Util.pas\n");
    EXPECT_EQ(w.Results->List->headerItem()->text(2), "Path in the tree");
    EXPECT_EQ(w.Results->Summary->text(), "Util.pas is named by 2 file(s), 2 time(s) in all.");
    // Choosing the first entry selects Util.pas under Main.pas.
    w.Results->List->setCurrentItem(w.Results->List->topLevelItem(0));
    EXPECT_EQ(w.SelectedNode(), TTreeModel::NodeOf(At({0, 0, 0})));

    // A rebuild empties the list: its nodes are gone.
    w.BtnBuild->click();
    EXPECT_EQ(w.Results->List->topLevelItemCount(), 0);
    EXPECT_FALSE(w.Results->isVisible());
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(AnalysisWindowTest, WhyLinkedShowsTheShortestChain)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    Select({0, 0, 1, 0}); // Missing.pas
    w.WhyLinked1->trigger();
    Select({0, 0, 0}); // Util.pas: the project names it itself
    w.WhyLinked1->trigger();
    w.TVProjectlist->selectionModel()->clearSelection();
    w.WhyLinked1->trigger();
    EXPECT_EQ(dialogs.Messages, (std::vector<QString>{"Demo.dpr -> Main.pas -> Helper.pas -> Missing.pas",
                                                      "Demo.dpr -> Util.pas", "No object found"}));
}

TEST_F(AnalysisWindowTest, CyclesListInterfaceOnlyOnesFirstWithTheUsesToMoveAndTheirUnits)
{
    WriteCyclicProject();
    TFrmMain& w = Start();
    OpenProject("Cyc.dpr");
    w.Cycles1->trigger();
    EXPECT_EQ(ResultsText(),
              "interface-only cycle: Alpha.pas -> Beta.pas -> Alpha.pas\n"
              "  candidate to move: Beta.pas in the interface of Alpha.pas (Cyc.dpr -> Alpha.pas -> Beta.pas)\n"
              "  candidate to move: Alpha.pas in the interface of Beta.pas (Cyc.dpr -> Alpha.pas -> Beta.pas -> Alpha.pas)\n"
              "  2 units in its group, each reaching every other through interface uses (closed)\n"
              "    Alpha.pas\n"
              "    Beta.pas\n"
              "cycle through an implementation use: Gamma.pas -> Delta.pas -> Gamma.pas\n"
              "  2 units in its group, each reaching every other through their uses (closed)\n"
              "    Delta.pas\n"
              "    Gamma.pas\n");
    EXPECT_EQ(w.Results->Summary->text(),
              "1 interface-only cycle(s), which the compiler rejects; 1 through an implementation use.");
    // Choosing a cycle selects the node of its first unit.
    w.Results->List->setCurrentItem(w.Results->List->topLevelItem(1));
    EXPECT_EQ(SelectedText(), "Gamma.pas");
    EXPECT_FALSE(w.SelectedNode()->Children().empty());
    // Choosing a unit of a group selects the node whose file was read; the group's line
    // selects nothing.
    QTreeWidgetItem* group = w.Results->List->topLevelItem(1)->child(0);
    w.Results->List->setCurrentItem(group->child(0));
    EXPECT_EQ(SelectedText(), "Delta.pas");
    EXPECT_FALSE(w.SelectedNode()->Children().empty());
    w.Results->List->setCurrentItem(group);
    EXPECT_EQ(SelectedText(), "Delta.pas");
}

TEST_F(AnalysisWindowTest, UnresolvedUnitsNameTheFilesNamingThemClosedAndTheFolderRead)
{
    WriteCyclicProject();
    TFrmMain& w = Start();
    OpenProject("Cyc.dpr");
    w.UnresolvedUnits1->trigger();
    EXPECT_EQ(ResultsText(), "not found: Gone.pas, named by 1 file (closed)\n"
                             "  Delta.pas (interface): Cyc.dpr -> Gamma.pas -> Delta.pas -> Gone.pas\n"
                             "in more than one search folder: Shared.pas\n"
                             "  one\n"
                             "  two (read)\n");
    w.Results->List->setCurrentItem(w.Results->List->topLevelItem(0)->child(0));
    EXPECT_EQ(SelectedText(), "Gone.pas");
    EXPECT_EQ(w.Panels[0]->text(), "Can't load file : Gone.pas"); // the locator's message stays
}

TEST_F(AnalysisWindowTest, TheResultsListNestsLinesByLevelAndOpensThemAsMarked)
{
    TFrmMain& w = Start();
    std::vector<TResultEntry> entries = {
        {"deeper than the line before: under the list", nullptr, 1},
        {"open", nullptr, 0},
        {"closed", nullptr, 1, true},
        {"a", nullptr, 2},
        {"two levels deeper: under a", nullptr, 4},
        {"back up", nullptr, 1},
        {"closed, with nothing under it", nullptr, 0, true},
    };
    w.Results->ShowEntries("T", "", {}, entries);
    EXPECT_EQ(ResultsText(), "deeper than the line before: under the list\n"
                             "open\n"
                             "  closed (closed)\n"
                             "    a\n"
                             "      two levels deeper: under a\n"
                             "  back up\n"
                             "closed, with nothing under it\n");
    // Shown again with every line open, nothing stays closed from before.
    for (TResultEntry& e : entries)
        e.Collapsed = false;
    w.Results->ShowEntries("T", "", {}, entries);
    EXPECT_EQ(ResultsText().find("(closed)"), std::string::npos);
}

TEST_F(AnalysisWindowTest, ExportGraphWritesTheFormatOfTheExtension)
{
    WriteProject();
    TFrmMain& w = Start();
    OpenProject();
    struct Case {
        const char* file;
        const char* begins;
    } cases[] = {
        {"out/g.dot", "digraph"},
        {"out/g.GraphML", "<?xml"},
        {"out/g.json", "{"},
        {"out/g.txt", "digraph"}, // any other extension: DOT
    };
    std::filesystem::create_directories(dir.Path() / "out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.SaveAnswers.push_back(Q(dir / c.file));
        w.ExportGraph1->trigger();
        EXPECT_EQ(dir.Read(c.file).rfind(c.begins, 0), 0u);
        EXPECT_NE(dir.Read(c.file).find("Helper.pas"), std::string::npos);
    }
    EXPECT_EQ(dialogs.SaveAsked.back().Filter, "Graphviz DOT|*.dot|GraphML|*.graphml|JSON|*.json");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});

    dialogs.SaveAnswers.push_back(Q(dir / "no/such/folder/g.dot"));
    w.ExportGraph1->trigger();
    EXPECT_EQ(dialogs.Errors.size(), 1u);
}

TEST_F(AnalysisWindowTest, FindSelectsMatchesInTreeOrderAndShowsTheirCount)
{
    WriteProject();
    TFrmMain& w = Start();
    dialogs.OpenAnswers.push_back(Q(dir / "Demo.dpr"));
    w.OpenprojectFile1->trigger(); // built, not expanded
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QString status = w.Panels[0]->text();

    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w.FindBar->isVisible());
    EXPECT_TRUE(w.FindBar->Edit->hasFocus());
    QTest::keyClicks(w.FindBar->Edit, "MIS");
    // The match deep in the tree shows: its ancestors are expanded.
    const std::string root = dir / "Demo.dpr";
    EXPECT_EQ(ViewText(), root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]\n\t\tHelper.pas [5] +\n"
                                 "\t\t\tMissing.pas [4] <\n\tUtil.pas [4]\n");
    EXPECT_EQ(w.FindBar->Count->text(), "1 of 1");

    w.FindBar->Edit->clear();
    QTest::keyClicks(w.FindBar->Edit, "util");
    EXPECT_EQ(w.SelectedNode(), TTreeModel::NodeOf(At({0, 1}))); // the next from the selection, round the end
    EXPECT_EQ(w.FindBar->Count->text(), "2 of 2");
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(w.SelectedNode(), TTreeModel::NodeOf(At({0, 0, 0})));
    EXPECT_EQ(w.FindBar->Count->text(), "1 of 2");
    QTest::keyClick(&w, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(w.SelectedNode(), TTreeModel::NodeOf(At({0, 1})));
    QTest::keyClicks(w.FindBar->Edit, "x");
    EXPECT_EQ(w.FindBar->Count->text(), "Not found");
    EXPECT_EQ(w.SelectedNode(), TTreeModel::NodeOf(At({0, 1})));
    EXPECT_EQ(w.Panels[0]->text(), status);

    QTest::keyClick(w.FindBar->Edit, Qt::Key_Escape);
    EXPECT_FALSE(w.FindBar->isVisible());
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(AnalysisWindowTest, FindLeavesOpenWhatTheUserOpenedAndShowsTheFoundNodeFromItsField)
{
    WriteProject();
    TFrmMain& w = Start();
    dialogs.OpenAnswers.push_back(Q(dir / "Demo.dpr"));
    w.OpenprojectFile1->trigger(); // built, not expanded
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The user opens the root, Main.pas and Helper.pas by selecting them.
    Select({0});
    Select({0, 0});
    Select({0, 0, 1});
    const std::string root = dir / "Demo.dpr";
    auto opened = [&](const char* mainUtil, const char* helper, const char* util) {
        return root + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]" + mainUtil + "\n\t\tHelper.pas [5] +" + helper +
               "\n\t\t\tMissing.pas [4]\n\tUtil.pas [4]" + util + "\n";
    };
    ASSERT_EQ(ViewText(), opened("", " <", ""));
    const QPalette before = w.TVProjectlist->palette();

    // Find is in the Analysis menu, the key beside it.
    EXPECT_EQ(w.Find1->text(), "&Find...\tCtrl+F");
    w.Find1->trigger();
    ASSERT_TRUE(w.FindBar->isVisible());
    ASSERT_TRUE(w.FindBar->Edit->hasFocus());
    QTest::keyClicks(w.FindBar->Edit, "util");
    EXPECT_EQ(ViewText(), opened("", "", " <"));
    EXPECT_EQ(w.FindBar->Count->text(), "2 of 2");
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(ViewText(), opened(" <", "", ""));
    EXPECT_EQ(w.FindBar->Count->text(), "1 of 2");
    QTest::keyClick(w.FindBar->Edit, Qt::Key_Return);
    EXPECT_EQ(ViewText(), opened("", "", " <"));
    EXPECT_EQ(w.FindBar->Count->text(), "2 of 2");

    // With the focus in the field the found node is drawn selected, as in a focused tree.
    QTest::qWait(20);
    const QModelIndex found = At({0, 1});
    const QImage shot = w.TVProjectlist->viewport()->grab().toImage();
    const QColor highlight = before.color(QPalette::Active, QPalette::Highlight);
    const QRect item = w.TVProjectlist->ItemRect(found);
    int lit = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            lit += shot.rect().contains(x, y) && QColor(shot.pixel(x, y)) == highlight ? 1 : 0;
    EXPECT_GT(lit, item.width() * item.height() / 4);
    // Closed, the bar gives the focus back and the tree keeps its own look.
    QTest::keyClick(w.FindBar->Edit, Qt::Key_Escape);
    EXPECT_EQ(w.TVProjectlist->palette(), before);
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(AnalysisWindowTest, FindOpensTenThousandLevelsQuickly)
{
    TFrmMain& w = Start();
    const TTreeNode* deepest = nullptr;
    w.TreeModel->Reset([&] {
        TTreeNode* n = w.Scanner.Tree.AddChild(nullptr, "Deep.dpr", 1);
        for (int i = 0; i < 10000; ++i)
            n = w.Scanner.Tree.AddChild(n, "U" + std::to_string(i) + ".pas", 5);
        deepest = n;
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QElapsedTimer clock;
    clock.start();
    w.FindOpen();
    QTest::keyClicks(w.FindBar->Edit, "u9999");
    EXPECT_EQ(w.SelectedNode(), deepest);
    EXPECT_TRUE(w.TreeModel->IsExpanded(deepest->Parent()));
    EXPECT_FALSE(w.TVProjectlist->IsCutOff(w.TreeModel->IndexOf(deepest))); // scrolled to, sideways too
    // A measuring of the column per opened level took over a minute here.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(AnalysisWindowTest, ALazarusProjectIsOfferedAndScansLikeADelphiOne)
{
    WriteProject();
    dir.Write("Demo.LPR", dir.Read("Demo.dpr"));
    Start();
    OpenProject("Demo.LPR");
    ASSERT_EQ(dialogs.OpenAsked.size(), 1u);
    EXPECT_EQ(dialogs.OpenAsked[0].Filter, "Delphi Projects|*.DPR|Lazarus Projects|*.lpr|Delphi Project Files|*.dproj;*.dpk|"
                                           "Lazarus Project Files|*.lpi;*.lpk");
    EXPECT_EQ(QtNameFilters(dialogs.OpenAsked[0].Filter),
              (QStringList{"Delphi Projects (*.DPR)", "Lazarus Projects (*.lpr)", "Delphi Project Files (*.dproj *.dpk)",
                           "Lazarus Project Files (*.lpi *.lpk)"}));
    EXPECT_EQ(ViewText(), dir / "Demo.LPR" + " [1] +\n\tMain.pas [3] +\n\t\tUtil.pas [4]\n\t\tHelper.pas [5] +\n"
                                             "\t\t\tMissing.pas [4]\n\tUtil.pas [4]\n");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

// Draws the window with the find bar open and the cycles listed beside it, for a look:
//   quillmont_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*AnalysisPicture*'
// writes analysis-window.png, analysis-results.png, analysis-find.png (the find bar's field
// focused) and analysis-menu.png to the folder named by QUILLMONT_PICTURE
// (default: the system's temp folder).
TEST_F(AnalysisWindowTest, DISABLED_AnalysisPicture)
{
    WriteCyclicProject();
    TFrmMain& w = Start();
    OpenProject("Cyc.dpr");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Cycles1->trigger();
    w.Results->List->setCurrentItem(w.Results->List->topLevelItem(0));
    w.FindOpen();
    QTest::keyClicks(w.FindBar->Edit, "shared");
    w.TVProjectlist->setFocus();
    QTest::qWait(50);
    const QByteArray env = qgetenv("QUILLMONT_PICTURE");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    EXPECT_TRUE(w.grab().save(folder + "/analysis-window.png"));
    // The found node as it shows while the focus is in the find field of the active window.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.FindOpen();
    QTest::keyClick(w.FindBar->Edit, Qt::Key_F3);
    QTest::qWait(50);
    EXPECT_TRUE(w.grab().save(folder + "/analysis-find.png"));
    w.Analysis1->popup(w.mapToGlobal(QPoint(0, 0)));
    QTest::qWait(50);
    EXPECT_TRUE(w.Analysis1->grab().save(folder + "/analysis-menu.png"));
    w.Analysis1->close();
    EXPECT_TRUE(w.Results->grab().save(folder + "/analysis-results.png"));
}

} // namespace
