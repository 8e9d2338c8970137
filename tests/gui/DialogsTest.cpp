// The dialogs on screen: a message too tall for the screen.
#include "Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

/// Details of a big project's root: one line per folder and define, as Show Details lists them.
QString LongDetails(int lines)
{
    QStringList out{"Project file: /home/user/src/doublecmd/src/doublecmd.lpi"};
    for (int i = 0; i < lines; ++i)
        out << QString("Unit folder: /home/user/src/doublecmd/components/part%1/source (OtherUnitFiles)").arg(i);
    return out.join('\n');
}

TEST(MessageDialog, AShortTextIsAMessageBoxAndALongOneScrollsInADialogThatFitsTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QString text;
        bool scrolls;
    } cases[] = {
        {"a one-line message", "Unit Name :Main.pas", false},
        {"ten lines fit", LongDetails(10), false},
        {"two hundred lines: taller than the screen", LongDetails(200), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = MakeMessageDialog(c.text);
        EXPECT_EQ(dialog->windowTitle(), "Quillmont");
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        auto* box = qobject_cast<QMessageBox*>(dialog.get());
        EXPECT_EQ(box == nullptr, c.scrolls);
        if (box) {
            EXPECT_EQ(box->text(), c.text);
            continue;
        }
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The whole dialog, its OK button too, is on the screen.
        EXPECT_TRUE(room.contains(dialog->frameGeometry())) << dialog->frameGeometry().height();
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(room.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        // The same text, read-only, scrolling down and sideways rather than wrapped.
        auto* view = dialog->findChild<QPlainTextEdit*>("MessageText");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->toPlainText(), c.text);
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The user can make it bigger or smaller.
        EXPECT_TRUE(dialog->isSizeGripEnabled());
        const QSize grown = dialog->size() + QSize(40, 40);
        dialog->resize(grown);
        EXPECT_EQ(dialog->size(), grown);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

TEST(MessageDialog, MessageRunsTheScrollingDialogForALongText)
{
    const QString text = LongDetails(300);
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        if (auto* view = modal->findChild<QPlainTextEdit*>("MessageText"))
            shown = view->toPlainText();
        static_cast<QDialog*>(modal)->accept();
    });
    TQtDialogs dialogs;
    dialogs.Message(nullptr, text);
    EXPECT_EQ(shown, text);
}

// The long message's dialog, for a look:
//   quillmont_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*MessagePicture*'
// writes long-message.png to the folder named by QUILLMONT_PICTURE (default: the temp folder).
TEST(MessageDialog, DISABLED_MessagePicture)
{
    std::unique_ptr<QDialog> dialog = MakeMessageDialog(LongDetails(200));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(50);
    const QByteArray env = qgetenv("QUILLMONT_PICTURE");
    const QString folder = env.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(env);
    EXPECT_TRUE(dialog->grab().save(folder + "/long-message.png"));
}

} // namespace
