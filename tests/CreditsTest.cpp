/*
 * Pins the layout of the stored credits while leaving most of the wording free. A table assigns a
 * kind to each range of lines, and the loop checks each line against the rule of its kind: exact
 * text, empty, plain, or starting in a set way. Other code relies on these positions and tags,
 * since a rule takes its width from the line above it.
 */
#include "about/Credits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }
bool Has(const std::string& text, const std::string& sub) { return text.find(sub) != std::string::npos; }

/// The line holds exactly one bold run, closed on the line, and no other tag.
bool OneClosedBoldRun(const std::string& line) {
    const auto open = line.find("<[BON]>");
    const auto close = line.find("<[BOFF]>");
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::string rest = line;
    // The closing tag stands later, so it is removed first; taking out the 7 characters of the
    // opening tag would shift it. A second run or any other tag leaves a "<[" behind and fails the
    // line.
    rest.erase(close, 8);
    rest.erase(open, 7);
    return !Has(rest, "<[");
}

TEST(CreditsTest, LinesKeepTheirFixedStructure) {
    const auto& lines = CreditsLines();
    ASSERT_EQ(lines.size(), 60u);
    enum Kind { Empty, Plain, Continuation, BoldStart, BulletStart, Exact };
    struct Row {
        // Both ends are included. `text` is compared for Exact rows only.
        int from, to;
        Kind kind;
        const char* text;
    };
    const Row rows[] = {
        {0, 12, Empty, ""},
        {13, 13, Exact, "<[BON]>Veltrane Software<[BOFF]>"},
        {14, 14, Exact, "<[DOUBLELINE]>"},
        {15, 15, Empty, ""},
        {16, 16, Plain, ""},
        {17, 17, Exact, "<[SINGLELINE]>"},
        {18, 18, Empty, ""},
        {19, 19, Exact, "Agreement"},
        {20, 20, Exact, "<[DOUBLELINE]>"},
        {21, 21, Plain, ""},
        {22, 22, BulletStart, ""}, {23, 23, Continuation, ""},
        {24, 24, BulletStart, ""}, {25, 25, Continuation, ""},
        {26, 26, BulletStart, ""}, {27, 27, Continuation, ""},
        {28, 28, Empty, ""},
        {29, 29, Exact, "<[FULLLINE]>"},
        {30, 30, Exact, "Disclaimer"},
        {31, 31, Exact, "<[DOUBLELINE]>"},
        {32, 32, BoldStart, ""}, {33, 36, Plain, ""}, {37, 37, Empty, ""},
        {38, 38, BoldStart, ""}, {39, 40, Plain, ""}, {41, 41, Empty, ""},
        {42, 42, BoldStart, ""}, {43, 49, Plain, ""}, {50, 50, Empty, ""},
        {51, 54, Plain, ""}, {55, 55, Empty, ""},
        {56, 56, BoldStart, ""},
        {57, 57, Exact, "                 <[BON]>Veltrane Software<[BOFF]>"},
        {58, 59, Empty, ""},
    };
    int next = 0;
    for (const Row& row : rows) {
        // Rows must follow each other without gap or overlap. Together with the final count of 60
        // this proves that no line is left unchecked.
        ASSERT_EQ(row.from, next);
        for (int i = row.from; i <= row.to; ++i, ++next) {
            const std::string& line = lines[static_cast<std::size_t>(i)];
            SCOPED_TRACE("line " + std::to_string(i) + ": \"" + line + "\"");
            switch (row.kind) {
                case Empty: EXPECT_EQ(line, ""); break;
                case Exact: EXPECT_EQ(line, row.text); break;
                case Plain:
                    EXPECT_FALSE(line.empty());
                    EXPECT_FALSE(Has(line, "<["));
                    EXPECT_NE(line[0], ' ');
                    break;
                case Continuation:
                    EXPECT_TRUE(StartsWith(line, "  "));
                    // A third blank fails, so the indent is exactly two.
                    EXPECT_NE(line.at(2), ' ');
                    EXPECT_FALSE(Has(line, "<["));
                    break;
                case BoldStart:
                    EXPECT_TRUE(StartsWith(line, "<[BON]>"));
                    EXPECT_TRUE(OneClosedBoldRun(line));
                    break;
                case BulletStart:
                    EXPECT_TRUE(StartsWith(line, "<[BULLET]>"));
                    // Skipping two characters passes over the opening of the bullet tag itself, so
                    // a match means a further tag. The tag is 10 characters long, so the size
                    // check below asks for text after it.
                    EXPECT_FALSE(Has(line.substr(2), "<["));
                    EXPECT_GT(line.size(), 10u);
                    break;
            }
        }
    }
    EXPECT_EQ(next, 60);
    // The rights notice carries a year.
    const std::string& notice = lines[16];
    EXPECT_NE(notice.find_first_of("0123456789"), std::string::npos);
    // The thank-you line is one bold run from start to end.
    EXPECT_TRUE(StartsWith(lines[56], "<[BON]>"));
    // The closing tag is 8 characters long. Row 56 was already held to one bold run, so no text
    // can stand outside it.
    EXPECT_EQ(lines[56].substr(lines[56].size() - 8), "<[BOFF]>");
}

}  // namespace
