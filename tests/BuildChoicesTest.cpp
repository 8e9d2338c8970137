// The choices a project file offers: build modes of an .lpi, configurations and platforms of a
// .dproj.
#include "projects/BuildChoices.h"

#include "core/Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using TList = std::vector<std::string>;

std::string Lpi(const std::string& buildModes)
{
    return "<?xml version=\"1.0\"?>\n<CONFIG>\n  <ProjectOptions>\n" + buildModes +
           "    <Units Count=\"1\"><Unit0><Filename Value=\"p.lpr\"/></Unit0></Units>\n"
           "  </ProjectOptions>\n</CONFIG>\n";
}

TEST(BuildChoicesTest, ListsTheChoicesOfEachKindOfProjectFile)
{
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        TList modes;
        const char* defaultMode;
        TList configs, platforms;
    };
    const Case cases[] = {
        // Modes in the file's order; the default is the one marked, wherever it stands.
        {"two modes", "p.lpi",
         Lpi("    <BuildModes Count=\"2\">\n      <Item1 Name=\"Debug\"/>\n"
             "      <Item2 Name=\"Release\" Default=\"True\"/>\n    </BuildModes>\n"),
         {"Debug", "Release"}, "Release", {}, {}},
        // The options shared among the modes stand among them but are no mode; a name given
        // twice in other letter case is one mode.
        {"shared options, repeated name", "p.lpi",
         Lpi("    <BuildModes>\n      <Item Name=\"Default\" Default=\"True\"/>\n"
             "      <SharedMatrixOptions Count=\"1\"><Item1 ID=\"1\" Value=\"-dX\"/></SharedMatrixOptions>\n"
             "      <Item Name=\"gtk2\"/>\n      <Item Name=\"GTK2\"/>\n    </BuildModes>\n"),
         {"Default", "gtk2"}, "Default", {}, {}},
        // An older project without build modes offers none.
        {"no modes", "p.LPI", Lpi(""), {}, "", {}, {}},
        // Configurations from the BuildConfiguration items without the abstract Base; the
        // platforms the project extensions enable, not those turned off.
        {"dproj with items", "p.dproj",
         "<Project>\n  <ItemGroup>\n    <BuildConfiguration Include=\"Base\"><Key>Base</Key></BuildConfiguration>\n"
         "    <BuildConfiguration Include=\"Release\"><Key>Cfg_1</Key></BuildConfiguration>\n"
         "    <BuildConfiguration Include=\"Debug\"><Key>Cfg_2</Key></BuildConfiguration>\n  </ItemGroup>\n"
         "  <PropertyGroup Condition=\"'$(Config)'=='Profile'\"/>\n"
         "  <ProjectExtensions><BorlandProject><Platforms>\n"
         "    <Platform value=\"Win32\">True</Platform>\n    <Platform value=\"Win64\">False</Platform>\n"
         "    <Platform value=\"Linux64\">True</Platform>\n  </Platforms></BorlandProject></ProjectExtensions>\n"
         "</Project>\n",
         {}, "", {"Release", "Debug"}, {"Win32", "Linux64"}},
        // Without them, the values its conditions test, in the file's order, nested groups
        // included; "not set" ('') and Base are no choice.
        {"dproj with conditions only", "p.dproj",
         "<Project>\n  <PropertyGroup><Config Condition=\"'$(Config)'==''\">Release</Config></PropertyGroup>\n"
         "  <PropertyGroup Condition=\"'$(Config)'=='Base' or '$(Base)'!=''\"/>\n"
         "  <PropertyGroup Condition=\"('$(Platform)'=='Win64' and '$(Base)'=='true')\"/>\n"
         "  <PropertyGroup Condition=\"'$(Config)'=='Release' or '$(Cfg_1)'!=''\"/>\n"
         "  <PropertyGroup><DCC_X Condition=\"'$(config)' == 'Debug'\">1</DCC_X></PropertyGroup>\n"
         "  <PropertyGroup Condition=\"'$(Platform)'=='Win32' and '$(Config)'=='release'\"/>\n"
         "</Project>\n",
         {}, "", {"Release", "Debug"}, {"Win64", "Win32"}},
        // Other files offer nothing, and are not read: this one does not exist.
        {"a program", "none.dpr", "", {}, "", {}, {}},
        {"a package", "p.lpk", "<CONFIG/>", {}, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string file = c.text.empty() ? dir / c.file : dir.Write(c.file, c.text);
        const TBuildChoices choices = ReadBuildChoices(file);
        EXPECT_EQ(choices.BuildModes, c.modes);
        EXPECT_EQ(choices.DefaultBuildMode, c.defaultMode);
        EXPECT_EQ(choices.Configs, c.configs);
        EXPECT_EQ(choices.Platforms, c.platforms);
    }
}

TEST(BuildChoicesTest, AProjectFileThatCannotBeReadRaisesItsError)
{
    TTempDir dir;
    const std::string broken = dir.Write("p.dproj", "<Project><PropertyGroup></Project>");
    try {
        ReadBuildChoices(broken);
        FAIL() << "no error";
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid project file " + broken + ": ", 0), 0u) << e.what();
    }
    EXPECT_THROW(ReadBuildChoices(dir / "missing.lpi"), TQmError);
}

} // namespace
