/*
 * Checks how a stack of conditional levels decides which text is read, and which directive words
 * count as conditional. Replay drives a fresh stack from a compact script and turns the answer
 * after each step into a digit, so a whole nesting sequence is compared as one string. The other
 * stack tests call it directly, to ask whether a condition still matters and to nest very deeply,
 * and the last test compares directive words in normal and MacPas mode.
 */
#include "pascal/ConditionalStack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs `ops` on a fresh stack and returns, after each, whether the text there is read.
// I+ / I- open a level with a true / false condition, E+ / E- an {$ELSEIF}, L an {$ELSE},
// X an {$ENDIF}; blanks separate them.
std::string Replay(const std::string& ops)
{
    TConditionalStack stack;
    std::string read;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        switch (ops[i]) {
        case 'I': stack.Open(ops[++i] == '+'); break;
        case 'E': stack.ElseIf(ops[++i] == '+'); break;
        case 'L': stack.Else(); break;
        case 'X': stack.End(); break;
        default: continue;
        }
        read += stack.Active() ? '1' : '0';
    }
    return read;
}

} // namespace

TEST(ConditionalStackTest, ReadsOneBranchOfEachLevel)
{
    struct Case { const char* name; const char* ops; const char* read; };
    const Case cases[] = {
        {"if true, else", "I+ L X", "101"},
        {"if false, else", "I- L X", "011"},
        {"the first true elseif is taken, later ones not", "I- E- E+ E+ L X", "001001"},
        {"an elseif after a taken if", "I+ E+ L X", "1001"},
        {"inside a branch not read nothing is read", "I- I+ L X L X", "000011"},
        {"inside a branch read the inner level decides", "I+ I- L X X", "10111"},
        {"a stray else and endif change nothing", "L X E+ I- X", "11101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Replay(c.ops), c.read);
    }
}

TEST(ConditionalStackTest, SaysWhenAnElseIfConditionMatters)
{
    TConditionalStack stack;
    EXPECT_FALSE(stack.Deciding()); // no level open
    stack.Open(false);
    EXPECT_TRUE(stack.Deciding());
    stack.ElseIf(true);
    EXPECT_FALSE(stack.Deciding()); // a branch was taken
    // These two levels sit inside the taken branch and are closed again, so the Else below belongs
    // to the first level. Its branch was already taken, so the text after that Else is not read.
    stack.Open(true);
    stack.Open(false);
    stack.End();
    stack.End();
    stack.Else();
    stack.Open(false);
    EXPECT_FALSE(stack.Deciding()); // the text around it is not read
    EXPECT_EQ(stack.Depth(), 2u);
}

TEST(ConditionalStackTest, NestsAnyDepthWithoutRecursion)
{
    TConditionalStack stack;
    for (int i = 0; i < 200000; ++i)
        stack.Open(i % 3 != 2);
    EXPECT_FALSE(stack.Active());
    // The conditions run true, true, false and repeat. What stays open are the two outermost
    // levels, i = 0 and 1, both true, so text is read again.
    for (int i = 0; i < 199998; ++i)
        stack.End();
    EXPECT_EQ(stack.Depth(), 2u);
    EXPECT_TRUE(stack.Active());
}

TEST(ConditionalStackTest, NamesTheConditionalDirectivesOfEachMode)
{
    using D = TConditionalDirective;
    // None marks a word that is not a conditional directive in that mode, such as IFC in normal
    // mode or IFOPT in MacPas mode.
    struct Case { const char* word; D normal; D macPas; };
    const Case cases[] = {
        {"IFDEF", D::IfDef, D::IfDef},     {"IFNDEF", D::IfNDef, D::IfNDef}, {"IF", D::If, D::If},
        {"IFC", D::None, D::If},           {"IFOPT", D::IfOpt, D::None},     {"ELSEIF", D::ElseIf, D::ElseIf},
        {"ELIFC", D::None, D::ElseIf},     {"ELSE", D::Else, D::Else},       {"ELSEC", D::None, D::Else},
        {"ENDIF", D::EndIf, D::EndIf},     {"IFEND", D::EndIf, D::None},     {"ENDC", D::None, D::EndIf},
        {"DEFINE", D::None, D::None},      {"I", D::None, D::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ConditionalDirectiveOf(c.word, false), c.normal);
        EXPECT_EQ(ConditionalDirectiveOf(c.word, true), c.macPas);
    }
}
