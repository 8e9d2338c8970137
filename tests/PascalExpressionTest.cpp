#include "pascal/PascalExpression.h"
#include "pascal/Defines.h"
#include "pascal/PascalTokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Evaluate(std::string_view expression, const TDefines& defines, const TConditionScope& scope = {})
{
    return EvaluatePascalCondition(expression, [&](std::string_view name) { return defines.ValueOf(name); }, scope);
}

// The symbols of the tables below, each also given to the compiler as a -d option when it runs
// them (FPC, CPU64 and the versions it defines itself).
const char* const SymbolSettings[] = {"CompilerVersion=36", "RTLVersion=36.5", "EMPTY", "NAME='abc'", "WORD=abc",
                                      "YES=TRUE", "HEX=$10", "NEG=-3"};

TDefines Symbols()
{
    TDefines d;
    for (const char* s : {"FPC", "CPU64", "FPC_FULLVERSION=30202", "FPC_VERSION=3"})
        d.AddSetting(s);
    for (const char* s : SymbolSettings)
        d.AddSetting(s);
    return d;
}

struct Case {
    const char* expression;
    bool expected;
    // Free Pascal compiles it without an error; where it reports one, this reader says false.
    bool compiles = true;
};

// Every row was compiled with Free Pascal 3.2.2 as {$IF row}{$INFO Y}{$ELSE}{$INFO N}{$ENDIF}
// with the symbols above; FpcAgreesWithEveryRow repeats that where fpc is installed.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"defined(FPC)", true},
        {"DEFINED(fpc)", true},           // names ignore letter case
        {"defined(DCC)", false},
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
        {"defined(FPC) and (FPC_FULLVERSION < 30000)", false},
        {"CompilerVersion >= 23", true},
        {"CompilerVersion >= 23.0", true},
        {"CompilerVersion = 36", true},
        {"CompilerVersion <= 35.9", false},
        {"RTLVersion > 36", true},                                 // decimals
        {"RTLVersion >= 36.5", true},
        {"CompilerVersion >= 20 + 16", true},
        {"CompilerVersion * 2 = 72", true},
        {"CompilerVersion div 10 = 3", true},
        {"CompilerVersion mod 10 = 6", true},
        {"HEX = 16", true},
        {"NEG < 0", true},                                         // a value may carry a sign
        {"0 - NEG = 3", true},
        {"(1 shl 4) = HEX", true},
        {"$FF = 255", true},
        {"%101 = 5", true},
        {"&17 = 15", true},
        {"$FFFFFFFFFFFFFFFF > 0", false},                          // hexadecimal digits fill 64 bits: -1
        {"99999999999999999999999 > 1", true},                     // too big for 64 bits: a real number
        {"7 / 2 = 3.5", true},
        {"1 = 1.0", true},
        {"YES", true},                                             // a value TRUE is the boolean
        {"YES = TRUE", true},
        {"true", true},
        {"false or not false", true},
        {"((((defined(FPC)))))", true},
        {"ord(true) = 1", true},
        {"ord(5) = 5", true},
        {"1 div 0 = 0", false},
        // Undefined words stand for their names; a symbol without a value has none to give.
        {"UNKNOWN = UNKNOWN", true},
        {"UNKNOWN = OTHER", false},
        {"UNKNOWN", false, false},                                 // fpc: wanted Boolean but got AnsiString
        {"not UNKNOWN", false, false},
        {"UNKNOWN >= 3", false, false},
        {"UNKNOWN < 3", false, false},
        {"EMPTY", false, false},                                   // fpc: EMPTY does not have any value
        {"EMPTY = 1", false, false},
        {"defined(EMPTY)", true},
        {"FPC_FULLVERSION = 'x'", false, false},                   // a number and a string
        {"1 < 'a'", false, false},
        {"declared(TObject)", false},                              // nothing declared without a scope
        {"SizeOf(Pointer) = 8", false, false},
        {"defined(FPC) or (SizeOf(Pointer) = 8)", true},
        {"defined(FPC) or foo(1)", true},                          // not evaluated after a true or
        {"foo(1) or defined(FPC)", false, false},
        // The expression ends at the first token that cannot continue it.
        {"defined(FPC) junk", true},
        {"defined(FPC))", true},
        {"defined(FPC) defined(FPC)", true},
        // Expressions that cannot be parsed are false as a whole (fpc stops with an error).
        {"", false, false},
        {"defined(FPC", false, false},                             // fpc: error, took the branch
        {"(defined(FPC)", false, false},                           // fpc: error, took the branch
        {"defined FPC", false, false},                             // fpc: error outside MACPAS mode
        {"defined()", false, false},
        {"defined(FPC) and", false, false},
        {"and defined(FPC)", false, false},
        {"FPC_FULLVERSION >=", false, false},
        {"-1 < 0", false, false},                                  // no sign before a number
        {"+1 = 1", false, false},
        {"1 + -1 = 0", false, false},
        {"'open", false, false},
        {"[1, 2]", false, false},                                  // a set is no boolean
        {"sizeof(", false, false},
    };
    return cases;
}

// Measured with Free Pascal 3.2.2: a boolean is the whole number 0 or 1. Between two such,
// and/or/xor are logical; between other whole numbers bitwise; a boolean with any other number
// is an error. The result must be 0 or 1.
const std::vector<Case>& BooleanCases()
{
    static const std::vector<Case> cases = {
        {"1", true},
        {"0", false},
        {"2", false, false},                      // fpc: wanted Boolean but got Int64
        {"1.0", false, false},                    // a real number is no boolean
        {"defined(FPC) and 1", true},
        {"1 and defined(FPC)", true},
        {"2 and defined(FPC)", false},            // 2 and 1 = 0
        {"3 and 5", true},                        // 3 and 5 = 1
        {"2 xor 3", true},                        // = 1
        {"2 or defined(FPC)", false, false},      // 2 or 1 = 3: no boolean
        {"0 or defined(FPC)", true},
        {"1 or 2", true},                         // a true left side decides alone
        {"2 or 1", false, false},                 // 3
        {"0 and 2", false},                       // a false left side decides alone
        {"defined(FPC) = 1", true},
        {"true + true = 2", true},
        {"not 0", true},
        {"not 1", false},
        {"FPC_FULLVERSION >= 23 and defined(FPC)", true},  // >= (23 and 1): >= 1
        {"defined(FPC) or EMPTY", true},          // the valueless EMPTY is never evaluated
        {"defined(DCC) and EMPTY", false},
        {"defined(DCC) or EMPTY", false, false},  // evaluated: an error
        {"defined(FPC) and UNKNOWN", false, false},
        {"defined(FPC) or 1 div 0 = 0", false},   // (true or ...) = 0
    };
    return cases;
}

// Measured with Free Pascal 3.2.2. Words and symbol values are read in capitals; a quoted
// string stands for the text of the last string the compiler's scanner read, not its own: two
// quoted strings are always equal, and at the top of a file both are empty.
const std::vector<Case>& SetAndStringCases()
{
    static const std::vector<Case> cases = {
        {"5 in [2, 5]", true},
        {"6 in [2, 5]", false},
        {"FPC_VERSION in [2, 3]", true},
        {"FPC_VERSION in []", false},
        {"HEX in [16]", true},                    // set elements may be symbols
        {"WORD in [1]", false, false},            // fpc: wanted Ordinal but got AnsiString
        {"WORD in [ABC]", false, false},
        {"5 in [2, 5", false, false},
        {"WORD = ABC", true},                     // WORD is abc: compared in capitals
        {"WORD = abc", true},
        {"WORD = 'abc'", false},
        {"NAME = 'abc'", false},                  // NAME is 'ABC' with its quotes
        {"'abc' = 'ABC'", true},
        {"'a' = 'b'", true},
        {"'a' < 'b'", false},
    };
    return cases;
}

} // namespace

TEST(PascalExpressionTest, EvaluatesConditions)
{
    const TDefines defines = Symbols();
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Evaluate(c.expression, defines), c.expected);
    }
}

TEST(PascalExpressionTest, BooleansAreTheNumbersZeroAndOne)
{
    const TDefines defines = Symbols();
    for (const auto& c : BooleanCases()) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Evaluate(c.expression, defines), c.expected);
    }
}

TEST(PascalExpressionTest, SetsAndStrings)
{
    const TDefines defines = Symbols();
    for (const auto& c : SetAndStringCases()) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Evaluate(c.expression, defines), c.expected);
    }
}

TEST(PascalExpressionTest, ScopeGivesDeclarationsMacrosAndMacPasForms)
{
    TDefines defines = Symbols();
    defines.AddSetting("CHAIN=LINK");
    defines.AddSetting("LINK=7");
    defines.AddSetting("LOOP=LOOP");
    TConditionScope scope;
    scope.Declared = [](std::string_view name) {
        return SameKeyword(name, "POINTER") ? 8 : SameKeyword(name, "COMPILERVERSION") ? 0 : -1;
    };
    scope.Option = [](char letter) { return letter == 'R'; };
    // Only a macro of the file names a further symbol: fpc -dCHAIN:=LINK -dLINK:=7 found CHAIN
    // a string, {$DEFINE CHAIN:=LINK}{$DEFINE LINK:=7} with {$MACRO ON} found 7.
    scope.Macro = [](std::string_view name) { return SameKeyword(name, "CHAIN") || SameKeyword(name, "LOOP"); };
    TConditionScope mac = scope;
    mac.MacPas = true;
    TConditionScope plain = scope;
    plain.Macro = {};
    struct Row { const char* expression; const TConditionScope& scope; bool expected; } rows[] = {
        {"declared(Pointer)", scope, true},
        {"declared(pointer) and declared(CompilerVersion)", scope, true},
        {"declared(TStrings)", scope, false},
        {"declared(TList<T>)", scope, false},        // a generic: never known here
        {"SizeOf(Pointer) = 8", scope, true},
        {"SizeOf(CompilerVersion) = 0", scope, false},  // declared, but of no known size
        {"SizeOf(TStrings) > 0", scope, false},
        {"CHAIN = 7", scope, true},
        {"CHAIN = LINK", scope, true},               // both 7
        {"CHAIN = 7", plain, false},                 // CHAIN is the string LINK
        {"LOOP = LOOP", scope, true},                // a macro naming itself stops after 16 rounds
        {"defined FPC", mac, true},                  // fpc -Mmacpas: {$IFC defined FPC} is true
        {"undefined FPC", mac, false},
        {"undefined DCC", mac, true},
        {"option(R) and not option(Q)", mac, true},
        {"option(R)", scope, false},                 // outside MACPAS mode option is no function
        {"undefined DCC", scope, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expression);
        EXPECT_EQ(Evaluate(r.expression, defines, r.scope), r.expected);
    }
}

TEST(PascalExpressionTest, SetcValues)
{
    // {$SETC X := 3 > 2} gave X the value TRUE (fpc -Mmacpas: {$IFC X} was true).
    const TDefines defines = Symbols();
    const TSymbolLookup lookup = [&](std::string_view name) { return defines.ValueOf(name); };
    struct Row { const char* expression; const char* value; } rows[] = {
        {"3 > 2", "TRUE"},
        {"1", "TRUE"},
        {"0", "FALSE"},
        {"HEX * 2", "32"},
        {"WORD", "ABC"},
        {"7 / 2", "3.5"},
        {"(", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expression);
        EXPECT_EQ(EvaluatePascalValue(r.expression, lookup), r.value);
    }
}

TEST(PascalExpressionTest, FpcAgreesWithEveryRow)
{
    if (std::system("command -v fpc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "fpc is not installed";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quillmont-expr-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<const Case*> rows;
    {
        std::ofstream program(dir / "p.pas");
        program << "program p;\n";
        for (const auto* table : {&Cases(), &BooleanCases(), &SetAndStringCases()})
            for (const auto& c : *table)
                if (c.compiles) {
                    rows.push_back(&c);
                    program << "{$IF " << c.expression << "}{$INFO Y}{$ELSE}{$INFO N}{$ENDIF}\n";
                }
        program << "begin end.\n";
    }
    std::string command = "cd '" + dir.string() + "' && fpc -vi -s -FU. p.pas";
    for (const char* s : SymbolSettings) {
        std::string setting(s);
        if (const std::size_t eq = setting.find('='); eq != std::string::npos)
            setting.replace(eq, 1, ":=");
        std::string quoted;
        for (char ch : setting)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        command += " '-d" + quoted + "'";
    }
    command += " > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir / "out.txt");
    std::vector<bool> branches;
    for (std::string line; std::getline(out, line);)
        if (const std::size_t at = line.find("User defined: "); at != std::string::npos)
            branches.push_back(line.substr(at + 14) == "Y");
    fs::remove_all(dir);
    ASSERT_EQ(branches.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(branches[i], rows[i]->expected) << rows[i]->expression;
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
    std::string set = "5 in [";
    for (std::size_t i = 0; i < n; ++i)
        set += "1, ";
    EXPECT_FALSE(Evaluate(set + "2]", defines));
    EXPECT_TRUE(Evaluate(set + "5]", defines));
    EXPECT_FALSE(Evaluate(std::string(n, ')'), defines));
    EXPECT_FALSE(Evaluate("sizeof" + std::string(n, '('), defines));
    EXPECT_FALSE(Evaluate("foo" + std::string(n, '('), defines));
}
