/*
 * Turns the credits list and a scroll position into pictures. A tick composes a frame from
 * FirstLine and ScrollOffset, then Advance moves that position on; composing does not change it.
 * Plain rows are written directly, while rows with a tag opening go through DrawMarkupLine, which
 * eats the line from the left as it draws. Pen and brush colours are kept in one pair of fields
 * around each markup row, so saves cannot be nested.
 */
#include "about/CreditsRenderer.h"

namespace {

constexpr const char* TagStart = "<[";
constexpr const char* TagEnd = "]>";
constexpr int TextLeft = 5;

bool Has(const std::string& text, const char* sub) { return text.find(sub) != std::string::npos; }

/// The text before the first tag opening; the whole text when there is none.
std::string BeforeTag(const std::string& text) { return text.substr(0, text.find(TagStart)); }

/// Drops everything up to and including the first "]>"; a text without one is used up.
void DropThroughTagEnd(std::string& text) {
    const auto end = text.find(TagEnd);
    if (end == std::string::npos)
        text.clear();
    else
        text.erase(0, end + 2);
}

}  // namespace

void TCreditsScroller::ComposeFrame(TCreditsCanvas& canvas, const TCreditsPanel& panel) {
    canvas.SetBrushColor(clBlack);
    canvas.FillRect(0, 0, panel.Width, panel.Height);

    const int lineHeight = panel.LineHeight;
    // A height of zero would divide by zero below and keep y from ever moving on. The panel is
    // already black at this point.
    if (lineHeight <= 0) return;
    const int rows = panel.Height / lineHeight;
    if (rows <= 0) return;  // a panel lower than one line has no row to fade over
    const int lineCount = static_cast<int>(panel.Lines.size());

    int row = 0;
    // The count is signed, so an empty list gives a limit of -1 and no row is drawn.
    for (int y = 0; y < canvas.Height() && FirstLine + row < lineCount - 1; y += lineHeight, ++row) {
        const std::string& line = panel.Lines[static_cast<std::size_t>(FirstLine + row)];
        // Integer division comes first: a 177 pixel panel with 13 pixel lines has 13 rows, a step
        // of 15 and a fade of 180 in row 12. The partly visible row 13 gets 195, still below 256,
        // so only red drops.
        const int fade = 200 / rows * row;
        const TColor color = clWhite - static_cast<TColor>(fade);
        canvas.SetFontColor(color);
        if (Has(line, TagStart)) {
            DrawMarkupLine(canvas, panel, y - ScrollOffset, FirstLine, row, line, color);
        } else {
            canvas.SetBrushClear();
            canvas.TextOut(TextLeft, y - ScrollOffset, line);
        }
    }
}

void TCreditsScroller::Advance(int lineHeight, int lineCount) {
    ++ScrollOffset;
    // With 13 pixel lines the offset runs from 0 to 13. At 13 the next line already sits at the
    // top, where it stays when the offset returns to 0 and FirstLine moves on.
    if (ScrollOffset > lineHeight) {
        ScrollOffset = 0;
        ++FirstLine;
        if (FirstLine > lineCount - 1) FirstLine = 0;
    }
}

void TCreditsScroller::DrawMarkupLine(TCreditsCanvas& canvas, const TCreditsPanel& panel, int y,
                                      int first, int row, std::string line, TColor color) {
    SaveCanvasColors(canvas);
    canvas.SetPenColor(color);

    // Rules measure the line before this one.
    auto widthOfLineBefore = [&]() {
        // The list is asked, not the screen, so a rule in the top row still gets the width of a
        // line that has scrolled out. Index -1, before the first line, gives width 0.
        const int index = first + row - 1;
        if (index < 0 || index >= static_cast<int>(panel.Lines.size())) return 0;
        return MarkupTextWidth(canvas, panel.Lines[static_cast<std::size_t>(index)]);
    };

    if (Has(line, "<[SINGLELINE]>")) {
        const int w = widthOfLineBefore();
        canvas.Line(TextLeft, y + 2, w + TextLeft, y + 2);
    }
    if (Has(line, "<[DOUBLELINE]>")) {
        const int w = widthOfLineBefore();
        canvas.Line(TextLeft, y + 2, w + TextLeft, y + 2);
        canvas.Line(TextLeft, y + 4, w + TextLeft, y + 4);
    }
    if (Has(line, "<[FULLLINE]>")) {
        canvas.Line(TextLeft, y + 2, panel.Width - TextLeft, y + 2);
    }
    if (Has(line, "<[BULLET]>")) {
        // A line that opens with the tag has empty text before it: the dot takes x 5 to 9 and the
        // text starts at 15. The dot needs a solid brush in the row's colour, the text a clear
        // one.
        int x = 0;
        while (Has(line, "<[BULLET]>")) {
            const std::string before = BeforeTag(line);
            DropThroughTagEnd(line);
            canvas.SetBrushClear();
            canvas.TextOut(x, y, before);
            canvas.SetBrushColor(color);
            canvas.Ellipse(x + 5, y + 5, x + 10, y + 10);
            canvas.SetBrushColor(SavedBrushColor);
            x += canvas.TextWidth(before) + 15;
        }
        canvas.SetBrushClear();
        canvas.TextOut(x, y, line);
    }
    if (Has(line, "<[BON]>")) {
        int x = TextLeft;
        const std::string before = BeforeTag(line);
        DropThroughTagEnd(line);
        canvas.TextOut(x, y, before);
        x += canvas.TextWidth(before);

        // Bold must stay on until the run has been measured, or the text after it would start too
        // far left.
        canvas.SetFontBold(true);
        const std::string bold = BeforeTag(line);
        canvas.TextOut(x, y, bold);
        x += canvas.TextWidth(bold);
        // Whatever tag follows the bold text ends the run.
        DropThroughTagEnd(line);

        canvas.SetFontBold(false);
        canvas.TextOut(x, y, line);
    }
    RestoreCanvasColors(canvas);
}

int TCreditsScroller::MarkupTextWidth(TCreditsCanvas& canvas, std::string line) {
    if (Has(line, "<[BON]>")) canvas.SetFontBold(true);
    std::string plain;
    // Each pass removes one tag and keeps the text before it; a tag that is never closed empties
    // the line, which ends the loop.
    while (Has(line, TagStart)) {
        plain += BeforeTag(line);
        DropThroughTagEnd(line);
    }
    plain += line;
    const int width = canvas.TextWidth(plain);
    canvas.SetFontBold(false);
    return width;
}

void TCreditsScroller::SaveCanvasColors(TCreditsCanvas& canvas) {
    SavedPenColor = canvas.PenColor();
    SavedBrushColor = canvas.BrushColor();
}

void TCreditsScroller::RestoreCanvasColors(TCreditsCanvas& canvas) {
    canvas.SetPenColor(SavedPenColor);
    canvas.SetBrushColor(SavedBrushColor);
    // This must come last, because setting the brush colour makes the brush solid again.
    canvas.SetBrushClear();
}
