/*
 * Checks the scrolling credits as exact lists of drawing operations. A recording canvas writes
 * each fill, text, line and ellipse, with the colours in force, to a list of strings; the scroller
 * draws on it and the test compares the list. Whole frames go through ComposeFrame, single markup
 * lines through DrawMarkupLine, and widths through MarkupTextWidth. Drawing leaves the scroll
 * position alone and Advance moves it, so the tests set FirstLine and ScrollOffset themselves to
 * pick a frame.
 */
#include "about/CreditsRenderer.h"
#include "about/Credits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Colour as "$BBGGRR", the way it is held (red in the lowest byte).
std::string Hex(TColor color) {
    // $FFFFF0 reads as blue 255, green 255 and red 240, so a fade in red shows in the last two
    // digits.
    char text[16];
    std::snprintf(text, sizeof text, "$%06X", static_cast<unsigned>(color));
    return text;
}

/// A canvas that records what is drawn, with a fixed-width font: every character is 6 pixels
/// wide, 7 in bold. Starts like a fresh bitmap: black pen, solid white brush, black font.
class TRecordingCanvas : public TCreditsCanvas {
public:
    static constexpr int CharWidth = 6;
    static constexpr int BoldCharWidth = 7;

    TRecordingCanvas(int width, int height) : W(width), H(height) {}

    int Width() const override { return W; }
    int Height() const override { return H; }
    TColor PenColor() const override { return Pen; }
    void SetPenColor(TColor color) override { Pen = color; }
    TColor BrushColor() const override { return Brush; }
    // A colour makes the brush solid again, so code that puts back a saved colour and wants the
    // brush clear must call SetBrushClear after it, not before.
    void SetBrushColor(TColor color) override {
        Brush = color;
        Clear = false;
    }
    bool BrushClear() const override { return Clear; }
    void SetBrushClear() override { Clear = true; }
    TColor FontColor() const override { return Font; }
    void SetFontColor(TColor color) override { Font = color; }
    bool FontBold() const override { return Bold; }
    void SetFontBold(bool bold) override { Bold = bold; }

    void FillRect(int left, int top, int right, int bottom) override {
        Ops.push_back("fill " + Box(left, top, right, bottom) + " " + Hex(Brush));
    }
    // The part " on " with the brush colour appears only while the brush is solid, so the expected
    // strings also show whether a text paints its background.
    void TextOut(int x, int y, const std::string& text) override {
        Ops.push_back("text " + Point(x, y) + " \"" + text + "\" " + Hex(Font) + (Bold ? " bold" : "") +
                      (Clear ? "" : " on " + Hex(Brush)));
    }
    void Line(int x1, int y1, int x2, int y2) override {
        Ops.push_back("line " + Box(x1, y1, x2, y2) + " " + Hex(Pen));
    }
    void Ellipse(int left, int top, int right, int bottom) override {
        Ops.push_back("ellipse " + Box(left, top, right, bottom) + " " + Hex(Pen) + " filled " +
                      (Clear ? "clear" : Hex(Brush)));
    }
    // The result depends on the bold state at the moment of the call: 17 characters measure 102
    // pixels, or 119 in bold.
    int TextWidth(const std::string& text) override {
        return static_cast<int>(text.size()) * (Bold ? BoldCharWidth : CharWidth);
    }

    std::string Drawn() const {
        std::string all;
        for (const std::string& op : Ops) all += op + "\n";
        return all;
    }

    std::vector<std::string> Ops;

private:
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string Box(int a, int b, int c, int d) { return Point(a, b) + "-" + Point(c, d); }

    int W, H;
    TColor Pen = clBlack, Brush = clWhite, Font = clBlack;
    bool Clear = false, Bold = false;
};

constexpr int PanelWidth = 321;
constexpr int PanelHeight = 177;
constexpr int LineHeight = 13;

/// Sixty plain lines "L0" to "L59", so each drawn row names its line.
std::vector<std::string> NumberedLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back("L" + std::to_string(i));
    return lines;
}

TEST(CreditsRendererTest, FirstFrameOfTheStoredCredits) {
    TRecordingCanvas canvas(PanelWidth, PanelHeight);
    TCreditsScroller scroller;
    // The panel holds 177 div 13 = 13 whole rows, which gives a fade step of 200 div 13 = 15; row
    // 13, cut by the bottom edge, has red 255 - 13 * 15 = 60, or $3C. Its markup splits into an
    // empty text before the bold tag, 17 bold characters of 7 pixels, and an empty text at 5 + 119
    // = 124.
    scroller.ComposeFrame(canvas, {CreditsLines(), PanelWidth, PanelHeight, LineHeight});
    // Thirteen empty rows fading by 15 in red, then the maker's name in bold in row 13 at y 169.
    EXPECT_EQ(canvas.Drawn(),
              "fill 0,0-321,177 $000000\n"
              "text 5,0 \"\" $FFFFFF\n"
              "text 5,13 \"\" $FFFFF0\n"
              "text 5,26 \"\" $FFFFE1\n"
              "text 5,39 \"\" $FFFFD2\n"
              "text 5,52 \"\" $FFFFC3\n"
              "text 5,65 \"\" $FFFFB4\n"
              "text 5,78 \"\" $FFFFA5\n"
              "text 5,91 \"\" $FFFF96\n"
              "text 5,104 \"\" $FFFF87\n"
              "text 5,117 \"\" $FFFF78\n"
              "text 5,130 \"\" $FFFF69\n"
              "text 5,143 \"\" $FFFF5A\n"
              "text 5,156 \"\" $FFFF4B\n"
              "text 5,169 \"\" $FFFF3C\n"
              "text 5,169 \"Veltrane Software\" $FFFF3C bold\n"
              "text 124,169 \"\" $FFFF3C\n");
    EXPECT_FALSE(canvas.FontBold());
}

TEST(CreditsRendererTest, RowsPlacesAndFade) {
    const std::vector<std::string> lines = NumberedLines();
    struct Case {
        const char* name;
        int firstLine, scrollOffset, panelHeight;
        std::vector<std::pair<std::string, std::string>> rows;  // text op position and colour
    };
    const Case cases[] = {
        {"full panel: 14 rows, the last one cut by the bottom edge", 0, 0, 177,
         {{"5,0 \"L0\"", "$FFFFFF"}, {"5,13 \"L1\"", "$FFFFF0"}, {"5,26 \"L2\"", "$FFFFE1"},
          {"5,39 \"L3\"", "$FFFFD2"}, {"5,52 \"L4\"", "$FFFFC3"}, {"5,65 \"L5\"", "$FFFFB4"},
          {"5,78 \"L6\"", "$FFFFA5"}, {"5,91 \"L7\"", "$FFFF96"}, {"5,104 \"L8\"", "$FFFF87"},
          {"5,117 \"L9\"", "$FFFF78"}, {"5,130 \"L10\"", "$FFFF69"}, {"5,143 \"L11\"", "$FFFF5A"},
          {"5,156 \"L12\"", "$FFFF4B"}, {"5,169 \"L13\"", "$FFFF3C"}}},
        {"scrolled by 5 pixels: every row lifted, the fade stays with the row", 3, 5, 177,
         {{"5,-5 \"L3\"", "$FFFFFF"}, {"5,8 \"L4\"", "$FFFFF0"}, {"5,21 \"L5\"", "$FFFFE1"},
          {"5,34 \"L6\"", "$FFFFD2"}, {"5,47 \"L7\"", "$FFFFC3"}, {"5,60 \"L8\"", "$FFFFB4"},
          {"5,73 \"L9\"", "$FFFFA5"}, {"5,86 \"L10\"", "$FFFF96"}, {"5,99 \"L11\"", "$FFFF87"},
          {"5,112 \"L12\"", "$FFFF78"}, {"5,125 \"L13\"", "$FFFF69"}, {"5,138 \"L14\"", "$FFFF5A"},
          {"5,151 \"L15\"", "$FFFF4B"}, {"5,164 \"L16\"", "$FFFF3C"}}},
        {"seven rows: the step is 200 div 7 = 28, times the row", 0, 0, 100,
         {{"5,0 \"L0\"", "$FFFFFF"}, {"5,13 \"L1\"", "$FFFFE3"}, {"5,26 \"L2\"", "$FFFFC7"},
          {"5,39 \"L3\"", "$FFFFAB"}, {"5,52 \"L4\"", "$FFFF8F"}, {"5,65 \"L5\"", "$FFFF73"},
          {"5,78 \"L6\"", "$FFFF57"}, {"5,91 \"L7\"", "$FFFF3B"}}},
        {"near the end: the last line of the list is never drawn", 50, 0, 177,
         {{"5,0 \"L50\"", "$FFFFFF"}, {"5,13 \"L51\"", "$FFFFF0"}, {"5,26 \"L52\"", "$FFFFE1"},
          {"5,39 \"L53\"", "$FFFFD2"}, {"5,52 \"L54\"", "$FFFFC3"}, {"5,65 \"L55\"", "$FFFFB4"},
          {"5,78 \"L56\"", "$FFFFA5"}, {"5,91 \"L57\"", "$FFFF96"}, {"5,104 \"L58\"", "$FFFF87"}}},
        {"first line 58 draws only line 58", 58, 7, 177, {{"5,-7 \"L58\"", "$FFFFFF"}}},
        {"first line 59 draws nothing", 59, 0, 177, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingCanvas canvas(PanelWidth, c.panelHeight);
        TCreditsScroller scroller;
        scroller.FirstLine = c.firstLine;
        scroller.ScrollOffset = c.scrollOffset;
        scroller.ComposeFrame(canvas, {lines, PanelWidth, c.panelHeight, LineHeight});
        std::string expected = "fill 0,0-321," + std::to_string(c.panelHeight) + " $000000\n";
        for (const auto& [place, color] : c.rows) expected += "text " + place + " " + color + "\n";
        EXPECT_EQ(canvas.Drawn(), expected);
        // Composing does not move the credits.
        EXPECT_EQ(scroller.FirstLine, c.firstLine);
        EXPECT_EQ(scroller.ScrollOffset, c.scrollOffset);
    }
}

TEST(CreditsRendererTest, ScrollStateCycle) {
    TCreditsScroller scroller;
    // One line lasts 14 ticks: offsets 0 to 13, then the next line at offset 0.
    std::string seen;
    for (int tick = 0; tick < 15; ++tick) {
        seen += std::to_string(scroller.FirstLine) + ":" + std::to_string(scroller.ScrollOffset) + " ";
        scroller.Advance(LineHeight, 60);
    }
    EXPECT_EQ(seen, "0:0 0:1 0:2 0:3 0:4 0:5 0:6 0:7 0:8 0:9 0:10 0:11 0:12 0:13 1:0 ");

    // The last line is reached and then the list starts again at line 0.
    scroller.FirstLine = 59;
    scroller.ScrollOffset = 13;
    scroller.Advance(LineHeight, 60);
    EXPECT_EQ(scroller.FirstLine, 0);
    EXPECT_EQ(scroller.ScrollOffset, 0);

    // A whole cycle of 60 lines takes 840 ticks and not one fewer.
    int ticks = 0;
    do {
        scroller.Advance(LineHeight, 60);
        ++ticks;
    } while (!(scroller.FirstLine == 0 && scroller.ScrollOffset == 0) && ticks < 10000);
    EXPECT_EQ(ticks, 840);
}

TEST(CreditsRendererTest, MarkupLines) {
    // Each case draws its markup line as line 1 (row 1) at y 20 in the colour $FFFFF0,
    // with `before` as line 0.
    struct Case {
        const char* name;
        const char* before;
        const char* line;
        const char* drawn;
    };
    // Rules start at x 5, 2 pixels below the row's y, and a double rule adds a second line at 4.
    // "Agreement" is 9 * 6 = 54 wide, so the rule below it ends at 59; the full rule ends at 321 -
    // 5 = 316. In bullet lines the text starts at x 0 and each bullet moves it on by 15, while the
    // dots stand at 5 and 20 whatever the text width: with two bullets "b" lands at 15 + 6 + 15 =
    // 36.
    const Case cases[] = {
        {"single rule as wide as a plain line", "Agreement", "<[SINGLELINE]>",
         "line 5,22-59,22 $FFFFF0\n"},
        {"double rule under a bold line, measured in bold", "<[BON]>Veltrane Software<[BOFF]>",
         "<[DOUBLELINE]>", "line 5,22-124,22 $FFFFF0\nline 5,24-124,24 $FFFFF0\n"},
        {"a line with a bold run is measured all in bold", "ab <[BON]>cd<[BOFF]> ef", "<[DOUBLELINE]>",
         "line 5,22-61,22 $FFFFF0\nline 5,24-61,24 $FFFFF0\n"},
        {"full rule across the panel", "anything", "<[FULLLINE]>", "line 5,22-316,22 $FFFFF0\n"},
        {"bullet: dot from 5 to 10, text at 15", "", "<[BULLET]>A term",
         "text 0,20 \"\" $FFFFF0\n"
         "ellipse 5,25-10,30 $FFFFF0 filled $FFFFF0\n"
         "text 15,20 \"A term\" $FFFFF0\n"},
        {"text before a bullet: the dot stays at 5, the rest moves on", "", "ab<[BULLET]>cd",
         "text 0,20 \"ab\" $FFFFF0\n"
         "ellipse 5,25-10,30 $FFFFF0 filled $FFFFF0\n"
         "text 27,20 \"cd\" $FFFFF0\n"},
        {"two bullets", "", "<[BULLET]>a<[BULLET]>b",
         "text 0,20 \"\" $FFFFF0\n"
         "ellipse 5,25-10,30 $FFFFF0 filled $FFFFF0\n"
         "text 15,20 \"a\" $FFFFF0\n"
         "ellipse 20,25-25,30 $FFFFF0 filled $FFFFF0\n"
         "text 36,20 \"b\" $FFFFF0\n"},
        {"blanks then a bold name", "", "                 <[BON]>Veltrane Software<[BOFF]>",
         "text 5,20 \"                 \" $FFFFF0 on $ABCDEF\n"
         "text 107,20 \"Veltrane Software\" $FFFFF0 bold on $ABCDEF\n"
         "text 226,20 \"\" $FFFFF0 on $ABCDEF\n"},
        {"bold run inside a line", "", "Dear <[BON]>reader<[BOFF]>, hello",
         "text 5,20 \"Dear \" $FFFFF0 on $ABCDEF\n"
         "text 35,20 \"reader\" $FFFFF0 bold on $ABCDEF\n"
         "text 77,20 \", hello\" $FFFFF0 on $ABCDEF\n"},
        {"any tag ends a bold run", "", "a<[BON]>b<[XYZ]>c",
         "text 5,20 \"a\" $FFFFF0 on $ABCDEF\n"
         "text 11,20 \"b\" $FFFFF0 bold on $ABCDEF\n"
         "text 18,20 \"c\" $FFFFF0 on $ABCDEF\n"},
        {"an unclosed bold run is bold to the end", "", "<[BON]>abc",
         "text 5,20 \"\" $FFFFF0 on $ABCDEF\n"
         "text 5,20 \"abc\" $FFFFF0 bold on $ABCDEF\n"
         "text 26,20 \"\" $FFFFF0 on $ABCDEF\n"},
        {"a closing tag alone draws nothing", "", "<[BOFF]>", ""},
        {"an unknown tag draws nothing", "", "<[UNKNOWN]>some text", ""},
        {"text beside a rule tag is not drawn", "Title", "Title<[SINGLELINE]> more",
         "line 5,22-35,22 $FFFFF0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines{c.before, c.line};
        TRecordingCanvas canvas(PanelWidth, PanelHeight);
        // Pen and brush start in colours no row uses, so a rule or dot in $FFFFF0 must have taken
        // the colour passed in, and the checks below can tell that the old ones came back. Setting
        // the brush colour also makes the brush solid, which is why the bold cases expect "on
        // $ABCDEF"; the bullet texts lack it, as the brush is clear when they are drawn.
        canvas.SetPenColor(0x123456);
        canvas.SetBrushColor(0xABCDEF);
        canvas.SetFontColor(0xFFFFF0);
        TCreditsScroller scroller;
        scroller.DrawMarkupLine(canvas, {lines, PanelWidth, PanelHeight, LineHeight}, 20, 0, 1, c.line,
                                0xFFFFF0);
        EXPECT_EQ(canvas.Drawn(), c.drawn);
        // The pen and brush colours come back, the brush is left clear, bold is off again.
        EXPECT_EQ(Hex(canvas.PenColor()), "$123456");
        EXPECT_EQ(Hex(canvas.BrushColor()), "$ABCDEF");
        EXPECT_TRUE(canvas.BrushClear());
        EXPECT_FALSE(canvas.FontBold());
        EXPECT_EQ(Hex(scroller.SavedPenColor), "$123456");
        EXPECT_EQ(Hex(scroller.SavedBrushColor), "$ABCDEF");
    }
}

TEST(CreditsRendererTest, MarkupRowsInAFrameTakeTheRowColour) {
    // Lines 28 to 31 of the stored credits: empty, full rule, "Disclaimer" and its double rule.
    TRecordingCanvas canvas(PanelWidth, PanelHeight);
    TCreditsScroller scroller;
    // Row n stands at 13 * n - 2. The full rule of row 1 is at 11 + 2 = 13. The double rule of row
    // 3, at y 37, gives lines at 39 and 41, as wide as "Disclaimer" above it: 10 * 6 = 60, from 5
    // to 65.
    scroller.FirstLine = 28;
    scroller.ScrollOffset = 2;
    scroller.ComposeFrame(canvas, {CreditsLines(), PanelWidth, PanelHeight, LineHeight});
    // Op 5 is read below, so a shorter list must end the test here. Op 0 is the background fill,
    // and the double rule takes two ops for its one row.
    ASSERT_GE(canvas.Ops.size(), 6u);
    EXPECT_EQ(canvas.Ops[1], "text 5,-2 \"\" $FFFFFF");
    EXPECT_EQ(canvas.Ops[2], "line 5,13-316,13 $FFFFF0");
    EXPECT_EQ(canvas.Ops[3], "text 5,24 \"Disclaimer\" $FFFFE1");
    EXPECT_EQ(canvas.Ops[4], "line 5,39-65,39 $FFFFD2");
    EXPECT_EQ(canvas.Ops[5], "line 5,41-65,41 $FFFFD2");
}

TEST(CreditsRendererTest, MarkupTextWidth) {
    struct Case {
        const char* line;
        int width;
    };
    // Tags have no width of their own, but a bold run makes the whole line count in bold: "ab cd
    // ef" is 8 * 7 = 56. A bullet adds nothing here, so "x" and "yz" give 3 * 6 = 18, without the
    // 15 pixels by which drawing moves the text on.
    const Case cases[] = {
        {"Agreement", 54},
        {"", 0},
        {"<[BON]>Veltrane Software<[BOFF]>", 119},
        {"ab <[BON]>cd<[BOFF]> ef", 56},  // the regular parts are measured in bold too
        {"<[SINGLELINE]>", 0},
        {"x<[BULLET]>yz", 18},
        {"  two blanks first", 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TRecordingCanvas canvas(PanelWidth, PanelHeight);
        TCreditsScroller scroller;
        EXPECT_EQ(scroller.MarkupTextWidth(canvas, c.line), c.width);
        // Measuring must leave bold off, even after a line with a bold run, and must draw nothing.
        EXPECT_FALSE(canvas.FontBold());
        EXPECT_TRUE(canvas.Ops.empty());
    }
}

}  // namespace
