/*
 * Checks how TCompilerSwitches keeps the one-letter switches, the syntax mode and the mode's
 * symbols. A test sets up TDefines, lays a TFileSymbols over it, and gives that to the switches
 * together with the compiler and the starting mode. Directives then go in through Apply, and the
 * outcome is read from the returned TSwitchChange, from the switches and from the symbols. Since
 * the switches define and undefine names in the TFileSymbols they were given, both objects are
 * checked after a change.
 */
#include "pascal/CompilerSwitches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <string>

namespace {

// The one-letter switches that are on, as letters.
std::string On(const TCompilerSwitches& s)
{
    // The letters come out in alphabetical order, so expected strings have to be sorted too.
    std::string on;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (s.Letter(c))
            on += c;
    return on;
}

// Upper-cases a directive's name as the reader does before handing it over.
TSwitchChange Apply(TCompilerSwitches& s, std::string_view body, bool global = true)
{
    // Collects the leading letters, digits and underscores: "rangechecks off" gives RANGECHECKS,
    // "R+,Q+" gives R and "Z4" gives Z4. The body itself is passed on unchanged, with its signs
    // and arguments.
    std::string word;
    for (char c : body) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s.Directive(word, body, global);
}

} // namespace

TEST(CompilerSwitchesTest, StartsAsEachCompilerAndModeStarts)
{
    // An empty defines field stands for Delphi, where the mode given is ignored. The symbols must
    // be written in the order of the name list further down.
    struct Case { const char* name; const char* defines; const char* mode; const char* on; bool nested; const char* symbols; };
    const Case cases[] = {
        {"Delphi: long strings, no modes", "", "objfpc", "HIX", false, ""},
        {"Free Pascal's own default", "FPC", "", "GIJXZ", true, ""},
        {"-Mobjfpc", "FPC", "objfpc", "GIJXZ", true, "FPC_OBJFPC"},
        {"-Mdelphi: H+, V+, Z-", "FPC", "delphi", "GHIJVX", false, "FPC_DELPHI"},
        {"-Mdelphiunicode", "FPC", "DelphiUnicode", "GHIJVX", false, "FPC_DELPHI FPC_UNICODESTRINGS UNICODE"},
        {"a mode named by the build's defines", "FPC FPC_TP", "", "GIJVX", false, "FPC_TP"},
        {"-M wins over the defines", "FPC FPC_TP", "macpas", "GIJX", false, "FPC_MACPAS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDefines defines;
        std::string d = c.defines;
        // Splits the names at blanks. For "FPC FPC_TP" the first blank is at 3 and the next name
        // starts at 4; no further blank is found, so the size, 10, ends it. An empty string
        // defines nothing.
        for (std::size_t at = 0; at < d.size();) {
            const std::size_t blank = std::min(d.find(' ', at), d.size());
            defines.Define(d.substr(at, blank - at));
            at = blank + 1;
        }
        TFileSymbols symbols(defines);
        // The constructor already defines the mode's symbols, so they can be checked without any
        // directive.
        const TCompilerSwitches s(symbols, defines.IsDefined("FPC"), c.mode);
        EXPECT_EQ(On(s), c.on);
        EXPECT_EQ(s.NestedComments(), c.nested);
        std::string defined;
        for (const char* name : {"FPC_OBJFPC", "FPC_DELPHI", "FPC_TP", "FPC_MACPAS", "FPC_UNICODESTRINGS", "UNICODE"})
            if (symbols.IsDefined(name))
                defined += std::string(defined.empty() ? "" : " ") + name;
        EXPECT_EQ(defined, c.symbols);
    }
}

TEST(CompilerSwitchesTest, TakesSwitchDirectives)
{
    TDefines defines;
    TFileSymbols symbols(defines);
    TCompilerSwitches s(symbols, false, {});
    EXPECT_EQ(Apply(s, "R+,Q+ , B+"), TSwitchChange::Taken);
    EXPECT_EQ(Apply(s, "rangechecks off"), TSwitchChange::Taken);
    EXPECT_EQ(Apply(s, "Z4"), TSwitchChange::Taken);
    // Starts from HIX; B, Q and Z were added, and R was switched on by its letter and off again by
    // its long name.
    EXPECT_EQ(On(s), "BHIQXZ");
    EXPECT_TRUE(s.IfOpt("Q+"));
    EXPECT_TRUE(s.IfOpt("r-"));
    EXPECT_FALSE(s.IfOpt("R+"));
    EXPECT_FALSE(s.IfOpt("R")); // no state asked
    EXPECT_EQ(Apply(s, "PACKENUM 1"), TSwitchChange::Taken);
    // Z4 had switched Z on; packing enumerations to one byte switches it off again.
    EXPECT_FALSE(s.Letter('Z'));
    EXPECT_EQ(Apply(s, "MACRO ON"), TSwitchChange::Taken);
    EXPECT_TRUE(s.Macros());
    // Delphi has no modes: the reader is left to ignore them.
    EXPECT_EQ(Apply(s, "MODE OBJFPC"), TSwitchChange::None);
    EXPECT_EQ(Apply(s, "DEFINE X"), TSwitchChange::None);
    EXPECT_EQ(Apply(s, "I+"), TSwitchChange::Taken);
    // The same letter is a switch when a sign follows and an include directive otherwise, which is
    // left to the reader.
    EXPECT_EQ(Apply(s, "I file.inc"), TSwitchChange::None);
}

TEST(CompilerSwitchesTest, TakesOneModeAmongTheGlobalDirectives)
{
    TDefines defines;
    defines.Define("FPC");
    TFileSymbols symbols(defines);
    TCompilerSwitches s(symbols, true, "objfpc");
    // Taken means only that the directive was recognised; the mode is unchanged.
    EXPECT_EQ(Apply(s, "MODE DELPHI", false), TSwitchChange::Taken); // not global: ignored
    EXPECT_EQ(s.Mode(), TSyntaxMode::ObjFpc);
    EXPECT_EQ(Apply(s, "MODE MACPAS"), TSwitchChange::MacPas);
    EXPECT_TRUE(s.MacPas());
    // Changing the mode also withdraws the symbol of the mode before it.
    EXPECT_FALSE(symbols.IsDefined("FPC_OBJFPC"));
    EXPECT_TRUE(symbols.IsDefined("FPC_MACPAS"));
    // A second {$MODE} is ignored, but MACPAS mode takes {$MODE MACPAS} again.
    EXPECT_EQ(Apply(s, "MODE TP"), TSwitchChange::Taken);
    EXPECT_EQ(s.Mode(), TSyntaxMode::MacPas);
    EXPECT_EQ(Apply(s, "MODE MACPAS"), TSwitchChange::Taken);
    EXPECT_TRUE(symbols.IsDefined("FPC_MACPAS"));
}

TEST(CompilerSwitchesTest, MacPasModeTakesNoModeOnceAUnitHasBegun)
{
    TDefines defines;
    defines.Define("FPC");
    for (bool unitBegun : {false, true}) {
        SCOPED_TRACE(unitBegun ? "after unit" : "before unit");
        TFileSymbols symbols(defines);
        TCompilerSwitches s(symbols, true, "macpas");
        if (unitBegun)
            s.UnitBegins();
        // The result MacPas reports that the mode was left as well as entered. The mode came from
        // the constructor, so this directive is the first one and still counts, unless a unit has
        // begun.
        EXPECT_EQ(Apply(s, "MODE TP"), unitBegun ? TSwitchChange::Taken : TSwitchChange::MacPas);
        EXPECT_EQ(s.Mode(), unitBegun ? TSyntaxMode::MacPas : TSyntaxMode::Tp);
    }
}

TEST(CompilerSwitchesTest, ModeSwitchesChangeStringsAndComments)
{
    TDefines defines;
    defines.Define("FPC");
    TFileSymbols symbols(defines);
    TCompilerSwitches s(symbols, true, "fpc");
    Apply(s, "MODESWITCH UNICODESTRINGS");
    EXPECT_TRUE(s.UnicodeStrings());
    // The mode switch turns on H and defines the Unicode symbols with it; the trailing minus below
    // undoes both.
    EXPECT_TRUE(s.Letter('H'));
    EXPECT_TRUE(symbols.IsDefined("UNICODE"));
    Apply(s, "MODESWITCH UNICODESTRINGS-");
    EXPECT_FALSE(s.Letter('H'));
    EXPECT_FALSE(symbols.IsDefined("FPC_UNICODESTRINGS"));
    Apply(s, "MODESWITCH NESTEDCOMMENTS OFF");
    EXPECT_FALSE(s.NestedComments());
    // Without a sign this would turn nested comments on, so the state staying off shows that the
    // directive was ignored.
    Apply(s, "MODESWITCH NESTEDCOMMENTS", false); // not global: ignored
    EXPECT_FALSE(s.NestedComments());
}
