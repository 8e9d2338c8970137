/*
 * Checks how Pascal source is cut into tokens, and the helpers that read quoted strings, keywords,
 * directive words and a module's closing end. The table tests turn a text into one string with a
 * line per token and compare it with a literal. The filter test has no literals: it reads each
 * text unfiltered, picks out the tokens the filter should take by a plain rule, and requires the
 * filtered read to give the same list.
 */
#include "pascal/PascalTokenizer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

/// The tokens of `text`, one a line: "I uses", "I &Type" (escaped), "S it''s", "N 12", "P ;",
/// "D IFDEF X".
std::string Tokens(std::string_view text, bool nested = false, TTokenFilter filter = {})
{
    TPascalTokenizer tokens(text);
    std::string out;
    for (;;) {
        // End is the only way out of this loop, so the tokenizer must reach it on every text, even
        // one that stops inside a comment, directive or string.
        const TPascalToken t = tokens.Next(nested, filter);
        switch (t.Kind) {
        case TPascalTokenKind::End: return out;
        // An escaped name has the same text as a plain one, Type for &Type, so only this mark
        // tells them apart in the result.
        case TPascalTokenKind::Identifier: out += t.Escaped ? "I &" : "I "; break;
        case TPascalTokenKind::String: out += "S "; break;
        case TPascalTokenKind::Number: out += "N "; break;
        case TPascalTokenKind::Symbol: out += "P "; break;
        case TPascalTokenKind::Directive: out += "D "; break;
        }
        out += t.Text;
        out += '\n';
    }
}

} // namespace

TEST(PascalTokenizerTest, SplitsTextIntoTokens)
{
    // Strings lose their outer quotes and directives their delimiters, but doubled quotes and
    // number prefixes stay. A real number is three tokens: 1.5 reads as 1, dot, 5. In the open
    // (*$ELSE* the last star stays in the text, because only a star and parenthesis together close
    // it.
    struct Case { const char* name; const char* text; const char* expected; } cases[] = {
        {"words, symbols and blanks of every kind", "uses\tA,\r\nB ;", "I uses\nI A\nP ,\nI B\nP ;\n"},
        {"dotted and escaped names", "System.SysUtils, &Type", "I System\nP .\nI SysUtils\nP ,\nI &Type\n"},
        {"numbers of each base; & before a digit is octal", "12 $1F %101 &17 1.5", "N 12\nN $1F\nN %101\nN &17\nN 1\nP .\nN 5\n"},
        {"UTF-8 letters belong to the word", "Einheit\xC3\xA4 x", "I Einheit\xC3\xA4\nI x\n"},
        {"brace comment", "a { uses b; } c", "I a\nI c\n"},
        {"paren-star comment", "a (* uses b; *) c", "I a\nI c\n"},
        {"line comment ends at LF", "a // uses b;\nc", "I a\nI c\n"},
        {"line comment ends at CR", "a // b\rc", "I a\nI c\n"},
        {"comment markers inside a string are text", "'{ (* //' x", "S { (* //\nI x\n"},
        {"a doubled quote stays inside the string", "'it''s' x", "S it''s\nI x\n"},
        {"empty string and char codes", "''#13#$0A'a'", "S \nP #\nN 13\nP #\nN $0A\nS a\n"},
        {"brace inside a paren-star comment is text", "(* { *) a", "I a\n"},
        {"paren-star inside a brace comment is text", "{ (* } a", "I a\n"},
        {"a brace comment ends at the first brace without nesting", "{ { } a }", "I a\nP }\n"},
        {"brace directive", "{$IFDEF X}a", "D IFDEF X\nI a\n"},
        {"paren-star directive", "(*$I foo.inc*)a", "D I foo.inc\nI a\n"},
        {"a directive ends at its first brace", "{$DEFINE A}}", "D DEFINE A\nP }\n"},
        {"a line comment hides a directive", "// {$IFDEF X}\na", "I a\n"},
        {"a comment hides a directive", "{ {$IFDEF X} }a", "P }\nI a\n"},
        {"open brace comment ends at the end", "a { uses b;", "I a\n"},
        {"open paren-star comment ends at the end", "a (* uses b;", "I a\n"},
        {"open directive ends at the end", "a {$IFDEF X", "I a\nD IFDEF X\n"},
        {"open paren-star directive ends at the end", "(*$ELSE*", "D ELSE*\n"},
        {"bare directive markers at the end", "{$", "D \n"},
        {"open string ends at its line", "'abc\nuses", "S abc\nI uses\n"},
        {"open string ends at the end", "x 'abc", "I x\nS abc\n"},
        {"a lone quote at the end", "'", "S \n"},
        {"lone comment openers", "( * / {", "P (\nP *\nP /\n"},
        {"ampersand alone", "& ;", "P &\nP ;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text), c.expected);
    }
}

TEST(PascalTokenizerTest, NestedCommentsCountTheirLevels)
{
    // In the first row the depth goes 1, 2, 1, 0, so uses is still comment text; without nesting
    // the comment would end at the first closing brace. In the last row the depth is still 1 at
    // the end, so no token comes out.
    struct Case { const char* name; const char* text; const char* expected; } cases[] = {
        {"braces nest", "{ { } uses } a", "I a\n"},
        {"paren-stars nest", "(* (* *) uses *) a", "I a\n"},
        {"the other kind does not nest", "{ (* } a", "I a\n"},
        {"a nested comment left open ends at the end", "{ { } a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text, true), c.expected);
    }
}

TEST(PascalTokenizerTest, UnquoteUndoesDoubledQuotes)
{
    // The input is a string token's text, its outer quotes already gone. Each pair becomes one
    // quote, so four give two, and a quote without a partner stays.
    EXPECT_EQ(UnquotePascalString("it''s"), "it's");
    EXPECT_EQ(UnquotePascalString("''''"), "''");
    EXPECT_EQ(UnquotePascalString("a'"), "a'");
}

TEST(PascalTokenizerTest, SameKeywordIgnoresLetterCaseOnly)
{
    EXPECT_TRUE(SameKeyword("uSeS", "USES"));
    EXPECT_FALSE(SameKeyword("use", "USES"));
    EXPECT_FALSE(SameKeyword("usesx", "USES"));
    EXPECT_FALSE(SameKeyword("u_es", "USES"));
}

TEST(PascalTokenizerTest, AFilterPassesOverTheTokensItDoesNotTake)
{
    // Whatever the filter leaves out, the tokens it takes are those of the whole list: on
    // chosen texts and on random ones made of the pieces tokens are made of.
    std::vector<std::string> texts = {
        "unit A; interface uses B, C; implementation {$IFDEF X} uses D; {$ENDIF} end.",
        "x := 'uses {$I no.inc}'; y := $FF + &17 + &uses + 1.5e3; {uses} (* class *) // class\nclass(TForm)",
        "a''b 'open\n{$DEFINE Z}(*$I y*)#13 Einheit\xC3\xA4 uses",
        "{ { } uses } implementation (* (* *) class *) contains",
        "uses$uses%uses&uses#uses_uses 1uses \xC3uses x.uses (uses)/uses*uses",
    };
    const char* const pieces[] = {"uses", "USES", "Class", "contains", "implementation", "cuba", "Item", "x", "_u",
                                  " ", "  ", "\r\n", "\t", "{", "}", "{$", "(*", "*)", "(*$", "(", ")", "*", "/", "//",
                                  "'", "''", "&", "$", "%", "#", "1", "\xC3", ";", ","};
    // The fixed seed gives the same texts on every run, so a failure can be repeated. A text has 0
    // to 59 pieces.
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (std::size_t n = random() % 60; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }
    // Bit n of the length mask admits words of n characters: 4 fits uses, 5 class, 8 contains, 14
    // implementation. Second letters pair with first letters by index, so ucci with slom means us,
    // cl, co and im. The first filter admits no word, which leaves the directives.
    const TTokenFilter filters[] = {{false, 0, {}}, {false, 1u << 4, "u"}, {false, 1u << 4 | 1u << 5 | 1u << 14, "uci"},
                                    {false, 1u << 5 | 1u << 8, "c"}, {false, ~0u, "abcd"}, {false, ~0u, "abcdxyz"},
                                    // By first two letters, a first letter standing twice.
                                    {false, 1u << 4 | 1u << 5 | 1u << 8 | 1u << 14, "ucci", false, "slom"},
                                    {false, ~0u, "ciu", false, "ltx"}, {false, ~0u, "abcdef", false, "bcdefg"}};
    for (const std::string& text : texts)
        for (bool nested : {false, true})
            for (const TTokenFilter& filter : filters) {
                SCOPED_TRACE(testing::PrintToString(text) + (nested ? ", nested" : "") + ", letters " +
                             std::string(filter.FirstLetters) + "/" + std::string(filter.SecondLetters) +
                             ", lengths " + std::to_string(filter.WordLengths));
                std::string expected;
                TPascalTokenizer all(text);
                for (TPascalToken t = all.Next(nested); t.Kind != TPascalTokenKind::End; t = all.Next(nested)) {
                    const std::size_t length = t.Text.size();
                    bool letters = false;
                    // Setting bit 0x20 folds an ASCII capital to its small letter, so USES matches
                    // u. A one-letter word can't match a filter that has second letters.
                    for (std::size_t i = 0; i < filter.FirstLetters.size(); ++i)
                        letters = letters || (filter.FirstLetters[i] == (t.Text[0] | 0x20) &&
                                              (filter.SecondLetters.empty() ||
                                               (length > 1 && filter.SecondLetters[i] == (t.Text[1] | 0x20))));
                    // The length test must come before the shift, to keep the shift count below
                    // 32. An escaped name is left out even when its letters fit, since &uses is
                    // not the keyword.
                    const bool word = t.Kind == TPascalTokenKind::Identifier && !t.Escaped && length < 32 &&
                                      (filter.WordLengths >> length & 1) && letters;
                    // Directives pass every filter, whatever their length or letters.
                    if (t.Kind == TPascalTokenKind::Directive || word)
                        expected += (word ? "I " : "D ") + std::string(t.Text) + '\n';
                }
                ASSERT_EQ(Tokens(text, nested, filter), expected);
            }
}

TEST(PascalTokenizerTest, SeesWhetherTheTextEndsWithTheModulesEnd)
{
    struct Case { const char* text; bool ends; };
    // The end must be a whole, unescaped word, with nothing but blanks around its dot. The last
    // literal is split because the hex escape would otherwise take the e of end as another digit.
    const Case cases[] = {
        {"begin end.", true},  {"begin END .\r\n \n", true}, {"begin\nend\n.", true}, {"end.", true},
        {"begin end;", false}, {"x.", false},               {"append.", false},     {"&end.", false},
        {"begin end. x", false}, {"", false},                {".", false},           {"\xC3\xA9" "end.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EndsWithEndDot(c.text), c.ends);
    }
}

TEST(PascalTokenizerTest, ReadsDirectiveWordsAndSourceText)
{
    std::string_view rest;
    // The word stops at the first character that can't belong to it, and rest begins right there,
    // blank included.
    EXPECT_EQ(LeadingWord("IFDEF Debug_1 x", rest), "IFDEF");
    EXPECT_EQ(rest, " Debug_1 x");
    EXPECT_EQ(LeadingWord("R+,Q-", rest), "R");
    EXPECT_EQ(rest, "+,Q-");
    EXPECT_EQ(LeadingWord(" x", rest), "");
    // The length is given because a plain C string would stop at the zero byte: 3 bytes of mark, 7
    // of unit A;, the zero and 4 of rest make 15.
    EXPECT_EQ(PascalSourceText(std::string_view("\xEF\xBB\xBF" "unit A;\0rest", 15)), "unit A;");
    EXPECT_EQ(PascalSourceText("no mark"), "no mark");
}
