// Analysis > Unused Units, driven through the window.
#include "WindowFixture.h"

#include "LinesModel.h"
#include "ResultsList.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QTreeWidget>

namespace {

// Runs the unused-unit analysis on a tiny program whose three units each stand for a different
// outcome, then checks the findings, the summary and the source line shown. The fixture supplies
// the temporary folder, scripted dialogs and window, so the files are written first, then the
// window starts and opens the project.
class UnusedUnitsWindowTest : public WindowTest {};

} // namespace

TEST_F(UnusedUnitsWindowTest, ListsTheFindingsAndChoosingOneShowsTheClauseLine)
{
    dir.Write("P.dpr", "program P;\nuses\n  Used,\n  Idle,\n  Starter;\nbegin\n  Work;\nend.\n");
    // The program body calls Work, so this unit must yield no finding.
    dir.Write("Used.pas", "unit Used;\ninterface\nprocedure Work;\nimplementation\nprocedure Work; begin end;\nend.\n");
    dir.Write("Idle.pas", "unit Idle;\ninterface\nconst Nothing = 0;\nimplementation\nend.\n");
    // Exports nothing but has an initialization section, hence a different message from Idle's.
    dir.Write("Starter.pas", "unit Starter;\ninterface\nimplementation\ninitialization\n  WriteLn;\nend.\n");
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    TFrmMain& w = Start();
    w.Scanner.PascalSyntax = true;
    w.PascalSyntax1->setChecked(true);
    OpenProject("P.dpr");
    ASSERT_TRUE(dialogs.Errors.empty());

    w.UnusedUnits1->trigger();
    const QTreeWidget* list = w.Results->List;
    // Must stop the test on a mismatch, since topLevelItem returns null past the end.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), (dir / "P.dpr") + "(4)");
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "unit Idle not used");
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), (dir / "P.dpr") + "(5)");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "unit Starter used for its initialization only");
    // The four files are P.dpr and its three units.
    EXPECT_EQ(w.Results->Summary->text().toStdString(),
              "2 finding(s) in 4 file(s) read; 0 use(s) of units whose files were not read, not judged.");

    // Choosing a finding shows its file at the clause's line.
    w.Results->List->setCurrentItem(w.Results->List->topLevelItem(1));
    EXPECT_EQ(w.Scanner.CurrentFile.Selected, 4);
    EXPECT_EQ(w.LtbCurrentFile->currentIndex().row(), 4);
    EXPECT_EQ(w.LinesModel->data(w.LinesModel->index(4), Qt::DisplayRole).toString().toStdString(), "  Starter;");
}
