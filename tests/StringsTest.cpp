#include "core/Errors.h"
#include "core/Strings.h"

#include <gtest/gtest.h>

TEST(StringsTest, UpperCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("uses SysUtils_9 \xe9t\xe9"), "USES SYSUTILS_9 \xe9T\xe9");
}

TEST(StringsTest, TrimRemovesControlsAndBlanksAtBothEnds)
{
    EXPECT_EQ(Trim("\t \x01 Forms \r\n"), "Forms");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim("a b"), "a b");
    EXPECT_EQ(Trim("\x80x\xa0"), "\x80x\xa0"); // high bytes are not blanks
}

TEST(StringsTest, PosIsOneBasedAndZeroWhenAbsentOrEmpty)
{
    struct Case { const char* sub; const char* text; std::size_t expected; } cases[] = {
        {"uses", "uses x", 1},
        {",", "A, B, C", 2},
        {";", "A, B", 0},
        {"", "abc", 0},     // an empty text never occurs
        {"a", "", 0},
        {"USES", "uses", 0}, // bytes compared exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " in " + c.text);
        EXPECT_EQ(Pos(c.sub, c.text), c.expected);
    }
}

TEST(StringsTest, CopyClampsStartAndLength)
{
    EXPECT_EQ(Copy("uses Forms", 6, 100), "Forms");
    EXPECT_EQ(Copy("abc", 0, 2), "ab");  // a start below 1 counts as 1
    EXPECT_EQ(Copy("abc", -5, 1), "a");
    EXPECT_EQ(Copy("abc", 4, 1), "");    // beyond the end
    EXPECT_EQ(Copy("abc", 2, -1), "");   // negative length
    EXPECT_EQ(Copy("abc", 3, 5), "c");
}

TEST(ErrorsTest, ErrorBoxAppendsFullStopAfterCharactersSortingAfterIt)
{
    struct Case { std::string message, expected; } cases[] = {
        {"Cannot open file path.dat", "Cannot open file path.dat."},
        {"Cannot open file dir/", "Cannot open file dir/."},             // '/' sorts after '.'
        {"Invalid level (3) for item \"E\"", "Invalid level (3) for item \"E\""},
        {"Cannot open file a-", "Cannot open file a-"},                  // '-' sorts before '.'
        {"ends.", "ends."},
        {"", ""},
        {"caf\xc3\xa9", "caf\xc3\xa9."},                                  // bytes compare unsigned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.expected);
    }
    EXPECT_STREQ(InvalidLevel(3, "E").what(), "Invalid level (3) for item \"E\"");
    EXPECT_STREQ(CannotCreateFile("x").what(), "Cannot create file x");
}
