// The table of units: rows from a scan sorted by clicks on the header, narrowed by the filter
// as the user types, and a click or a key telling the vertex of the row under it whatever the
// order and the filter.
#include "../AnalysisFixture.h"

#include "UnitsPane.h"
#include "analysis/UnitsTable.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

/// Collects what Qt's model tester reports.
class TModelProblems {
public:
    TModelProblems()
    {
        Reported.clear();
        previous_ = qInstallMessageHandler(&TModelProblems::Handle);
    }
    ~TModelProblems() { qInstallMessageHandler(previous_); }
    static inline QStringList Reported;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            Reported << text;
    }
    QtMessageHandler previous_;
};

/// The texts of one column, top to bottom, as the table shows them.
QStringList Column(const TUnitsPane& pane, int column)
{
    QStringList out;
    const QAbstractItemModel* model = pane.Table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, column).data().toString();
    return out;
}

/// Clicks the header of `column`, as the user sorts.
void ClickHeader(TUnitsPane& pane, int column)
{
    QHeaderView* header = pane.Table->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

/// Clicks the cell at `row` and `column` of the table as shown.
void ClickRow(TUnitsPane& pane, int row, int column = TUnitsPane::cName)
{
    const QRect cell = pane.Table->visualRect(pane.Table->model()->index(row, column));
    ASSERT_TRUE(cell.isValid()) << "row " << row << " is not on screen";
    QTest::mouseClick(pane.Table->viewport(), Qt::LeftButton, {}, cell.center());
}

/// The vertex of the unit named `name` among `rows`.
std::uint32_t VertexOf(const std::vector<TUnitRow>& rows, const std::string& name)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const TUnitRow& r) { return r.Name == name; });
    EXPECT_NE(it, rows.end()) << name;
    return static_cast<std::uint32_t>(it - rows.begin());
}

TUnitRow Row(const std::string& name, std::uint32_t usedBy, const std::string& file = "/src/x.pas")
{
    TUnitRow r;
    r.Name = name;
    r.File = file;
    r.Folder = file == "not found" ? "" : "/src";
    r.Kind = "interface";
    r.UsedBy = usedBy;
    return r;
}

/// A project whose lib folder holds the two units most used; Util names a unit with no file.
struct TLibProject : TAnalysisFixture {
    std::vector<TUnitRow> rows;
    TLibProject()
    {
        File("path.dat", "lib\n");
        scanner.SearchPaths = {"lib"};
        Unit("A", "Log, Util", "B");
        Unit("B", "Log", "Util");
        Unit("C", "Log, Util", "", true);
        File("lib/Log.pas", "unit Log;\ninterface\nimplementation\nend.\n");
        File("lib/Util.pas", "unit Util;\ninterface\nimplementation\nuses Gone;\nend.\n");
        rows = UnitsTable(Build("A, B, C, Log"));
    }
};

TEST(UnitsPane, ShowsTheRowsTextsAndSortsNumbersAsNumbersNamesWithoutCase)
{
    TModelProblems problems;
    TUnitsPane pane;
    QAbstractItemModelTester tester(pane.Table->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    pane.resize(900, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.Filter->placeholderText(), "Filter by name or folder");
    QStringList titles;
    for (int c = 0; c < TUnitsPane::cColumns; ++c)
        titles << pane.Table->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Name", "File", "Folder", "Kind", "Interface uses", "Implementation uses",
                                   "Used by", "In a cycle"}));

    // Names are bytes: one that is not UTF-8 reads as Windows-1252, as in the tree.
    std::vector<TUnitRow> rows = {Row("b.pas", 9), Row("Caf\xE9.pas", 10), Row("A.pas", 100), Row("Gone.pas", 2, "not found")};
    rows[1].InCycle = true;
    rows[2].InterfaceUses = 3;
    rows[2].ImplementationUses = 12;
    pane.ShowRows(rows);
    EXPECT_EQ(pane.Count->text(), "4 units");
    // Unsorted, the rows stand in the graph's order.
    EXPECT_EQ(Column(pane, TUnitsPane::cName), QStringList({"b.pas", QString::fromUtf8("Caf\xC3\xA9.pas"), "A.pas", "Gone.pas"}));
    const QAbstractItemModel* shown = pane.Table->model();
    EXPECT_EQ(shown->index(2, TUnitsPane::cImplementationUses).data().toString(), "12");
    // The file is named within its folder, whole in its tip.
    EXPECT_EQ(shown->index(0, TUnitsPane::cFile).data().toString(), "x.pas");
    EXPECT_EQ(shown->index(0, TUnitsPane::cFile).data(Qt::ToolTipRole).toString(), "/src/x.pas");
    EXPECT_EQ(shown->index(0, TUnitsPane::cFolder).data().toString(), "/src");
    EXPECT_EQ(shown->index(1, TUnitsPane::cInCycle).data().toString(), "yes");
    EXPECT_EQ(shown->index(0, TUnitsPane::cInCycle).data().toString(), "no");
    // The unit whose file was not found is greyed, the others are not.
    EXPECT_EQ(shown->index(3, TUnitsPane::cFile).data().toString(), "not found");
    EXPECT_TRUE(shown->index(3, TUnitsPane::cFile).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(shown->index(0, TUnitsPane::cFile).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(shown->flags(shown->index(0, TUnitsPane::cName)) & Qt::ItemIsEditable);

    // A count column sorts as numbers (text would put 10 and 100 before 9), largest first.
    ClickHeader(pane, TUnitsPane::cUsedBy);
    EXPECT_EQ(Column(pane, TUnitsPane::cUsedBy), QStringList({"100", "10", "9", "2"}));
    ClickHeader(pane, TUnitsPane::cUsedBy);
    EXPECT_EQ(Column(pane, TUnitsPane::cUsedBy), QStringList({"2", "9", "10", "100"}));
    // Names sort without regard to letter case (with it, "b.pas" would come after "Gone.pas").
    ClickHeader(pane, TUnitsPane::cName);
    EXPECT_EQ(Column(pane, TUnitsPane::cName), QStringList({"A.pas", "b.pas", QString::fromUtf8("Caf\xC3\xA9.pas"), "Gone.pas"}));
    ClickHeader(pane, TUnitsPane::cInCycle);
    EXPECT_EQ(Column(pane, TUnitsPane::cInCycle).front(), "yes");

    // New rows take the place of the old ones in the order chosen; none clear the table.
    ClickHeader(pane, TUnitsPane::cUsedBy);
    pane.ShowRows({Row("Z.pas", 1), Row("Y.pas", 5)});
    EXPECT_EQ(Column(pane, TUnitsPane::cName), QStringList({"Y.pas", "Z.pas"}));
    EXPECT_EQ(pane.Count->text(), "2 units");
    pane.ShowRows({});
    EXPECT_EQ(pane.Table->model()->rowCount(), 0);
    EXPECT_EQ(pane.Count->text(), "0 units");
    EXPECT_TRUE(problems.Reported.isEmpty()) << problems.Reported.join("\n").toStdString();
}

TEST(UnitsPane, FilterSortAndClickOnAScanTellTheVertexOfTheRowClicked)
{
    TLibProject project;
    const std::vector<TUnitRow>& rows = project.rows;
    const QString total = QString::number(rows.size());
    TUnitsPane pane;
    pane.resize(900, 400);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.ShowRows(rows);
    QSignalSpy chosen(&pane, &TUnitsPane::UnitChosen);
    EXPECT_EQ(pane.Count->text(), total + " units");

    // Log is named by the project and by A, B and C; Util by A, B and C.
    ClickHeader(pane, TUnitsPane::cUsedBy);
    EXPECT_EQ(Column(pane, TUnitsPane::cName).mid(0, 2), QStringList({"Log.pas", "Util.pas"}));
    EXPECT_EQ(Column(pane, TUnitsPane::cUsedBy).mid(0, 2), QStringList({"4", "3"}));

    // Typing narrows the rows at each letter: a folder ("LIB" is lib/, any letter case), then
    // a name within it.
    pane.Filter->setFocus();
    QTest::keyClicks(pane.Filter, "LIB");
    EXPECT_EQ(Column(pane, TUnitsPane::cName), QStringList({"Log.pas", "Util.pas"}));
    EXPECT_EQ(pane.Count->text(), "2 of " + total + " units");
    pane.Filter->clear();
    QTest::keyClicks(pane.Filter, "ti");
    EXPECT_EQ(Column(pane, TUnitsPane::cName), QStringList({"Util.pas"}));
    EXPECT_EQ(pane.Count->text(), "1 of " + total + " units");
    pane.Filter->clear();
    QTest::keyClicks(pane.Filter, "g");
    EXPECT_EQ(Column(pane, TUnitsPane::cName), QStringList({"Log.pas", "Gone.pas"}));
    EXPECT_TRUE(chosen.isEmpty()) << "typing chose a unit";

    // A click tells the vertex of the unit in that row, not the row's place in the table.
    ClickRow(pane, 1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<std::uint32_t>(), VertexOf(rows, "Gone.pas"));
    EXPECT_EQ(pane.SelectedVertex(), VertexOf(rows, "Gone.pas"));
    // So does the key moving the selection, and a click on the row already selected (the tree
    // may have moved since).
    QTest::keyClick(pane.Table, Qt::Key_Up);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<std::uint32_t>(), VertexOf(rows, "Log.pas"));
    ClickRow(pane, 0, TUnitsPane::cKind);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<std::uint32_t>(), VertexOf(rows, "Log.pas"));

    // The whole table back: the unit chosen stays selected.
    pane.Filter->clear();
    EXPECT_EQ(pane.SelectedVertex(), VertexOf(rows, "Log.pas"));
    EXPECT_EQ(pane.Count->text(), total + " units");
    EXPECT_TRUE(chosen.isEmpty());
}

TEST(UnitsPane, SelectVertexSelectsTheRowTheFilterLetsThroughAndTellsNothing)
{
    std::vector<TUnitRow> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back(Row("U" + std::to_string(i) + ".pas", static_cast<std::uint32_t>(i % 7)));
    rows[280].Name = "U280Longer.pas";
    TUnitsPane pane;
    pane.resize(700, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.ShowRows(rows);
    // The columns fit the longest name, however far down it is.
    const QModelIndex longest = pane.Table->model()->index(280, TUnitsPane::cName);
    EXPECT_GE(pane.Table->columnWidth(TUnitsPane::cName), pane.Table->sizeHintForIndex(longest).width());
    ClickHeader(pane, TUnitsPane::cUsedBy);
    QSignalSpy chosen(&pane, &TUnitsPane::UnitChosen);

    // Far down the sorted table (named by none): selected and scrolled to.
    pane.SelectVertex(294);
    EXPECT_EQ(pane.SelectedVertex(), 294);
    const QModelIndex current = pane.Table->currentIndex();
    EXPECT_GT(current.row(), 250);
    EXPECT_EQ(pane.VertexAt(current.row()), 294u);
    EXPECT_TRUE(pane.Table->viewport()->rect().contains(pane.Table->visualRect(current).center()));

    // Filtered out: nothing selected; back in when the filter lets it through again.
    QTest::keyClicks(pane.Filter, "U1");
    EXPECT_EQ(pane.SelectedVertex(), -1);
    pane.SelectVertex(1);
    EXPECT_EQ(pane.SelectedVertex(), 1);
    pane.SelectVertex(294);
    EXPECT_EQ(pane.SelectedVertex(), -1);
    pane.Filter->clear();
    EXPECT_EQ(pane.SelectedVertex(), 294);
    // A vertex past the rows selects nothing.
    pane.SelectVertex(300);
    EXPECT_EQ(pane.SelectedVertex(), -1);
    EXPECT_TRUE(chosen.isEmpty());
}

// The pane filled from a real project, for a look, and the time its steps take:
//   QUILLMONT_UNITS_PROJECT=/path/doublecmd/src/doublecmd.lpi quillmont_gui_tests
//       --gtest_also_run_disabled_tests --gtest_filter='UnitsPane.DISABLED_*'
// writes units-pane.png to the folder named by QUILLMONT_PICTURE_FOLDER (default: the
// system's temp folder). Without a project, 20,000 made-up rows are shown.
TEST(UnitsPane, DISABLED_PictureAndTimesOfAProject)
{
    std::vector<TUnitRow> rows;
    const QByteArray project = qgetenv("QUILLMONT_UNITS_PROJECT");
    if (!project.isEmpty()) {
        const std::filesystem::path file = std::filesystem::absolute(project.toStdString());
        TChangeDir into(file.parent_path());
        TScanner scanner;
        scanner.PascalSyntax = file.extension() != ".dpr" && file.extension() != ".lpr";
        scanner.StartDirectory = file.parent_path().string();
        scanner.BuildProject(file.string());
        rows = UnitsTable(TUnitGraph::FromScanner(scanner));
    } else {
        for (int i = 0; i < 20000; ++i) {
            rows.push_back(Row("Unit" + std::to_string(i) + ".pas", static_cast<std::uint32_t>(i * 7919 % 613),
                               "/home/user/project/src/part" + std::to_string(i % 40) + "/Unit" + std::to_string(i) + ".pas"));
            rows.back().Folder = "/home/user/project/src/part" + std::to_string(i % 40);
        }
    }
    TUnitsPane pane;
    pane.resize(1120, 560);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QElapsedTimer clock;
    clock.start();
    pane.ShowRows(rows);
    QTest::qWait(0);
    const qint64 shown = clock.restart();
    ClickHeader(pane, TUnitsPane::cUsedBy);
    QTest::qWait(0);
    const qint64 sorted = clock.restart();
    ClickHeader(pane, TUnitsPane::cName);
    QTest::qWait(0);
    const qint64 sortedByName = clock.restart();
    QTest::keyClicks(pane.Filter, "1");
    QTest::qWait(0);
    const qint64 filtered = clock.restart();
    pane.Filter->clear();
    QTest::qWait(0);
    const qint64 cleared = clock.restart();
    std::cout << rows.size() << " rows: shown in " << shown << " ms, sorted by a count " << sorted << " ms, by name "
              << sortedByName << " ms, filtered by a digit " << filtered << " ms, filter cleared " << cleared << " ms\n";

    ClickHeader(pane, TUnitsPane::cUsedBy);
    if (pane.Table->model()->rowCount() > 6)
        pane.SelectVertex(pane.VertexAt(6));
    QTest::qWait(50);
    const QByteArray env = qgetenv("QUILLMONT_PICTURE_FOLDER");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    EXPECT_TRUE(pane.grab().save(folder + "/units-pane.png"));
    pane.Filter->setText("platform");
    QTest::qWait(50);
    EXPECT_TRUE(pane.grab().save(folder + "/units-pane-filtered.png"));
}

} // namespace
