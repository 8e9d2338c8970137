/*
 * Checks which symbols a compiler target starts with, and which target is picked when only a
 * project file's name is known. A target's name goes into TargetDefines, which fills a TDefines
 * and answers whether it knows the name; the tests then query that set with IsDefined and ValueOf.
 * DefaultTarget gives such a name from a file name.
 */
#include "pascal/Targets.h"

#include <gtest/gtest.h>

TEST(TargetsTest, EachTargetPredefinesItsCompilersSymbols)
{
    struct Case { const char* target; std::vector<const char*> defined, undefined; } cases[] = {
        {"fpc-linux-x86_64", {"FPC", "LINUX", "UNIX", "CPUX86_64", "CPU64", "VER3_2_2", "FPC_HAS_TYPE_EXTENDED",
                              "FPC_HAS_FEATURE_CLASSES", "FPC_HAS_FEATURE_UNICODESTRINGS"},
         {"MSWINDOWS", "WINDOWS", "FPC_OBJFPC", "FPC_DELPHI", "DCC"}},
        {"fpc-win64", {"FPC", "WIN64", "MSWINDOWS", "WINDOWS", "CPUX86_64", "CPU64"}, {"UNIX", "LINUX", "WIN32", "FPC_HAS_TYPE_EXTENDED"}},
        {"delphi-win32", {"MSWINDOWS", "WIN32", "CPUX86", "CPU32BITS", "CONDITIONALEXPRESSIONS", "UNICODE", "DCC", "VER360",
                          "ASSEMBLER", "NATIVECODE"},
         {"FPC", "WIN64", "CPUX64"}},
        {"delphi-win64", {"MSWINDOWS", "WIN64", "CPUX64", "CPU64BITS", "DCC", "VER360"}, {"FPC", "WIN32", "CPUX86"}},
        {"none", {}, {"FPC", "DCC", "MSWINDOWS", "UNIX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // A new set for each target, so symbols left from one cannot satisfy or spoil the checks
        // of the next.
        TDefines d;
        EXPECT_TRUE(TargetDefines(c.target, d));
        for (const char* s : c.defined)
            EXPECT_TRUE(d.IsDefined(s)) << s;
        for (const char* s : c.undefined)
            EXPECT_FALSE(d.IsDefined(s)) << s;
    }
    // "none" is a known name that defines nothing, unlike the unknown name at the end, which is
    // refused.
    TDefines none;
    TargetDefines("none", none);
    EXPECT_TRUE(none.All().empty());
    EXPECT_EQ(TargetNames().size(), 5u);
    for (const auto& name : TargetNames()) {
        TDefines d;
        EXPECT_TRUE(TargetDefines(name, d)) << name;
    }
    TDefines unknown;
    EXPECT_FALSE(TargetDefines("gcc", unknown));
}

TEST(TargetsTest, VersionsCarryValues)
{
    TDefines fpc, delphi;
    TargetDefines("fpc-linux-x86_64", fpc);
    TargetDefines("delphi-win64", delphi);
    // 30202 is 3 * 10000 + 2 * 100 + 2, which must agree with the three parts below. The
    // lower-case name shows that lookups ignore letter case.
    EXPECT_EQ(*fpc.ValueOf("FPC_FULLVERSION"), "30202");
    EXPECT_EQ(*fpc.ValueOf("fpc_version"), "3");
    EXPECT_EQ(*fpc.ValueOf("FPC_RELEASE"), "2");
    EXPECT_EQ(*fpc.ValueOf("FPC_PATCH"), "2");
    EXPECT_EQ(*delphi.ValueOf("CompilerVersion"), "36");
    EXPECT_EQ(*delphi.ValueOf("RTLVERSION"), "36");
    // A symbol defined without a value still yields one, the empty text.
    EXPECT_EQ(*delphi.ValueOf("WIN64"), "");
}

TEST(TargetsTest, DefaultTargetFollowsTheProjectFile)
{
    EXPECT_EQ(DefaultTarget("Demo.dpr"), "delphi-win32");
    EXPECT_EQ(DefaultTarget("/x/Pkg.DPK"), "delphi-win32");
    EXPECT_EQ(DefaultTarget("tool.lpr"), "fpc-linux-x86_64");
    EXPECT_EQ(DefaultTarget("pp.pas"), "fpc-linux-x86_64");
    // Without a dot this is a bare name, not an extension, so the fallback applies.
    EXPECT_EQ(DefaultTarget("dpr"), "fpc-linux-x86_64");
}
