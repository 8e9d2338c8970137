#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// A 24-bit RGB colour in one integer: red in the lowest byte, green in the next, blue in the
/// third (0xFFFFFF is white; subtracting a number below 256 lowers only the red component).
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

/// The drawing surface a credits frame is composed on: an off-screen bitmap with a pen, a
/// brush and a font. Coordinates are pixels, x to the right and y down from the top-left.
class TCreditsCanvas {
public:
    virtual ~TCreditsCanvas() = default;

    /// Size of the bitmap in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual TColor PenColor() const = 0;
    virtual void SetPenColor(TColor color) = 0;
    virtual TColor BrushColor() const = 0;
    /// Setting a colour also makes a clear brush solid.
    virtual void SetBrushColor(TColor color) = 0;
    virtual bool BrushClear() const = 0;
    /// A clear brush fills nothing: text is drawn without a background, ellipses unfilled.
    virtual void SetBrushClear() = 0;
    virtual TColor FontColor() const = 0;
    virtual void SetFontColor(TColor color) = 0;
    virtual bool FontBold() const = 0;
    virtual void SetFontBold(bool bold) = 0;

    /// Fills the rectangle from (left, top) up to but not including (right, bottom) with the
    /// brush colour.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    /// Draws `text` with its cell's top-left corner at (x, y), in the font colour and style;
    /// a solid brush first fills the cell with the brush colour.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    /// A one-pixel line in the pen colour, both end points drawn.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    /// An ellipse inside the box from (left, top) up to but not including (right, bottom),
    /// outlined with the pen and filled with the brush unless the brush is clear.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    /// Width in pixels of `text` in the current font style.
    virtual int TextWidth(const std::string& text) = 0;
};

/// The panel the credits scroll in, and the lines they are drawn from.
struct TCreditsPanel {
    const std::vector<std::string>& Lines;  ///< the credits list, index 0 first
    int Width;                              ///< panel width in pixels
    int Height;                             ///< panel height in pixels
    int LineHeight;                         ///< height of a text row in the panel's font
};

/// The credits scroller: composes each frame of the credits panel on a canvas and moves the
/// credits up by one pixel a tick. Lines holding "<[" are drawn from their markup: bold runs
/// ("<[BON]>...<[BOFF]>"), rules under the line before ("<[SINGLELINE]>", "<[DOUBLELINE]>"),
/// a rule across the panel ("<[FULLLINE]>") and bullet dots ("<[BULLET]>").
class TCreditsScroller {
public:
    /// Index in the credits list of the line drawn in the top row.
    int FirstLine = 0;
    /// Pixels by which every row is drawn above its place, 0 up to the line height.
    int ScrollOffset = 0;
    /// Pen and brush colours of the canvas, kept while one markup line is drawn.
    TColor SavedPenColor = clBlack;
    TColor SavedBrushColor = clBlack;

    /// Composes one frame: fills the panel black and draws the rows from `FirstLine` down,
    /// each `LineHeight` pixels below the one before and lifted by `ScrollOffset`, fading
    /// from white at the top toward cyan at the bottom. The last line of the list is never
    /// drawn.
    void ComposeFrame(TCreditsCanvas& canvas, const TCreditsPanel& panel);

    /// Moves the credits up by one pixel: after `LineHeight` + 1 ticks on one line the next
    /// line reaches the top row, and after the last line the list starts again at line 0.
    void Advance(int lineHeight, int lineCount);

    /// Draws one markup line whose top is at `y` (already lifted by the scroll offset);
    /// `first` + `row` is the line's index in the list, `color` the row's colour.
    void DrawMarkupLine(TCreditsCanvas& canvas, const TCreditsPanel& panel, int y, int first,
                        int row, std::string line, TColor color);

    /// Pixel width of `line` without its tags; the whole line is measured in bold when it
    /// holds "<[BON]>".
    int MarkupTextWidth(TCreditsCanvas& canvas, std::string line);

    void SaveCanvasColors(TCreditsCanvas& canvas);
    /// Restores the saved colours and leaves the brush clear.
    void RestoreCanvasColors(TCreditsCanvas& canvas);
};
