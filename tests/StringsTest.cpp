#include "core/Errors.h"
#include "core/Strings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <random>

TEST(StringsTest, UpperCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("uses SysUtils_9 \xe9t\xe9"), "USES SYSUTILS_9 \xe9T\xe9");
}

TEST(StringsTest, ContainsUpperCaseFindsTheNeedleInAnyLetterCaseAnywhere)
{
    // Against the upper-cased copy, on texts long and short, with the needle at every offset,
    // cut at the end, or only its first and last letters repeated; FindUpperCase from every
    // place, past the end included.
    auto reference = [](std::string_view text, std::string_view needle) {
        return !needle.empty() && UpperCase(text).find(needle) != std::string::npos;
    };
    std::mt19937 random(3);
    const std::string needles[] = {"IMPLEMENTATION", "CLASS(TFORM)", ".PAS", "I", "USES ", "USES", ""};
    for (int round = 0; round < 3000; ++round) {
        const std::string& needle = needles[random() % std::size(needles)];
        std::string text(random() % 140, ' ');
        for (char& c : text)
            c = "iImMpP.(xnNcCuUsS"[random() % 17];
        if (!needle.empty() && random() % 2) {
            std::string piece = needle.substr(0, needle.size() - random() % 2); // whole, or cut
            for (char& c : piece)
                if (random() % 2)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            text.insert(random() % (text.size() + 1), piece);
        }
        SCOPED_TRACE("'" + text + "' / '" + needle + "'");
        ASSERT_EQ(ContainsUpperCase(text, needle), reference(text, needle));
        const std::size_t from = random() % (text.size() + 2);
        SCOPED_TRACE(from);
        ASSERT_EQ(FindUpperCase(text, needle, from), needle.empty() ? std::string::npos : UpperCase(text).find(needle, from));
    }
    EXPECT_FALSE(ContainsUpperCase("\xc9implementation", "\xe9IMPLEMENTATION")); // only a to z fold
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
