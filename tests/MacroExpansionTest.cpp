// The bounds on what the reading of a project file may expand, met by every reader.
#include "projects/MacroExpansion.h"

#include "projects/LazarusConditionals.h"
#include "projects/ProjectSettings.h"
#include "ProjectFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(MacroExpansion, EveryReaderIsBounded)
{
    // Small files whose values refer to themselves twice: each step doubles the value, so
    // without a bound a few hundred bytes ask for gigabytes (a 588-byte .dproj ran 31 s and
    // ended in bad_alloc). Each is refused quickly as an invalid project file.
    auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string valueCap = "a value expands to more than 1 MB";
    const std::string workCap = "values expand to more than 16 MB in all";
    // A 512 KB value made by 19 doublings, then used again and again.
    const std::string halfMeg = "<A>x</A>" + repeat("<A>$(A)$(A)</A>", 19);
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string reason;
    } cases[] = {
        {"property doubling", "p.dproj",
         "<Project><PropertyGroup><MainSource>a.dpr</MainSource><A>x</A>" + repeat("<A>$(A)$(A)</A>", 40) +
             "</PropertyGroup></Project>",
         valueCap},
        {"a large value used in many properties", "p.dproj",
         "<Project><PropertyGroup><MainSource>a.dpr</MainSource>" + halfMeg + repeat("<B>$(A)</B>", 40) + "</PropertyGroup></Project>",
         workCap},
        {"a large value used in many conditions", "p.dproj",
         "<Project><PropertyGroup><MainSource>a.dpr</MainSource>" + halfMeg +
             repeat("<C Condition=\"'$(A)'=='x'\">1</C>", 40) + "</PropertyGroup></Project>",
         workCap},
        {"script doubling", "app.lpi",
         Lpi("", "<Conditionals Value=\"s := 'x';" + repeat(" s := s + s;", 40) + "\"/>"), valueCap},
        {"script appending to itself", "app.lpi",
         Lpi("", "<Conditionals Value=\"s := 'x';" + repeat(" s += s;", 40) + "\"/>"), valueCap},
        {"script reading a large value again and again", "app.lpi",
         Lpi("", "<Conditionals Value=\"s := 'x';" + repeat(" s += s;", 19) + repeat(" t := s;", 40) + "\"/>"), workCap},
        {"a large macro used many times", "app.lpi",
         Lpi("<SharedMatrixOptions Count=\"1\"><Item1 Modes=\"Default\" Type=\"IDEMacro\" MacroName=\"M\" Value=\"" +
                 std::string(4096, 'm') + "\"/></SharedMatrixOptions>",
             "<Other><CustomOptions Value=\"" + repeat("$(M)", 300) + "\"/></Other>"),
         valueCap},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write(c.file, c.text);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorOf([&] { ReadProjectFile(file, NoLazarus(dir)); }), "Invalid project file " + file + ": " + c.reason);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }

    // A script read on its own throws the bound's error, and one just under the bounds runs.
    const std::string doubling = "s := 'x';" + repeat(" s := s + s;", 40);
    EXPECT_THROW(RunLazarusConditionals(doubling, {}), TProjectBoundError);
    EXPECT_EQ(RunLazarusConditionals("s := 'x';" + repeat(" s += s;", 20), {})["S"].size(), 1u << 20);

    // A required package that goes past a bound is left out with the reason; the project stays.
    dir.Write("checkout/app/big/big.lpk", "<CONFIG><Package><Name Value=\"big\"/><CompilerOptions><Conditionals Value=\"" +
                                              doubling + "\"/></CompilerOptions></Package></CONFIG>");
    const std::string project = dir.Write(
        "checkout/app/app.lpi", Lpi("", "<Other><CustomOptions Value=\"-dAPP\"/></Other>",
                                    "<RequiredPackages Count=\"1\"><Item1><PackageName Value=\"big\"/></Item1></RequiredPackages>"));
    TProjectSettings s = ReadProjectFile(project, NoLazarus(dir));
    EXPECT_EQ(s.Defines, TList{"APP"});
    EXPECT_EQ(s.Status, TList{"Invalid project file " + (dir / "checkout/app/big/big.lpk") + ": " + valueCap});
}
