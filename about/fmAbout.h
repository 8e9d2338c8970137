#pragma once
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "about/CreditsRenderer.h"
#include "about/VersionInfo.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

/// The application's table of cursors: pointer shapes kept under numbers, for windows to take.
class TCursorTable {
public:
    /// Enters `cursor` under `number`, in place of any cursor held there.
    void Set(int number, const QCursor& cursor) { Cursors[number] = cursor; }
    /// The cursor under `number`; the arrow when none is held there.
    QCursor Get(int number) const;
    bool Holds(int number) const { return Cursors.count(number) != 0; }

private:
    std::map<int, QCursor> Cursors;
};

/// The program's one table of cursors.
TCursorTable& ScreenCursors();

/// Number of the About window's pointer `VT` in the table of cursors.
inline constexpr int crVT = 99;

/// A panel that shows the last picture copied onto it; it draws nothing of its own.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent);
    /// Copies the rectangle `rect` of `picture` onto the same rectangle of the panel.
    void CopyRect(const QRect& rect, const QImage& picture);
    /// What the panel shows now; null until the first copy.
    const QImage& Surface() const { return Shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Shown;
};

/// Pen, brush and font settings of an off-screen bitmap's drawing surface; they stay with the
/// bitmap from one drawing to the next.
struct TBitmapCanvasState {
    TColor PenColor = clBlack;
    TColor BrushColor = clWhite;
    bool BrushClear = false;
    TColor FontColor = clBlack;
    bool FontBold = false;
};

/// The About window: title, version, logo, web address, OK button and the credits panel in
/// which the credits scroll up one pixel every 25 ms.
class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    /// Outer size of the window, and its client area inside a 4-pixel frame and a 19-pixel caption.
    static constexpr int OuterWidth = 331;
    static constexpr int OuterHeight = 385;
    static constexpr int ClientWidth = 323;
    static constexpr int ClientHeight = 358;

    explicit TFrmAbout(QWidget* owner);
    ~TFrmAbout() override;

    // Controls, in the order in which they are created (a later one is painted over an earlier one).
    QFrame* Bevel4;
    QFrame* Bevel3;
    QFrame* Bevel2;
    QLabel* Image1;
    QFrame* Bevel1;
    QLabel* LabBackAppTitle;
    QLabel* LabVersion;
    QLabel* LabFrontAppTitle;
    QLabel* LabWebAddress;
    TPaintBox* PaintBox1;
    QListWidget* LstCredits;
    QPushButton* BitBtn1;
    QTimer* Timer1;
    TVersionInfo VersionInf;

    /// Off-screen picture each frame is composed on; sized on activation, freed on close.
    std::unique_ptr<QImage> CreditsBitmap;
    TBitmapCanvasState CreditsCanvas;
    /// Scroll state (`FirstLine`, `ScrollOffset`) and the colours saved around a markup line.
    TCreditsScroller Credits;

    void FormCreate();
    void FormActivate();
    void FormClose();
    /// One frame: composes the credits on `CreditsBitmap`, copies it onto `PaintBox1` in one
    /// copy and moves the credits up by one pixel.
    void Timer1Timer();

    /// Markup drawing on `CreditsBitmap`, for a frame's row (see `TCreditsScroller`).
    void DrawMarkupLine(int y, int first, int row, const std::string& line, TColor color);
    int MarkupTextWidth(const std::string& line);
    void SaveCanvasColors();
    void RestoreCanvasColors();

    /// Height in pixels of a text row in the credits panel's font.
    int LineHeight() const;
    /// The lines of `LstCredits`.
    std::vector<std::string> CreditsList() const;

    /// The web address shown after "Website : ".
    static constexpr const char* WebAddress = "www.veltrane.example";

public slots:
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// The About window while it is shown; null otherwise.
extern TFrmAbout* FrmAbout;

/// Help > "About": creates the About window owned by `owner`, shows it modally and destroys it
/// when it has closed, also when showing it fails (the error then passes on).
void RunAboutWindow(QWidget* owner);
/// The same, with `show` in place of the modal showing.
void RunAboutWindow(QWidget* owner, const std::function<void(TFrmAbout&)>& show);

/// The window font: a sans-serif face whose text rows are 13 pixels high, as "MS Sans Serif"
/// 8 point at 96 dots per inch.
QFont AboutWindowFont(int pixelSize = 11, bool bold = false);
