// Delphi project files read into settings: configurations, platforms and imported option sets.
#include "projects/DelphiProject.h"

#include "projects/ProjectSettings.h"
#include "ProjectFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(DelphiProject, DelphiConfigurationsPlatformsAndUnknownMacros)
{
    struct Case {
        const char* config;
        const char* platform;
        TList units, defines, scopes, status;
        const char* target;
    };
    const Case cases[] = {
        // Debug/Win32: the condition of one property ('$(Platform)'=='Win32') adds a folder
        // naming $(BDSCOMMONDIR); the project's own default platform (Win64) does not apply.
        {"Debug", "Win32", {"D/delphi/debuglib", "D/delphi/lib"}, {"DEBUG", "BASE"}, {"Data.Win", "Vcl", "System", "Winapi"},
         {"Unknown macro $(BDSCOMMONDIR): folder $(BDSCOMMONDIR)\\dcp left out",
          "Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"},
         "delphi-win32"},
        // Cfg_2_Win64 adds its define before those of Cfg_2 and Base (self-references append).
        {"Debug", "Win64", {"D/delphi/debuglib", "D/delphi/lib"}, {"WIN64ONLY", "DEBUG", "BASE"}, {"Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win64"},
        {"Release", "Win32", {"D/delphi/lib"}, {"RELEASE", "BASE"}, {"Data.Win", "Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win32"},
        // None chosen: the file's own default configuration and platform (Release, Win64).
        {"", "", {"D/delphi/lib"}, {"RELEASE", "BASE"}, {"Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win64"},
        // A configuration the file does not know: only the base settings.
        {"Profile", "Win32", {"D/delphi/lib"}, {"BASE"}, {"Data.Win", "Vcl", "System", "Winapi"},
         {"Unknown macro $(BDS): folder $(BDS)\\source\\vcl left out"}, "delphi-win32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + "/" + c.platform);
        TProjectOptions options;
        options.Config = c.config;
        options.Platform = c.platform;
        TProjectSettings s = ReadProjectFile(kData + "/delphi/demo.dproj", options);
        EXPECT_EQ(Rel({s.MainSource}), TList{"D/delphi/demo.dpr"});
        EXPECT_EQ(Rel(s.UnitFolders), c.units);
        EXPECT_EQ(Rel(s.IncludeFolders), c.units);
        EXPECT_EQ(s.Defines, c.defines);
        EXPECT_EQ(s.UnitScopes, c.scopes);
        EXPECT_EQ(s.Status, c.status);
        EXPECT_EQ(s.Target, c.target);
    }
}

TEST(DelphiProject, DelphiOptionSetImports)
{
    // The project imports option sets as Delphi writes them; an option set merges its values
    // with the project's ($(DCC_Define) is the value so far) like a PropertyGroup in its place.
    TTempDir dir;
    auto optset = [](const std::string& body) {
        return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\"><PropertyGroup>" + body +
               "</PropertyGroup></Project>";
    };
    dir.Write("sets/release.optset", optset("<DCC_Define>OPTSET;$(DCC_Define)</DCC_Define>"
                                            "<DCC_UnitSearchPath>optlib;$(DCC_UnitSearchPath)</DCC_UnitSearchPath>"));
    // Imports of its own, relative to itself; one of them imports it back.
    dir.Write("sets/outer.optset", "<Project><PropertyGroup><DCC_Define>OUTER;$(DCC_Define)</DCC_Define></PropertyGroup>"
                                   "<Import Project=\"inner/inner.optset\" Condition=\"Exists('inner\\inner.optset')\"/></Project>");
    dir.Write("sets/inner/inner.optset", "<Project><PropertyGroup><DCC_Define>INNER;$(DCC_Define)</DCC_Define></PropertyGroup>"
                                         "<Import Project=\"../outer.optset\"/></Project>");
    dir.Write("sets/self.optset", "<Project><PropertyGroup><DCC_Define>SELF;$(DCC_Define)</DCC_Define></PropertyGroup>"
                                  "<Import Project=\"$(MSBuildThisFileDirectory)self.optset\"/></Project>");
    dir.Write("sets/conditional.optset", optset("<DCC_Define Condition=\"'$(Config)'=='Release'\">RELONLY;$(DCC_Define)</DCC_Define>"));
    struct Case {
        const char* name;
        const char* imports; // after the base PropertyGroup
        TList defines;
        TList units;
    } cases[] = {
        {"an option set", "<Import Project=\"sets\\release.optset\"/>", {"OPTSET", "BASE"}, {"D/optlib", "D/baselib"}},
        {"as Delphi writes it, condition true",
         "<Import Project=\"sets\\release.optset\" Condition=\"'$(Config)'=='Release' And Exists('sets\\release.optset')\"/>",
         {"OPTSET", "BASE"}, {"D/optlib", "D/baselib"}},
        {"condition false", "<Import Project=\"sets\\release.optset\" Condition=\"'$(Config)'=='Debug'\"/>", {"BASE"}, {"D/baselib"}},
        {"in an import group", "<ImportGroup Condition=\"'$(Base)'!=''\"><Import Project=\"sets/release.optset\"/></ImportGroup>",
         {"OPTSET", "BASE"}, {"D/optlib", "D/baselib"}},
        {"a missing file is left out", "<Import Project=\"sets\\gone.optset\"/><Import Project=\"$(BDS)\\x.targets\"/>", {"BASE"}, {"D/baselib"}},
        {"imports of imports, each file once", "<Import Project=\"sets/outer.optset\"/>", {"INNER", "OUTER", "BASE"}, {"D/baselib"}},
        {"a file importing itself", "<Import Project=\"sets/self.optset\"/><Import Project=\"sets/self.optset\"/>", {"SELF", "BASE"}, {"D/baselib"}},
        {"conditions inside see the project's values", "<Import Project=\"sets/conditional.optset\"/>", {"RELONLY", "BASE"}, {"D/baselib"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("p.dproj", "<Project><PropertyGroup><Base>true</Base><MainSource>p.dpr</MainSource>"
                                                      "<DCC_Define>BASE</DCC_Define><DCC_UnitSearchPath>baselib</DCC_UnitSearchPath>"
                                                      "</PropertyGroup>" + std::string(c.imports) + "</Project>");
        TProjectOptions options;
        options.Config = "Release";
        TProjectSettings s = ReadProjectFile(file, options);
        EXPECT_EQ(s.Defines, c.defines);
        TList units;
        for (const auto& u : s.UnitFolders)
            units.push_back("D" + u.substr(dir.Path().string().size()));
        EXPECT_EQ(units, c.units);
    }

    // A chain of 40 option sets, each importing the next: refused, not followed forever.
    for (int i = 0; i < 40; ++i)
        dir.Write("chain/" + std::to_string(i) + ".optset",
                  "<Project><Import Project=\"" + std::to_string(i + 1) + ".optset\"/></Project>");
    const std::string chained = dir.Write("chain.dproj", "<Project><PropertyGroup><MainSource>p.dpr</MainSource></PropertyGroup>"
                                                         "<Import Project=\"chain/0.optset\"/></Project>");
    EXPECT_EQ(ErrorOf([&] { ReadProjectFile(chained, {}); }),
              "Invalid project file " + chained + ": imports nested more than 32 deep");
}
