/*
 * Checks the symbols of one source file, laid over the defines of the build: the file's own Define
 * and Undefine win, names match in any letter case, and the build's set stays unchanged.
 * HideFeatures masks only what the build supplies.
 */
#include "pascal/FileSymbols.h"

#include <gtest/gtest.h>

TEST(FileSymbolsTest, TheFilesChangesStandOverTheBuildsDefines)
{
    TDefines build;
    build.AddSetting("KEPT=1");
    build.AddSetting("GONE");
    build.AddSetting("FPC_HAS_FEATURE_HEAP");
    TFileSymbols symbols(build);
    symbols.Define("kept", "2");
    symbols.Undefine("Gone");
    symbols.Define("New", "");
    // ValueOf returns a pointer that is null for an unknown name, so the test stops here before
    // reading through it.
    ASSERT_NE(symbols.ValueOf("KEPT"), nullptr);
    EXPECT_EQ(*symbols.ValueOf("KEPT"), "2");
    EXPECT_FALSE(symbols.IsDefined("gone"));
    EXPECT_TRUE(symbols.IsDefined("NEW"));
    // The build's own defines are left as they were.
    EXPECT_EQ(*build.ValueOf("KEPT"), "1");
    EXPECT_TRUE(build.IsDefined("GONE"));
}

TEST(FileSymbolsTest, HidesTheBuildsFeatureSymbolsUntilTheSystemUnit)
{
    TDefines build;
    build.AddSetting("FPC_HAS_FEATURE_HEAP");
    build.AddSetting("FPC_HAS_FEATURE_RTTI");
    build.AddSetting("FPC_HAS_FEATURE");
    TFileSymbols symbols(build);
    symbols.HideFeatures(true);
    // Defined while features are hidden, this one must show although the build's symbol of the
    // same name is masked.
    symbols.Define("fpc_has_feature_rtti", "");
    EXPECT_FALSE(symbols.IsDefined("FPC_HAS_FEATURE_HEAP"));
    EXPECT_TRUE(symbols.IsDefined("FPC_HAS_FEATURE_RTTI")); // the file's own
    EXPECT_TRUE(symbols.IsDefined("FPC_HAS_FEATURE"));      // no feature named
    symbols.HideFeatures(false);
    EXPECT_TRUE(symbols.IsDefined("FPC_HAS_FEATURE_HEAP"));
}

TEST(FileSymbolsTest, KnowsWhichValuesAreMacros)
{
    TDefines build;
    TFileSymbols symbols(build);
    symbols.Define("M", "OTHER", true);
    // Same text as M but without the macro flag: the flag decides, not the value.
    symbols.Define("V", "OTHER");
    EXPECT_TRUE(symbols.IsMacro("m"));
    EXPECT_FALSE(symbols.IsMacro("V"));
    symbols.Define("M", "1");
    EXPECT_FALSE(symbols.IsMacro("M")); // defined again without :=
}
