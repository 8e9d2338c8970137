// MSBuild properties and the conditions that test them.
#include "projects/MsBuildProperties.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MsBuildProperties, MsBuildConditions)
{
    // Conditions as the files write them, against Config=Debug, Platform=Win32, A=x; paths are
    // relative to a folder holding sets/release.optset.
    struct Case {
        const char* condition;
        bool expected;
    } cases[] = {
        {"", true},
        {"'$(Config)'=='Debug'", true},
        {"'$(Config)'=='debug'", true}, // MSBuild compares ignoring letter case
        {"'$(Config)'!='Debug'", false},
        {"'$(Undefined)'==''", true},
        {"'$(A)'!='' and '$(Platform)'=='Win64'", false},
        {"('$(Platform)'=='Win32' and '$(A)'=='x') or '$(B)'!=''", true},
        {"!('$(A)'=='x')", false},
        {"Exists('$(BDS)\\Bin\\CodeGear.Delphi.Targets')", false},
        {"Exists('sets\\release.optset')", true},
        {"exists('sets/release.optset') AND '$(Config)'=='Debug'", true},
        {"Exists('')", false},
        {"HasTrailingSlash('$(A)\\')", true},
        {"HasTrailingSlash('$(A)')", false},
        {"'$(A)'==", false}, // unreadable: false
        {"'$(A)'=='x' junk", false},
        {"true", true},
        {"TRUE and !false", true},
    };
    TTempDir dir;
    dir.Write("sets/release.optset", "<Project/>");
    const std::string folder = dir.Path().string();
    TMsBuildProperties props;
    props.Set("Config", "Debug");
    props.Set("Platform", "Win32");
    props.Set("A", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(TMsBuildCondition(c.condition, props, folder).Evaluate(), c.expected);
    }
    // Nesting past the evaluator's depth is unreadable, not a crash.
    const std::string deep = std::string(100000, '(') + "true" + std::string(100000, ')');
    EXPECT_FALSE(TMsBuildCondition(deep, props, folder).Evaluate());
    EXPECT_FALSE(TMsBuildCondition(std::string(100000, '!') + "true", props, folder).Evaluate());
}

TEST(MsBuildProperties, GlobalsAndExpansion)
{
    // The configuration chosen is global: the file cannot change it. Names ignore letter case.
    TMsBuildProperties props;
    props.SetGlobal("Config", "Release");
    props.Set("CONFIG", "Debug");
    props.Set("Defines", "A");
    props.Set("defines", "B");
    props.Set("Loop", "$(Loop)x");
    EXPECT_EQ(*props.Get("config"), "Release");
    EXPECT_EQ(props.Get("Nothing"), nullptr);

    struct Case {
        const char* name;
        const char* text;
        bool inValue; // expanded as a property's value (else as in a condition)
        const char* self;
        const char* expected;
        std::vector<std::string> unknown;
    } cases[] = {
        {"a property, any letter case", "$(DEFINES);$(Config)", true, "", "B;Release", {}},
        {"a value is not expanded again", "$(Loop)", true, "", "$(Loop)x", {}},
        {"an unknown one stays in a value", "lib;$(BDS)\\x", true, "", "lib;$(BDS)\\x", {"BDS"}},
        {"an unknown one is empty in a condition", "lib;$(BDS)\\x", false, "", "lib;\\x", {}},
        {"the property being set, before it has a value", "X;$(Search)", true, "SEARCH", "X;", {}},
        {"another property being set", "X;$(Search)", true, "Other", "X;$(Search)", {"Search"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> unknown;
        EXPECT_EQ(props.Expand(c.text, c.inValue ? &unknown : nullptr, c.self), c.expected);
        EXPECT_EQ(unknown, c.unknown);
    }
}
