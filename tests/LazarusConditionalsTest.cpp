// Lazarus conditionals scripts run on their own.
#include "projects/LazarusConditionals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

TEST(LazarusConditionals, LazarusConditionalsScripts)
{
    const std::map<std::string, std::string> macros = {{"TARGETOS", "linux"}, {"LCLWIDGETTYPE", "gtk2"}, {"LAZ_FULLVERSION", "2020600"}};
    struct Case {
        const char* name;
        const char* script;
        const char* unitPath; // what UNITPATH ends as
        bool failed;
    } cases[] = {
        {"if/else chain", "if TargetOS='win32' then UnitPath:='w' else if TargetOS='linux' then UnitPath:='l' else UnitPath:='o';", "l", false},
        {"begin/end and +=", "UnitPath := 'a;';\nif LCLWidgetType+''='gtk2' then begin\n  UnitPath += 'b;'; // gtk\nend;", "a;b;", false},
        {"numbers", "if Laz_FullVersion >= 4990000 then UnitPath := 'new' else UnitPath := 'old';", "old", false},
        {"not, or, defined", "if not defined(Nothing) or undefined(TargetOS) then UnitPath := 'x';", "x", false},
        {"comments of three kinds", "{ a } (* b *) // c\nUnitPath := 'y';", "y", false},
        {"unreadable: what was set stays", "UnitPath := 'z'; if then", "z", true},
        {"unterminated string", "UnitPath := 'open", "open", false},
        {"nesting too deep stops, no crash", nullptr, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = c.script ? c.script : std::string(100000, '(');
        bool failed = false;
        auto vars = RunLazarusConditionals(script, macros, &failed);
        EXPECT_EQ(vars["UNITPATH"], c.unitPath);
        EXPECT_EQ(failed, c.failed);
    }
}

TEST(LazarusConditionals, ConditionalsCompareAsLazarusDoes)
{
    const std::map<std::string, std::string> macros = {{"TARGETOS", "linux"}, {"EMPTY", ""}};
    struct Case {
        const char* condition;
        bool expected;
    } cases[] = {
        {"TargetOS = 'linux'", true},
        {"TargetOS = 'Linux'", false}, // byte for byte: letter case counts
        {"TargetOS <> 'Linux'", true},
        {"'abc' < 'abd'", true},
        {"'B' < 'a'", true}, // by byte value
        {"Nothing = ''", false}, // an undefined variable equals nothing ...
        {"Nothing <> ''", false}, // ... and differs from nothing
        {"Nothing <> 'x'", false},
        {"'x' <> Nothing", false},
        {"Empty = ''", true}, // a macro with an empty value is defined
        {"not (Nothing = 'x')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        auto vars = RunLazarusConditionals(std::string("if ") + c.condition + " then Hit := 'y';", macros);
        EXPECT_EQ(vars.count("HIT") == 1, c.expected);
    }
}

TEST(LazarusConditionals, ConditionalsManyVariablesInLinearTime)
{
    // Distinct variables, each set twice: every assignment once looked through all variables set
    // before it (200,000 took 27 s). Eight times the variables must cost about eight times as
    // much, not 64 times.
    auto run = [](int count) {
        std::string script;
        for (int i = 0; i < count; ++i)
            script += "V" + std::to_string(i) + " := 'x'; V" + std::to_string(i) + " += 'y';\n";
        script += "UnitPath := V" + std::to_string(count - 1) + ";";
        const auto start = std::chrono::steady_clock::now();
        auto vars = RunLazarusConditionals(script, {});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(vars.size(), static_cast<std::size_t>(count) + 1);
        EXPECT_EQ(vars["UNITPATH"], "xy");
        return took;
    };
    const auto small = run(12500);
    const auto large = run(100000);
    EXPECT_LT(large, small * 24);
}
