// The list editor's panel: opening, editing, saving and cancelling through the window.
#include "WindowFixture.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>

namespace {

class ListEditorWindowTest : public WindowTest {
protected:
    bool PanelOpen() const { return !window->PnlEditlines->isHidden(); }
    QString Title() const { return window->EditlinesTitle->text(); }
    QString Memo() const { return window->MmoSys->toPlainText(); }
};

TEST_F(ListEditorWindowTest, OpenEditSaveCancelAndReopen)
{
    dir.Write("sysunits.dat", "Forms\r\nClasses\r\n");
    dir.Write("path.dat", "a\nb\rc");
    TFrmMain& w = Start();
    ASSERT_EQ(dialogs.Errors, std::vector<QString>{});

    w.AddtoSystemUnits1->trigger();
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(Title(), "Edit System Unit list");
    EXPECT_EQ(Memo(), "Forms\nClasses\n");
    // The panel lies over the tree.
    EXPECT_GT(w.PnlEditlines->parentWidget()->children().indexOf(static_cast<QObject*>(w.PnlEditlines)),
              w.PnlEditlines->parentWidget()->children().indexOf(static_cast<QObject*>(w.Splitter1)));

    w.MmoSys->setPlainText("Forms\n\nSysUtils ");
    w.BtnSave->click();
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(dir.Read("sysunits.dat"), "Forms\r\n\r\nSysUtils ");
    EXPECT_EQ(w.Scanner.SystemUnits(), (TLines{"Forms", "", "SysUtils "}));

    // Cancel writes nothing; opening again shows the file, not the edits.
    w.AddtoSystemUnits1->trigger();
    EXPECT_EQ(Memo(), "Forms\n\nSysUtils ");
    w.MmoSys->setPlainText("Dropped");
    w.BtnCancel->click();
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(dir.Read("sysunits.dat"), "Forms\r\n\r\nSysUtils ");
    EXPECT_EQ(w.Scanner.SystemUnits(), (TLines{"Forms", "", "SysUtils "}));
    EXPECT_EQ(Memo(), "Dropped"); // until the next opening
    w.AddtoSystemUnits1->trigger();
    EXPECT_EQ(Memo(), "Forms\n\nSysUtils ");

    // Edit Paths while the system units are open drops their edits; saved unchanged, the path
    // file only gets CR LF line ends.
    w.MmoSys->setPlainText("Dropped too");
    w.EditPath1->trigger();
    EXPECT_EQ(Title(), "Edit path list");
    EXPECT_EQ(Memo(), "a\nb\nc");
    w.BtnSave->click();
    EXPECT_EQ(dir.Read("path.dat"), "a\r\nb\r\nc");
    EXPECT_EQ(w.Scanner.SearchPaths, (TLines{"a", "b", "c"}));
    EXPECT_EQ(dir.Read("sysunits.dat"), "Forms\r\n\r\nSysUtils ");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(ListEditorWindowTest, LinesSavedUneditedKeepTheirBytes)
{
    // One folder named in Windows-1252, one in UTF-8: each line is shown decoded on its own.
    const std::string file = "caf\xE9\nM\xC3\xBCller";
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", file);
    TFrmMain& w = Start();
    w.EditPath1->trigger();
    EXPECT_EQ(Memo(), QString::fromUtf8("caf\u00E9\nM\u00FCller"));
    w.BtnSave->click();
    EXPECT_EQ(dir.Read("path.dat"), "caf\xE9\r\nM\xC3\xBCller");
    EXPECT_EQ(w.Scanner.SearchPaths, (TLines{"caf\xE9", "M\xC3\xBCller"}));

    // A line typed at the top is saved as UTF-8; the lines below it keep their bytes.
    w.EditPath1->trigger();
    w.MmoSys->moveCursor(QTextCursor::Start);
    QTest::keyClicks(w.MmoSys, QString::fromUtf8("Stra\u00DFe"));
    QTest::keyClick(w.MmoSys, Qt::Key_Return);
    w.BtnSave->click();
    EXPECT_EQ(dir.Read("path.dat"), "Stra\xC3\x9F" "e\r\ncaf\xE9\r\nM\xC3\xBCller");
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{});
}

TEST_F(ListEditorWindowTest, SavingGoesToTheFileStartUpReadWhateverItsLetterCase)
{
    struct Case {
        const char* name;
        const char* existing; // nullptr: no file yet
        QAction* TFrmMain::*item;
        const char* written;
    } cases[] = {
        {"system units, mixed case", "SysUnits.DAT", &TFrmMain::AddtoSystemUnits1, "SysUnits.DAT"},
        {"system units, none yet", nullptr, &TFrmMain::AddtoSystemUnits1, "sysunits.dat"},
        {"paths, upper case", "PATH.DAT", &TFrmMain::EditPath1, "PATH.DAT"},
        {"paths, none yet", nullptr, &TFrmMain::EditPath1, "path.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir folder;
        TChangeDir into(folder.Path());
        if (c.existing)
            folder.Write(c.existing, "Old\r\n");
        TFakeDialogs fake;
        TLines saved;
        {
            TFrmMain w(fake);
            (w.*c.item)->trigger();
            w.MmoSys->setPlainText("New1\nNew2");
            w.BtnSave->click();
            EXPECT_FALSE(w.PnlEditlines->isVisible());
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{c.written});
        EXPECT_EQ(folder.Read(c.written), "New1\r\nNew2");
        // The next start reads the saved list.
        TFrmMain next(fake);
        const TLines& list = c.item == &TFrmMain::EditPath1 ? next.Scanner.SearchPaths : next.Scanner.SystemUnits();
        EXPECT_EQ(list, (TLines{"New1", "New2"}));
    }
}

TEST_F(ListEditorWindowTest, ErrorsLeaveThePanelAsTheCommandLeftIt)
{
    dir.Write("sysunits.dat", "Forms\r\n");
    TFrmMain& w = Start();
    ASSERT_EQ(dialogs.Errors, std::vector<QString>{"Cannot open file path.dat."});
    dialogs.Errors.clear();

    // Opening a missing file: the panel is open under the new title, the memo keeps its text.
    w.EditPath1->trigger();
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{Q("Cannot open file " + (dir / "path.dat") + ".")});
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(Title(), "Edit path list");
    EXPECT_EQ(Memo(), "MmoSys");
    w.BtnCancel->click();

    // Saving over a read-only file: not written, not reloaded, the panel stays with the edits.
    std::filesystem::permissions(dir.Path() / "sysunits.dat", std::filesystem::perms::owner_read);
    dialogs.Errors.clear();
    w.AddtoSystemUnits1->trigger();
    w.MmoSys->setPlainText("Forms\nClasses");
    w.BtnSave->click();
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{Q("Cannot create file " + (dir / "sysunits.dat") + ".")});
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(Memo(), "Forms\nClasses");
    EXPECT_EQ(dir.Read("sysunits.dat"), "Forms\r\n");
    EXPECT_EQ(w.Scanner.SystemUnits(), TLines{"Forms"});
}

TEST_F(ListEditorWindowTest, ASavedPathListServesTheNextBuild)
{
    // The settings lie in the start folder; the project and its unit folder elsewhere.
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "lib\r\n");
    dir.Write("proj/Demo.dpr", "program Demo;\r\nuses\r\n  Helper;\r\nbegin end.\r\n");
    dir.Write("proj/lib2/Helper.pas", "unit Helper;\r\ninterface\r\nuses Extra;\r\nimplementation\r\nend.\r\n");
    TFrmMain& w = Start();
    OpenProject("proj/Demo.dpr");
    EXPECT_EQ(w.Panels[0]->text(), "Can't load file : Helper.pas");
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "proj");

    w.EditPath1->trigger();
    EXPECT_EQ(Memo(), "lib\n");
    w.MmoSys->setPlainText("lib2");
    w.BtnSave->click();
    EXPECT_EQ(dir.Read("path.dat"), "lib2");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "proj/path.dat"));
    // Save leaves the tree alone; the next build uses the new list.
    EXPECT_EQ(ViewText(), dir / "proj/Demo.dpr" + " [1] +\n\tHelper.pas [4]\n");
    w.BtnBuild->click();
    EXPECT_EQ(ViewText(), dir / "proj/Demo.dpr" + " [1]\n\tHelper.pas [4]\n\t\tExtra.pas [4]\n");
}

} // namespace
