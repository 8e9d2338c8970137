// The graph view and the table of units beside the tree, driven through the window.
#include "WindowFixture.h"

#include "GraphPane.h"
#include "UnitsPane.h"
#include "analysis/ScopeRender.h"
#include "core/TextLines.h"

#include <QComboBox>
#include <QHeaderView>
#include <QDockWidget>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <algorithm>

// Fontconfig, which Graphviz's text layout loads, keeps its caches to the end of the process;
// Graphviz's engine for graphs laid out already ("nop2") keeps a few small blocks for good.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libgvc.so\n"; }

namespace {

class GraphWindowTest : public WindowTest {
protected:
    /// Opens the fixture project and shows the graph, the project's node selected.
    TFrmMain& OpenWithGraph()
    {
        WriteProject();
        TFrmMain& w = Start();
        w.show();
        OpenProject();
        w.ViewGraph1->trigger();
        return w;
    }

    /// Waits for the layouts asked for to be drawn.
    void WaitDrawn()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!window->GraphPane->Busy(), 10000);
        QCoreApplication::processEvents();
    }

    /// The labels of the drawn nodes, in the scope's order, the focus marked with "*".
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> out;
        for (const TScopeNode& n : window->GraphPane->Scope().Nodes)
            out.push_back(n.Label + (n.Mark == TScopeMark::smFocus ? "*" : ""));
        return out;
    }

    std::string SelectedText() const
    {
        const TTreeNode* node = window->SelectedNode();
        return node ? node->Text() : "";
    }

    /// The point of the view where the drawn node labelled `label` stands.
    QPoint PointOf(const std::string& label) const
    {
        const auto& nodes = window->GraphPane->Scope().Nodes;
        for (std::size_t n = 0; n < nodes.size(); ++n)
            if (nodes[n].Label == label)
                return window->GraphPane->View->mapFromScene(
                    window->GraphPane->NodeRect(static_cast<long>(n)).center());
        ADD_FAILURE() << "no node " << label;
        return {};
    }
};

TEST_F(GraphWindowTest, TheGraphFollowsTheTreeAClickSelectsTheUnitADoubleClickRefocuses)
{
    TFrmMain& w = OpenWithGraph();
    EXPECT_TRUE(w.DockGraph->isVisible());
    EXPECT_TRUE(w.ViewGraph1->isChecked());
    EXPECT_TRUE(w.BtnGraph->isChecked());
    WaitDrawn();

    // Main.pas's neighbourhood: the project using it, the units it uses.
    Select({0, 0});
    WaitDrawn();
    std::vector<std::string> drawn = Drawn();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Demo.dpr", "Helper.pas", "Main.pas*", "Util.pas"}));
    EXPECT_NE(w.GraphPane->LblNote->text().indexOf("neighbourhood of Main.pas"), -1) << w.GraphPane->LblNote->text().toStdString();

    // A click on Helper.pas selects its node in the tree; the graph stays on Main.pas.
    QTest::mouseClick(w.GraphPane->View->viewport(), Qt::LeftButton, {}, PointOf("Helper.pas"));
    EXPECT_EQ(SelectedText(), "Helper.pas");
    WaitDrawn();
    EXPECT_NE(std::find(Drawn().begin(), Drawn().end(), std::string("Main.pas*")), Drawn().end());

    // A double click draws Helper.pas's neighbourhood.
    QTest::mouseDClick(w.GraphPane->View->viewport(), Qt::LeftButton, {}, PointOf("Helper.pas"));
    WaitDrawn();
    drawn = Drawn();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Helper.pas*", "Main.pas", "Missing.pas"}));

    // Closing the dock unchecks the menu and the button.
    w.DockGraph->close();
    EXPECT_FALSE(w.ViewGraph1->isChecked());
    EXPECT_FALSE(w.BtnGraph->isChecked());
}

TEST_F(GraphWindowTest, FoldersACycleAskedOfAUnitInNoneAndThePictureSaved)
{
    TFrmMain& w = OpenWithGraph();
    WaitDrawn();
    w.GraphPane->CmbScope->setCurrentIndex(TGraphPane::scFolders);
    WaitDrawn();
    const TScopeGraph& folders = w.GraphPane->Scope();
    ASSERT_FALSE(folders.Nodes.empty());
    EXPECT_TRUE(std::all_of(folders.Nodes.begin(), folders.Nodes.end(), [](const TScopeNode& n) {
        return n.Vertex < 0;
    }));
    EXPECT_FALSE(w.GraphPane->SpnDepth->isEnabled());

    // Save Picture writes what is shown, in the format of the extension.
    if (CanRenderDot()) {
        dialogs.SaveAnswers = {Q(dir / "folders.svg"), Q(dir / "folders.png")};
        w.SaveGraphPicture1->trigger();
        w.SaveGraphPicture1->trigger();
        EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
        if (HasProgram("xmllint")) {
            EXPECT_EQ(XmlLintErrors(dir / "folders.svg"), "");
        }
        EXPECT_EQ(ReadFileBytes(dir / "folders.png").substr(0, 4), "\x89PNG");
    }

    Select({0, 1}); // Util.pas uses nothing
    w.GraphPane->CmbScope->setCurrentIndex(TGraphPane::scCycle);
    WaitDrawn();
    EXPECT_TRUE(w.GraphPane->Scope().Nodes.empty());
    EXPECT_EQ(w.GraphPane->LblNote->text().toStdString(), "Util.pas is in no cycle");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(GraphWindowTest, TheUnitsTableListsEachUnitOnceAndARowSelectsItsNode)
{
    WriteProject();
    TFrmMain& w = Start();
    w.show();
    OpenProject();
    w.ViewUnits1->trigger();
    ASSERT_TRUE(w.DockUnits->isVisible());
    // Demo.dpr, Main.pas, Util.pas (named twice, one row), Helper.pas, Missing.pas.
    const QAbstractItemModel* rows = w.UnitsPane->Table->model();
    ASSERT_EQ(rows->rowCount(), 5);
    int util = -1;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->index(r, 0).data().toString() == "Util.pas")
            util = r;
    ASSERT_GE(util, 0);
    const QRect cell = w.UnitsPane->Table->visualRect(rows->index(util, 0));
    QTest::mouseClick(w.UnitsPane->Table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(SelectedText(), "Util.pas");
}

TEST_F(GraphWindowTest, AFileReadByHandReachesTheTableOpeningANodeDoesNotRemakeIt)
{
    WriteProject();
    TFrmMain& w = Start();
    w.show();
    w.AutoScan1->trigger(); // off: the project's units stay pending
    OpenProject();
    w.ViewUnits1->trigger();
    const QAbstractItemModel* rows = w.UnitsPane->Table->model();
    const int before = rows->rowCount();
    // Sorted by name, the order survives opening nodes: the rows are not made again.
    w.UnitsPane->Table->sortByColumn(TUnitsPane::cName, Qt::DescendingOrder);
    Select({0});
    EXPECT_EQ(w.UnitsPane->Table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    Select({0, 0}); // Main.pas*, pending
    w.TVProjectlistDblClick();
    QTRY_COMPARE(rows->rowCount(), before + 1); // Helper.pas, named by Main.pas only
}

} // namespace

TEST(GraphPaneTest, ANewerScopeReplacesOneStillBeingLaidOut)
{
    TGraphPane pane;
    int drawn = 0;
    QObject::connect(&pane, &TGraphPane::Drawn, [&] { ++drawn; });
    auto scope = [](const std::string& title, int units) {
        TScopeGraph g;
        g.Title = title;
        for (int i = 0; i < units; ++i) {
            g.Nodes.push_back({"U" + std::to_string(i), TScopeNodeKind::nkInterface, false, TScopeMark::smNone, i, {}});
            if (i > 0)
                g.Arrows.push_back({0, static_cast<std::uint32_t>(i), true, 1});
        }
        return g;
    };
    pane.ShowScope(scope("first", 200), {});
    pane.ShowScope(scope("second", 150), {});
    pane.ShowScope(scope("third", 3), {});
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Busy(), 10000);
    QTest::qWait(20);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(pane.Scope().Title, "third");
    EXPECT_EQ(pane.Layout().Nodes.size(), 3u);
    // A message drops a layout still waiting or running.
    pane.ShowScope(scope("fourth", 200), {});
    pane.ShowMessage("gone");
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Busy(), 10000);
    QTest::qWait(20);
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(pane.Scope().Nodes.empty());
    EXPECT_EQ(pane.LblNote->text(), "gone");
}
