/*
 * Builds the About window and runs its scrolling credits. The constructor places the controls and
 * FormCreate sets the starting state; showing or activating the window gives the credits bitmap
 * its size, and from then on each timer tick composes a frame, copies it to the paint box and
 * moves the scroller on. Closing frees the bitmap, which later ticks take as the sign to do
 * nothing. The painter is made anew for each use, while its pen, brush and font settings live on
 * in CreditsCanvas. RunAboutWindow creates the window, shows it and destroys it again.
 */
#include "about/fmAbout.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "Pictures.h"
#include "about/Credits.h"

// Set by RunAboutWindow while its window exists and put back to null afterwards.
TFrmAbout* FrmAbout = nullptr;

QCursor TCursorTable::Get(int number) const {
    // An unknown number gives the arrow, so a cursor must be registered before it is asked for.
    const auto found = Cursors.find(number);
    return found == Cursors.end() ? QCursor(Qt::ArrowCursor) : found->second;
}

TCursorTable& ScreenCursors() {
    // One table for the whole program, made on the first call.
    static TCursorTable table;
    return table;
}

QFont AboutWindowFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Sized in pixels, not points, because the controls have fixed pixel positions and the text
    // must keep fitting them. The style hint steers the choice of a substitute when the family is
    // not installed.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

namespace {

QColor ToQColor(TColor color) {
    // Red is the lowest byte of a TColor, the reverse of Qt's packed colours, so the parts are
    // taken out singly: 0xFFFF9B becomes red 155, green 255, blue 255.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QString ToQString(const std::string& text) {
    // One byte becomes one character. CreditsList converts back with the same encoding, so the
    // text survives the trip through the list widget.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

/// The credits canvas on a QImage, with the bitmap's pen, brush and font settings kept in
/// `state`; the painter is set up for each drawing call from them.
class TPainterCanvas : public TCreditsCanvas {
public:
    // The painter is active on the bitmap for as long as this object lives, so the bitmap must not
    // be null and must not be replaced or freed before it. The bitmap and the state are held by
    // reference and must outlive the canvas.
    TPainterCanvas(QImage& bitmap, TBitmapCanvasState& state, const QFont& font)
        : Bitmap(bitmap), State(state), Painter(&bitmap), Font(font) {}

    int Width() const override { return Bitmap.width(); }
    int Height() const override { return Bitmap.height(); }
    TColor PenColor() const override { return State.PenColor; }
    void SetPenColor(TColor color) override { State.PenColor = color; }
    TColor BrushColor() const override { return State.BrushColor; }
    void SetBrushColor(TColor color) override {
        State.BrushColor = color;
        State.BrushClear = false;
    }
    bool BrushClear() const override { return State.BrushClear; }
    void SetBrushClear() override { State.BrushClear = true; }
    TColor FontColor() const override { return State.FontColor; }
    void SetFontColor(TColor color) override { State.FontColor = color; }
    bool FontBold() const override { return State.FontBold; }
    void SetFontBold(bool bold) override { State.FontBold = bold; }

    void FillRect(int left, int top, int right, int bottom) override {
        // A QRect made from two points includes both, hence the -1: a right edge of 321 fills up
        // to column 320.
        Painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), ToQColor(State.BrushColor));
    }

    void TextOut(int x, int y, const std::string& text) override {
        const QString shown = ToQString(text);
        const QFont font = CurrentFont();
        const QFontMetrics metrics(font);
        // The background goes first, or it would cover the letters.
        if (!State.BrushClear)
            Painter.fillRect(QRect(x, y, metrics.horizontalAdvance(shown), metrics.height()),
                             ToQColor(State.BrushColor));
        Painter.setFont(font);
        Painter.setPen(ToQColor(State.FontColor));
        // Qt places text by its baseline, so the ascent is added to get from the top of the cell
        // to it.
        Painter.drawText(QPoint(x, y + metrics.ascent()), shown);
    }

    void Line(int x1, int y1, int x2, int y2) override {
        // The square cap makes sure that both end points are covered.
        Painter.setPen(QPen(ToQColor(State.PenColor), 1, Qt::SolidLine, Qt::SquareCap));
        Painter.drawLine(x1, y1, x2, y2);
    }

    // A box from 5 to 10 gives a rectangle 4 wide, whose one-pixel outline covers columns 5 to 9.
    void Ellipse(int left, int top, int right, int bottom) override {
        Painter.setPen(QPen(ToQColor(State.PenColor), 1));
        Painter.setBrush(State.BrushClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(State.BrushColor)));
        // The outline runs through the box's outer pixels; right and bottom lie outside it.
        Painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
        Painter.setBrush(Qt::NoBrush);
    }

    int TextWidth(const std::string& text) override {
        // Uses the same font as TextOut, bold included, so the measured width is the distance the
        // drawn text takes up.
        return QFontMetrics(CurrentFont()).horizontalAdvance(ToQString(text));
    }

private:
    QFont CurrentFont() const {
        QFont font = Font;
        font.setBold(State.FontBold);
        return font;
    }

    QImage& Bitmap;
    TBitmapCanvasState& State;
    QPainter Painter;
    QFont Font;
};

/// Pixels from the window's top down to the first row the title's letters may take: below the
/// title frame's two lines and one more.
constexpr int kTitleClearance = 3;

QFrame* NewBevel(QWidget* parent, int left, int top, int width, int height) {
    // The parent widget owns the frame and deletes it; the same holds for the labels below.
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(left, top, width, height);
    return bevel;
}

QLabel* NewLabel(QWidget* parent, int left, int top, int width, int height) {
    auto* label = new QLabel(parent);
    label->setGeometry(left, top, width, height);
    return label;
}

void SetTextColor(QWidget* widget, const QColor& color) {
    // Works on a copy of the widget's palette, so the other colours stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::CopyRect(const QRect& rect, const QImage& picture) {
    // The kept picture follows the size of the widget. Starting black means that parts not yet
    // copied show no leftover memory.
    if (Shown.size() != size()) {
        Shown = QImage(size(), QImage::Format_RGB32);
        Shown.fill(Qt::black);
    }
    QPainter painter(&Shown);
    // Source mode replaces the old pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect, picture, rect);
    // The painter has to let go of the picture before the repaint, because repaint calls
    // paintEvent at once and that reads the same picture.
    painter.end();
    repaint(rect);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    // Qt asks a widget to draw itself; the panel shows the picture last copied onto it.
    if (Shown.isNull()) return;
    QPainter painter(this);
    // The whole picture is drawn, so parts that had been covered come back without waiting for the
    // next tick.
    painter.drawImage(0, 0, Shown);
}

TFrmAbout::TFrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFont(AboutWindowFont());
    // The button-face colour as background, for the window only: a background role would
    // also change the text colour of every control.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    resize(ClientWidth, ClientHeight);

    // Siblings created later lie on top of earlier ones, so the order of creation here is also the
    // stacking order.
    Bevel4 = NewBevel(this, 0, 144, 321, 177);
    Bevel3 = NewBevel(this, 184, 64, 137, 73);
    Bevel2 = NewBevel(this, 184, 0, 137, 57);

    Image1 = NewLabel(this, 8, 8, 160, 120);
    Image1->setScaledContents(true);
    Image1->setPixmap(LogoPicture());

    Bevel1 = NewBevel(this, 0, 0, 177, 137);

    // The shadow of the title: 3 pixels left of and 3 above the red label, and created before it
    // so that it lies behind. The text set here only holds the place until FormCreate puts in the
    // application name.
    LabBackAppTitle = NewLabel(this, 185, -3, 130, 48);
    LabBackAppTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabBackAppTitle->setWordWrap(true);
    LabBackAppTitle->setFont(AboutWindowFont(19, true));
    LabBackAppTitle->setText(QStringLiteral("LabBackAppTitle"));

    LabVersion = NewLabel(this, 188, 69, 128, 60);
    LabVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabVersion->setWordWrap(true);
    LabVersion->setFont(AboutWindowFont(16, true));
    SetTextColor(LabVersion, Qt::red);
    LabVersion->setText(QStringLiteral("LabVersion"));

    LabFrontAppTitle = NewLabel(this, 188, 0, 130, 48);
    LabFrontAppTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabFrontAppTitle->setWordWrap(true);
    LabFrontAppTitle->setFont(AboutWindowFont(19, true));
    SetTextColor(LabFrontAppTitle, Qt::red);
    LabFrontAppTitle->setText(QStringLiteral("LabFrontAppTitle"));

    LabWebAddress = NewLabel(this, 8, 336, 193, 13);
    LabWebAddress->setText(QStringLiteral("Website : ") + QLatin1String(WebAddress));

    // Has the same rectangle as Bevel4 and, being created later, covers it.
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setGeometry(0, 144, 321, 177);

    // Never meant to be seen: the hidden list is the store of credits lines that CreditsList reads
    // back for each frame.
    LstCredits = new QListWidget(this);
    LstCredits->setGeometry(160, 168, 121, 97);
    LstCredits->setUniformItemSizes(true);
    for (const std::string& line : CreditsLines()) {
        auto* item = new QListWidgetItem(ToQString(line), LstCredits);
        item->setSizeHint(QSize(0, 13));
    }
    LstCredits->hide();

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setGeometry(240, 328, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    // A coarse timer may drift by some percent, which would make the scrolling uneven. At 25 ms
    // and one pixel a tick the credits rise about 40 pixels a second.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(25);
    connect(Timer1, &QTimer::timeout, this, &TFrmAbout::Timer1Timer);

    // Centred on the desktop: the outer frame's middle on the middle of the screen.
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect desktop = screen->availableGeometry();
        // move() places the outer frame, so half the outer size is subtracted and not half the
        // client size. Without a screen the window's position is left alone.
        move(desktop.center() - QPoint(OuterWidth / 2, OuterHeight / 2));
    }

    // Comes last because it uses the labels and the timer made above.
    FormCreate();
}

TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::FormCreate() {
    Credits.FirstLine = 0;
    Credits.ScrollOffset = 0;
    // Ticks arrive only once the event loop runs, and they draw nothing while the bitmap is still
    // a null image; FormActivate gives it a size.
    Timer1->start();
    CreditsBitmap = std::make_unique<QImage>();
    CreditsCanvas = TBitmapCanvasState();
    LabFrontAppTitle->setText(QApplication::applicationName());
    LabBackAppTitle->setText(QApplication::applicationName());
    // The shadow's label starts 3 pixels above the window: its text goes down by what it takes
    // for the tallest letter to clear the title frame's top edge, and the title by as much, so
    // that the shadow still shows 3 pixels above it.
    const int inkTop = QFontMetrics(LabBackAppTitle->font()).ascent() +
                       QFontMetrics(LabBackAppTitle->font()).tightBoundingRect(LabBackAppTitle->text()).top();
    // Worked example: the label's y is -3, and if the letters begin 4 pixels down in it, the drop
    // is 3 + 3 - 4 = 2, which puts their top at row 3 of the window. Letters that begin 6 or more
    // pixels down need no drop.
    const int drop = std::max(0, kTitleClearance - LabBackAppTitle->y() - inkTop);
    LabBackAppTitle->setContentsMargins(0, drop, 0, 0);
    LabFrontAppTitle->setContentsMargins(0, drop, 0, 0);
    // Getting the text may read the executable file, and a failed read shows up as version
    // 0.0.0.0.
    LabVersion->setText(QStringLiteral("Version : ") + ToQString(VersionInf.GetVersionText()));
}

// Runs on showing and on each activation. The bitmap is made anew, but the scroll position is
// kept, so the credits go on where they were. The white fill does not reach the screen, since the
// next tick paints the whole frame before copying it.
void TFrmAbout::FormActivate() {
    if (CreditsBitmap) {
        *CreditsBitmap = QImage(PaintBox1->width(), PaintBox1->height(), QImage::Format_RGB32);
        CreditsBitmap->fill(Qt::white);
    }
    // Registered before it is looked up, or the lookup would return the arrow.
    ScreenCursors().Set(crVT, VtCursor());
    setCursor(ScreenCursors().Get(crVT));
}

// The timer keeps running; the empty pointer is what stops the drawing.
void TFrmAbout::FormClose() { CreditsBitmap.reset(); }

// The height comes from the font that the canvas is given too, so the row spacing matches the
// text.
int TFrmAbout::LineHeight() const { return QFontMetrics(PaintBox1->font()).height(); }

std::vector<std::string> TFrmAbout::CreditsList() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(LstCredits->count()));
    for (int i = 0; i < LstCredits->count(); ++i) {
        // The byte array must be a named variable, because the string is built from its pointer
        // and size.
        const QByteArray bytes = LstCredits->item(i)->text().toLatin1();
        lines.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return lines;
}

void TFrmAbout::Timer1Timer() {
    // The bitmap is gone once the window has closed.
    if (!CreditsBitmap || CreditsBitmap->isNull()) return;
    const QRect r(0, 0, PaintBox1->width(), PaintBox1->height());
    const std::vector<std::string> lines = CreditsList();
    const int lineHeight = LineHeight();
    {
        // The inner block ends the painter before the bitmap is copied.
        TPainterCanvas canvas(*CreditsBitmap, CreditsCanvas, PaintBox1->font());
        Credits.ComposeFrame(canvas, {lines, r.width(), r.height(), lineHeight});
    }
    PaintBox1->CopyRect(r, *CreditsBitmap);
    // Advancing after the copy lets the first frame show the starting position.
    Credits.Advance(lineHeight, static_cast<int>(lines.size()));
}

// Draws one line outside the timer's frame. It shares the canvas settings and the saved colours
// with the frames, so those carry over from one to the other.
void TFrmAbout::DrawMarkupLine(int y, int first, int row, const std::string& line, TColor color) {
    if (!CreditsBitmap || CreditsBitmap->isNull()) return;
    const std::vector<std::string> lines = CreditsList();
    TPainterCanvas canvas(*CreditsBitmap, CreditsCanvas, PaintBox1->font());
    Credits.DrawMarkupLine(canvas, {lines, PaintBox1->width(), PaintBox1->height(), LineHeight()}, y, first,
                           row, line, color);
}

int TFrmAbout::MarkupTextWidth(const std::string& line) {
    // A painter needs a real image even when it only measures, so a single pixel stands in while
    // there is no bitmap. Nothing is drawn on it, but the shared bold setting is off afterwards.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TPainterCanvas canvas(CreditsBitmap && !CreditsBitmap->isNull() ? *CreditsBitmap : scratch,
                          CreditsCanvas, PaintBox1->font());
    return Credits.MarkupTextWidth(canvas, line);
}

// The colours go into the scroller, not the canvas, so RestoreCanvasColors can put them back
// through a different canvas object. With no bitmap both do nothing.
void TFrmAbout::SaveCanvasColors() {
    if (!CreditsBitmap || CreditsBitmap->isNull()) return;
    TPainterCanvas canvas(*CreditsBitmap, CreditsCanvas, PaintBox1->font());
    Credits.SaveCanvasColors(canvas);
}

void TFrmAbout::RestoreCanvasColors() {
    if (!CreditsBitmap || CreditsBitmap->isNull()) return;
    TPainterCanvas canvas(*CreditsBitmap, CreditsCanvas, PaintBox1->font());
    Credits.RestoreCanvasColors(canvas);
}

void TFrmAbout::done(int result) {
    // OK and the close box both end up here, so the bitmap is released whichever way the dialog is
    // closed.
    FormClose();
    QDialog::done(result);
}

bool TFrmAbout::event(QEvent* event) {
    // The event is still passed on, since the dialog needs it for its own handling.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
    // Only OK, Enter and the close box close the window: a dialog would take Esc as Cancel.
    if (event->matches(QKeySequence::Cancel)) {
        // Accepting the key stops it here; otherwise it would travel on to the parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Not every window system reports activation; the window is ready to draw once shown.
    FormActivate();
}

void RunAboutWindow(QWidget* owner, const std::function<void(TFrmAbout&)>& show) {
    // The destructor runs on a normal return and also when show throws, so the window is not left
    // behind. It must be declared before the window is created. Only one window may be open at a
    // time, as there is a single pointer to it.
    struct TDestroyOnExit {
        ~TDestroyOnExit() {
            delete FrmAbout;
            FrmAbout = nullptr;
        }
    } destroyOnExit;
    FrmAbout = new TFrmAbout(owner);
    show(*FrmAbout);
}

void RunAboutWindow(QWidget* owner) {
    // exec() returns only after the dialog has closed, so the window is not destroyed while still
    // in use.
    RunAboutWindow(owner, [](TFrmAbout& window) { window.exec(); });
}
