#include "about/fmAbout.h"
#include "about/Credits.h"
#include "Pictures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace {

/// An About window created as Help > "About" creates it, under the application title
/// "Quillmont", with the timer held still so that each test ticks by hand.
class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedName = QApplication::applicationName();
        QApplication::setApplicationName(QStringLiteral("Quillmont"));
        Window = std::make_unique<TFrmAbout>(&Owner);
        Window->Timer1->stop();
    }
    void TearDown() override {
        Window.reset();
        QApplication::setApplicationName(SavedName);
    }

    /// Shows the window; showing gives the bitmap the panel's size.
    void Show() {
        Window->show();
        ASSERT_FALSE(Window->CreditsBitmap->isNull());
    }
    const QImage& Panel() const { return Window->PaintBox1->Surface(); }

    /// The first row of the panel, from the top, that holds a pixel that is not black; -1 if none.
    int TopmostLitRow() const {
        for (int y = 0; y < Panel().height(); ++y)
            for (int x = 0; x < Panel().width(); ++x)
                if ((Panel().pixel(x, y) & 0xFFFFFF) != 0) return y;
        return -1;
    }
    /// Scrolls to `firstLine` at offset 0 and draws one frame.
    void FrameAt(int firstLine) {
        Window->Credits.FirstLine = firstLine;
        Window->Credits.ScrollOffset = 0;
        Window->Timer1Timer();
    }

    QWidget Owner;
    QString SavedName;
    std::unique_ptr<TFrmAbout> Window;
};

/// The colour of a row: red lowered by the fade, green and blue full.
QRgb RowColor(int row) { return qRgb(255 - 15 * row, 255, 255); }

TEST_F(AboutWindowTest, ControlsInTheirPlacesAndCreationOrder) {
    TFrmAbout& w = *Window;
    EXPECT_EQ(w.windowTitle(), "About");
    EXPECT_EQ(w.objectName(), "FrmAbout");
    EXPECT_EQ(w.size(), QSize(323, 358));
    EXPECT_EQ(w.parent(), &Owner);

    struct Place {
        QWidget* control;
        const char* name;
        QRect geometry;
    };
    const Place places[] = {
        {w.Bevel4, "Bevel4", {0, 144, 321, 177}},
        {w.Bevel3, "Bevel3", {184, 64, 137, 73}},
        {w.Bevel2, "Bevel2", {184, 0, 137, 57}},
        {w.Image1, "Image1", {8, 8, 160, 120}},
        {w.Bevel1, "Bevel1", {0, 0, 177, 137}},
        {w.LabBackAppTitle, "LabBackAppTitle", {185, -3, 130, 48}},
        {w.LabVersion, "LabVersion", {188, 69, 128, 60}},
        {w.LabFrontAppTitle, "LabFrontAppTitle", {188, 0, 130, 48}},
        {w.LabWebAddress, "LabWebAddress", {8, 336, 193, 13}},
        {w.PaintBox1, "PaintBox1", {0, 144, 321, 177}},
        {w.LstCredits, "LstCredits", {160, 168, 121, 97}},
        {w.BitBtn1, "BitBtn1", {240, 328, 75, 25}},
    };
    // Sibling order is painting order: each control lies over the ones created before it.
    QList<QWidget*> order;
    for (QObject* child : w.children())
        if (auto* widget = qobject_cast<QWidget*>(child)) order.push_back(widget);
    ASSERT_EQ(order.size(), static_cast<qsizetype>(std::size(places)));
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].name);
        EXPECT_EQ(order[static_cast<qsizetype>(i)], places[i].control);
        EXPECT_EQ(places[i].control->geometry(), places[i].geometry);
    }
}

TEST_F(AboutWindowTest, CaptionsFontsAndSettings) {
    TFrmAbout& w = *Window;
    EXPECT_EQ(w.LabFrontAppTitle->text(), "Quillmont");
    EXPECT_EQ(w.LabBackAppTitle->text(), "Quillmont");
    // The window tests carry the program's version record.
    EXPECT_EQ(w.LabVersion->text(), "Version : 0.0.1.4 (DEBUG) ");
    EXPECT_TRUE(w.LabWebAddress->text().startsWith("Website : "));
    EXPECT_TRUE(w.LabWebAddress->text().endsWith(".example"));
    EXPECT_EQ(w.BitBtn1->text(), "OK");
    EXPECT_TRUE(w.BitBtn1->isDefault());
    EXPECT_FALSE(w.BitBtn1->icon().isNull());

    // A text row of the window font is about as high as the original 13 pixels, and the
    // credits take the real height.
    const int lineHeight = QFontMetrics(w.font()).height();
    EXPECT_GE(lineHeight, 12);
    EXPECT_LE(lineHeight, 14);
    EXPECT_EQ(w.LineHeight(), lineHeight);
    EXPECT_EQ(w.PaintBox1->font(), w.font());
    EXPECT_TRUE(w.LabFrontAppTitle->font().bold());
    EXPECT_EQ(w.LabFrontAppTitle->font().pixelSize(), 19);
    EXPECT_EQ(w.LabBackAppTitle->font(), w.LabFrontAppTitle->font());
    EXPECT_TRUE(w.LabVersion->font().bold());
    EXPECT_EQ(w.LabVersion->font().pixelSize(), 16);
    EXPECT_EQ(w.LabFrontAppTitle->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.LabVersion->palette().color(QPalette::WindowText), QColor(Qt::red));
    // On screen: the title red over its black shadow, the version red.
    w.show();
    const QImage shot = w.grab().toImage();
    const auto count = [&](const QRect& area, auto test) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += test(shot.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
    const auto black = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
    EXPECT_GT(count(w.LabVersion->geometry(), red), 100);
    EXPECT_GT(count(w.LabFrontAppTitle->geometry(), red), 100);
    EXPECT_GT(count(w.LabFrontAppTitle->geometry().adjusted(-3, 0, 0, 0), black), 30);

    // The logo, 320 x 240, shrunk into its 160 x 120 place.
    EXPECT_TRUE(w.Image1->hasScaledContents());
    EXPECT_EQ(w.Image1->pixmap().size(), QSize(320, 240));

    // The credits list stays hidden and holds the credits lines.
    Show();
    EXPECT_FALSE(w.LstCredits->isVisible());
    ASSERT_EQ(w.LstCredits->count(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(w.LstCredits->item(i)->text().toStdString(), CreditsLines()[static_cast<std::size_t>(i)]);

    // Creation started the timer at 25 ms and reset the scroll state.
    TFrmAbout fresh(&Owner);
    EXPECT_TRUE(fresh.Timer1->isActive());
    EXPECT_EQ(fresh.Timer1->interval(), 25);
    EXPECT_EQ(fresh.Credits.FirstLine, 0);
    EXPECT_EQ(fresh.Credits.ScrollOffset, 0);
}

TEST_F(AboutWindowTest, EveryCreditsLineFitsThePanel) {
    Show();
    for (const std::string& line : CreditsLines()) {
        SCOPED_TRACE(line);
        const bool bullet = line.rfind("<[BULLET]>", 0) == 0;
        const int right = (bullet ? 15 : 5) + Window->MarkupTextWidth(line);
        EXPECT_LE(right, Window->PaintBox1->width() - 5);
    }
}

TEST_F(AboutWindowTest, ActivationSizesTheBitmapAndSetsThePointer) {
    EXPECT_TRUE(Window->CreditsBitmap->isNull());
    ScreenCursors().Set(crVT, QCursor(Qt::WaitCursor));
    Show();
    EXPECT_EQ(Window->CreditsBitmap->size(), QSize(321, 177));
    ASSERT_TRUE(ScreenCursors().Holds(crVT));
    const QCursor pointer = Window->cursor();
    EXPECT_EQ(pointer.shape(), Qt::BitmapCursor);
    EXPECT_EQ(pointer.hotSpot(), QPoint(0, 0));
    EXPECT_EQ(pointer.pixmap().toImage(), VtCursor().pixmap().toImage());
    EXPECT_EQ(ScreenCursors().Get(crVT).pixmap().toImage(), VtCursor().pixmap().toImage());
}

TEST_F(AboutWindowTest, FirstTicksShowTheNameRisingIntoTheBottomRow) {
    Show();
    Window->Timer1Timer();
    ASSERT_EQ(Panel().size(), QSize(321, 177));
    EXPECT_EQ(Panel(), *Window->CreditsBitmap);  // the frame reached the panel whole
    // Rows 0 to 12 are black; the maker's name stands in row 13 from y 169, cut by the edge.
    const int lineHeight = Window->LineHeight();
    const int nameTop = 13 * lineHeight;
    const int firstLit = TopmostLitRow();
    EXPECT_GE(firstLit, nameTop);
    EXPECT_LT(firstLit, 177);
    // The text cell's top is the row's top: the name's ink starts where the font puts it.
    QFont bold = Window->PaintBox1->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    EXPECT_NEAR(firstLit, nameTop + boldMetrics.ascent() + boldMetrics.tightBoundingRect("Veltrane Software").top(), 1);
    // Fully covered glyph pixels take row 13's colour: red 60, green and blue 255.
    int rowColored = 0;
    for (int y = nameTop; y < 177; ++y)
        for (int x = 0; x < 321; ++x) rowColored += Panel().pixel(x, y) == RowColor(13) ? 1 : 0;
    EXPECT_GT(rowColored, 10);
    EXPECT_EQ(Window->Credits.ScrollOffset, 1);

    // Five ticks later the name stands five pixels higher.
    for (int tick = 0; tick < 5; ++tick) Window->Timer1Timer();
    EXPECT_EQ(TopmostLitRow(), firstLit - 5);
    EXPECT_EQ(Window->Credits.ScrollOffset, 6);
    EXPECT_EQ(Window->Credits.FirstLine, 0);
}

TEST_F(AboutWindowTest, RulesAndBulletsInTheirRowColour) {
    Show();
    const int lineHeight = Window->LineHeight();

    // The full rule (line 29) in row 3: from x 5 to x 316 on row 3's rule line.
    FrameAt(26);
    const int fullY = 3 * lineHeight + 2;
    EXPECT_EQ(Panel().pixel(4, fullY), qRgb(0, 0, 0));
    for (int x = 5; x <= 316; ++x) ASSERT_EQ(Panel().pixel(x, fullY), RowColor(3)) << "x " << x;
    EXPECT_EQ(Panel().pixel(317, fullY), qRgb(0, 0, 0));

    // The double rule (line 14) under the name in bold (line 13), in row 1.
    FrameAt(13);
    QFont bold = Window->PaintBox1->font();
    bold.setBold(true);
    const int nameWidth = QFontMetrics(bold).horizontalAdvance("Veltrane Software");
    for (int y : {lineHeight + 2, lineHeight + 4}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Panel().pixel(4, y), qRgb(0, 0, 0));
        for (int x = 5; x <= 5 + nameWidth; ++x) ASSERT_EQ(Panel().pixel(x, y), RowColor(1)) << "x " << x;
        EXPECT_EQ(Panel().pixel(6 + nameWidth, y), qRgb(0, 0, 0));
    }
    EXPECT_EQ(Panel().pixel(40, lineHeight + 3), qRgb(0, 0, 0));

    // A bullet (line 22) in row 0: a white dot inside its box from (5, 5) to (10, 10).
    FrameAt(22);
    EXPECT_EQ(Panel().pixel(7, 7), RowColor(0));
    EXPECT_EQ(Panel().pixel(5, 7), RowColor(0));
    EXPECT_EQ(Panel().pixel(9, 7), RowColor(0));
    EXPECT_EQ(Panel().pixel(7, 5), RowColor(0));
    EXPECT_EQ(Panel().pixel(7, 9), RowColor(0));
    for (const QPoint outside : {QPoint(4, 7), QPoint(10, 7), QPoint(7, 4), QPoint(7, 10)})
        EXPECT_EQ(Panel().pixel(outside), qRgb(0, 0, 0)) << outside.x() << "," << outside.y();
}

TEST_F(AboutWindowTest, AWholeCycleReturnsToTheTopAndTheLastLineLeavesThePanelBlack) {
    Show();
    Window->Credits.FirstLine = 59;
    Window->Credits.ScrollOffset = 0;
    Window->Timer1Timer();
    EXPECT_EQ(TopmostLitRow(), -1);
    const int lineHeight = Window->LineHeight();
    for (int tick = 1; tick <= lineHeight; ++tick) Window->Timer1Timer();
    EXPECT_EQ(Window->Credits.FirstLine, 0);
    EXPECT_EQ(Window->Credits.ScrollOffset, 0);
}

TEST_F(AboutWindowTest, ClosingFreesTheBitmapAndLaterTicksDrawNothing) {
    Show();
    Window->Timer1Timer();
    const QImage shown = Panel();
    Window->BitBtn1->click();
    EXPECT_EQ(Window->result(), QDialog::Accepted);
    EXPECT_EQ(Window->CreditsBitmap, nullptr);
    Window->Timer1Timer();
    EXPECT_EQ(Panel(), shown);
}

TEST(RunAboutWindowTest, EscDoesNotCloseOnlyOkEnterAndTheCloseBoxDo) {
    struct Case {
        const char* name;
        std::function<void(TFrmAbout&)> close;
        int result;
    } cases[] = {
        {"OK", [](TFrmAbout& w) { w.BitBtn1->click(); }, QDialog::Accepted},
        {"Enter", [](TFrmAbout& w) { QTest::keyClick(&w, Qt::Key_Return); }, QDialog::Accepted},
        {"the close box", [](TFrmAbout& w) { w.close(); }, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        bool openAfterEsc = false;
        int result = -1;
        QTimer::singleShot(50, [&] {
            QPointer<TFrmAbout> window = FrmAbout;
            if (window == nullptr) return;
            // Esc where the focus is (the OK button) and on the window itself.
            QTest::keyClick(window->BitBtn1, Qt::Key_Escape);
            QTest::keyClick(window, Qt::Key_Escape);
            openAfterEsc = window->isVisible() && window->result() == 0;
            QTimer::singleShot(0, [window, close = c.close] {
                if (window) close(*window);
            });
        });
        RunAboutWindow(&owner, [&](TFrmAbout& window) { result = window.exec(); });
        EXPECT_TRUE(openAfterEsc);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(FrmAbout, nullptr);
    }
}

TEST(RunAboutWindowTest, ShowsModallyOwnedAndDestroysAfterEnter) {
    QWidget owner;
    QPointer<TFrmAbout> seen;
    bool modal = false;
    QTimer::singleShot(50, [&] {
        seen = FrmAbout;
        if (FrmAbout == nullptr) return;
        modal = FrmAbout->isModal() && FrmAbout->isVisible() && FrmAbout->parent() == &owner;
        QTest::keyClick(FrmAbout, Qt::Key_Return);
    });
    RunAboutWindow(&owner);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(FrmAbout, nullptr);
    EXPECT_TRUE(owner.findChildren<TFrmAbout*>().isEmpty());
}

TEST(RunAboutWindowTest, DestroysTheWindowWhenShowingFails) {
    QWidget owner;
    QPointer<TFrmAbout> seen;
    EXPECT_THROW(RunAboutWindow(&owner,
                                [&](TFrmAbout& window) {
                                    seen = &window;
                                    throw std::runtime_error("cannot show");
                                }),
                 std::runtime_error);
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(FrmAbout, nullptr);
    EXPECT_TRUE(owner.findChildren<TFrmAbout*>().isEmpty());
}

/// The window drawn at `scale` device pixels per pixel, as a screen of that scale shows it.
QImage AboutAtScale(TFrmAbout& w, int scale) {
    QPixmap picture(w.size() * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    w.render(&picture);
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(AboutWindowTest, TheTitleAndItsShadowShowWholeAtOneAndTwiceTheScale) {
    TFrmAbout& w = *Window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
    const auto black = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QImage shot = AboutAtScale(w, scale);
        // The first device row of the title frame (184, 0, 137 x 57) holding ink of each colour.
        const auto firstRow = [&](auto ink) {
            for (int y = 0; y < 57 * scale; ++y)
                for (int x = 184 * scale; x < 321 * scale; ++x)
                    if (ink(shot.pixel(x, y))) return y;
            return -1;
        };
        const int shadowTop = firstRow(black), titleTop = firstRow(red);
        ASSERT_GE(shadowTop, 0);
        ASSERT_GE(titleTop, 0);
        // The tallest letter of the shadow clears the frame's lines: nothing of it is cut off.
        EXPECT_GE(shadowTop, 3 * scale);
        // The shadow still shows 3 pixels above the title (a pixel either way for smoothing).
        EXPECT_NEAR(titleTop - shadowTop, 3 * scale, scale);
        // The title stays in its frame, above the version's.
        EXPECT_LT(titleTop, 30 * scale);
    }
    // The labels keep their places.
    EXPECT_EQ(w.LabBackAppTitle->geometry(), QRect(185, -3, 130, 48));
    EXPECT_EQ(w.LabFrontAppTitle->geometry(), QRect(188, 0, 130, 48));
}

// The About window for a look, as the screen's scale draws it (run with QT_SCALE_FACTOR=2 for
// 2x): QUILLMONT_PICTURE_FOLDER names the folder (default: the system's temp folder) that gets
// about-<scale>x.png.
TEST_F(AboutWindowTest, DISABLED_Picture) {
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    FrameAt(0);
    const QByteArray env = qgetenv("QUILLMONT_PICTURE_FOLDER");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    const QPixmap shot = Window->grab();
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/about-%1x.png").arg(shot.devicePixelRatio())));
}

}  // namespace
