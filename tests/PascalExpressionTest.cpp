#include "pascal/PascalExpression.h"
#include "pascal/PascalReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Evaluate(std::string_view expression, const TDefines& defines)
{
    return EvaluatePascalCondition(expression, [&](std::string_view name) { return defines.ValueOf(name); });
}

TDefines Symbols()
{
    TDefines d;
    for (const char* s : {"FPC", "CPU64", "FPC_FULLVERSION=30202", "CompilerVersion=36", "RTLVersion=36.5",
                          "EMPTY", "NAME='linux'", "WORD=linux", "YES=TRUE", "HEX=$10", "NEG=-3"})
        d.AddSetting(s);
    return d;
}

} // namespace

TEST(PascalExpressionTest, EvaluatesConditions)
{
    struct Case { const char* expression; bool expected; } cases[] = {
        {"defined(FPC)", true},
        {"DEFINED(fpc)", true},           // names ignore letter case
        {"defined(DCC)", false},
        {"defined FPC", true},            // parentheses left out
        {"not defined(DCC)", true},
        {"defined(FPC) and defined(CPU64)", true},
        {"defined(FPC) and defined(DCC)", false},
        {"defined(DCC) or defined(CPU64)", true},
        {"defined(FPC) xor defined(CPU64)", false},
        {"defined(DCC) and defined(FPC) or defined(CPU64)", true},  // and binds tighter than or
        {"defined(DCC) and (defined(FPC) or defined(CPU64))", false},
        {"not defined(DCC) and not defined(WIN32)", true},           // not binds tightest
        {"not (defined(FPC) and defined(CPU64))", false},
        {"FPC_FULLVERSION >= 30000", true},
        {"FPC_FULLVERSION>=30202", true},
        {"FPC_FULLVERSION > 30202", false},
        {"FPC_FULLVERSION < 30000", false},
        {"defined(FPC) and (FPC_FULLVERSION < 30000)", false},
        {"defined(FPC) and (FPC_FULLVERSION >= 30000)", true},
        {"CompilerVersion >= 23", true},
        {"CompilerVersion >= 23.0", true},
        {"CompilerVersion = 36", true},
        {"CompilerVersion <> 36", false},
        {"CompilerVersion <= 35.9", false},
        {"RTLVersion > 36", true},                                 // decimals
        {"RTLVersion >= 36.5", true},
        {"CompilerVersion >= 20 + 16", true},
        {"CompilerVersion * 2 = 72", true},
        {"CompilerVersion div 10 = 3", true},
        {"CompilerVersion mod 10 = 6", true},
        {"HEX = 16", true},
        {"NEG < 0", true},
        {"-NEG = 3", true},
        {"(1 shl 4) = HEX", true},
        {"NAME = 'linux'", true},                                  // strings compare as strings
        {"NAME = 'Linux'", false},
        {"WORD = 'linux'", true},
        {"YES", true},
        {"YES = TRUE", true},
        {"true", true},
        {"false or not false", true},
        {"1", true},
        {"0", false},
        {"((((defined(FPC)))))", true},
        // Undefined symbols, declared() and unknown functions count as false, quietly.
        {"UNKNOWN", false},
        {"not UNKNOWN", true},
        {"UNKNOWN >= 3", false},
        {"UNKNOWN < 3", false},
        {"CompilerVersion >= 23", true},
        {"declared(TObject)", false},
        {"not declared(TObject)", true},
        {"defined(FPC) or (SizeOf(Pointer) = 8)", true},
        {"SizeOf(Pointer) = 8", false},
        {"EMPTY", false},                                          // defined without a value
        {"FPC_FULLVERSION = 'x'", false},                          // a number and a string
        {"CompilerVersion >= 23 and defined(FPC)", false},         // >= (23 and true): a comparison of unlike kinds
        // Expressions that cannot be parsed are false as a whole.
        {"", false},
        {"defined(FPC", false},
        {"defined()", false},
        {"(defined(FPC)", false},
        {"defined(FPC))", false},
        {"defined(FPC) and", false},
        {"and defined(FPC)", false},
        {"defined(FPC) defined(FPC)", false},
        {"FPC_FULLVERSION >=", false},
        {"'open", false},
        {"[1, 2]", false},
        {"1 div 0 = 0", false},
        {"sizeof(", false},
        {"99999999999999999999999 > 1", true},
    };
    const TDefines defines = Symbols();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Evaluate(c.expression, defines), c.expected);
    }
}

TEST(PascalExpressionTest, DeepAndHugeExpressionsEndQuietly)
{
    const TDefines defines = Symbols();
    const std::size_t n = 100000;
    EXPECT_FALSE(Evaluate(std::string(n, '('), defines));
    EXPECT_TRUE(Evaluate(std::string(n, '(') + "defined(FPC)" + std::string(n, ')'), defines));
    std::string nots;
    for (std::size_t i = 0; i < n; ++i)
        nots += "not ";
    EXPECT_TRUE(Evaluate(nots + "defined(FPC)", defines));  // an even number of nots
    std::string chain = "defined(FPC)";
    for (std::size_t i = 0; i < n; ++i)
        chain += " and defined(CPU64)";
    EXPECT_TRUE(Evaluate(chain, defines));
    EXPECT_FALSE(Evaluate(std::string(n, ')'), defines));
    EXPECT_FALSE(Evaluate("sizeof" + std::string(n, '('), defines));
}
