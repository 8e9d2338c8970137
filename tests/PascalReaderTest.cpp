/*
 * Hands short Pascal texts to ReadPascalUses and compares what it reports with what is expected. A
 * recorder turns each callback into a line of one text log, so a single string comparison checks
 * the events, their details and their order together. The conditions in a text are decided by a
 * set of defines, built from plain settings or from a named target, and by an optional start mode.
 * Include files come from a map in memory, so no test touches the disk. The last tests cover
 * hostile sizes and broken input, and the define set on its own.
 */
#include "pascal/PascalReader.h"
#include "pascal/Targets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

/// Records what the reader tells, one event a line; include files come from a map of name to
/// bytes.
class TRecorder : public IPascalEvents {
public:
    // Events are appended in the order they arrive, and the tests compare the whole string, so a
    // right event at the wrong moment fails too.
    std::string log;
    // Keys are matched with exact letter case, and a key may hold a folder, as in "sub/Name.txt".
    std::map<std::string, std::string> includes;
    // Counts calls to LoadInclude, those that find nothing included. The tests of files that
    // include themselves read it to see that the reader stops.
    std::size_t loads = 0;

    void Unit(std::string_view name, std::string_view inPath) override
    {
        log += "unit " + std::string(name);
        // An empty path leaves out the " in " part, which is how a plain name and a name cut short
        // after "in" come to log the same line.
        if (!inPath.empty())
            log += " in " + std::string(inPath);
        log += '\n';
    }
    void Implementation() override { log += "implementation\n"; }
    void Form() override { log += "form\n"; }
    // As the finder: the name as written, then with .inc, .pp and .pas added to a bare name.
    bool LoadInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override
    {
        // Counted before the lookup, so that a failed request is counted as well.
        ++loads;
        auto it = includes.find(std::string(name));
        // The search for a dot starts behind the last slash of either kind, so dots in a folder do
        // not pass for an extension. For "..\inc\x" it looks at "x" alone, finds no dot and tries
        // the extensions. The first hit stays, so .inc wins over .pp, and .pp over .pas.
        const std::size_t slash = name.find_last_of("/\\");
        if (name.find('.', slash == std::string_view::npos ? 0 : slash + 1) == std::string_view::npos)
            for (const char* extension : {".inc", ".pp", ".pas"})
                if (it == includes.end())
                    it = includes.find(std::string(name) + extension);
        if (it == includes.end())
            return false;
        // Only the first three loads are logged, which keeps the log short when a file includes
        // itself dozens or thousands of times. A test that expects a fourth include line would not
        // get it.
        if (loads <= 3)
            log += "include " + std::string(name) + " from " + includer + '\n';
        // The path is made from the key that was found, not from the name asked for: "inner" gives
        // "inc/inner.inc". The reader hands this path back as the includer of nested includes, and
        // one case below checks that.
        path = "inc/" + it->first;
        bytes = it->second;
        return true;
    }
    void UnitPath(std::string_view folder) override { log += "unitpath " + std::string(folder) + '\n'; }
    void IncludePath(std::string_view folder) override { log += "includepath " + std::string(folder) + '\n'; }
    void MacPasMode(bool on) override { log += on ? "macpas on\n" : "macpas off\n"; }
    void Status(const std::string& message) override { log += "status " + message + '\n'; }
};

// The recorder is taken by value, so a caller can fill its includes once and pass it to many
// calls. Each call then starts from the caller's log and load count, which stay as they were.
// Whoever needs the load count afterwards must call ReadPascalUses directly.
std::string Read(std::string_view text, const TDefines& defines = {}, TRecorder recorder = {}, std::string_view mode = {})
{
    // The fixed name "F.pas" is what appears as the includer in the logs, and it is what makes {$I
    // *.inc} ask for F.inc.
    ReadPascalUses(text, "F.pas", defines, recorder, mode);
    return recorder.log;
}

// Each setting goes through AddSetting, so "NAME" and "NAME=VALUE" both work here.
TDefines Defines(std::initializer_list<const char*> settings)
{
    TDefines d;
    for (const char* s : settings)
        d.AddSetting(s);
    return d;
}

// The text is a C string and ends at its first NUL byte, so texts with a NUL inside cannot be
// written as a Case and are passed with their length instead.
struct Case { const char* name; const char* text; const char* expected; };

void RunCases(const std::vector<Case>& cases, const TDefines& defines = {})
{
    // The checks are EXPECT and not ASSERT, so one failing case does not hide the rest, and the
    // trace puts the case's name into the failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text, defines), c.expected);
    }
}

} // namespace

TEST(PascalReaderTest, ReadsUsesClausesInAnyLayout)
{
    // The texts are fragments on purpose, as a clause counts wherever it stands. A broken clause
    // keeps the names read so far: "uses A. ; B" gives A, and B lies behind the semicolon and so
    // outside the clause. In "uses 12, A;" the number ends the clause before a name was read, so A
    // is not reported either.
    RunCases({
        {"one line", "unit A; interface uses B, C; implementation uses D; end.",
         "unit B\nunit C\nimplementation\nunit D\n"},
        {"indented, one name per line, any letter case",
         "unit A;\r\ninterface\r\n  USES\r\n    Classes,\r\n    SysUtils\r\n    ;\r\n", "unit Classes\nunit SysUtils\n"},
        {"several clauses on one line", "uses A; var x: Integer; uses B;", "unit A\nunit B\n"},
        {"dotted names, blanks and comments around the dots",
         "uses System.SysUtils, Vcl . {x} Forms, Winapi.Windows;", "unit System.SysUtils\nunit Vcl.Forms\nunit Winapi.Windows\n"},
        {"escaped names", "uses &Type, System.&Unit;", "unit Type\nunit System.Unit\n"},
        {"in paths, every one of the clause",
         "program P; uses\n  Main in 'src\\Main.pas' {FrmMain},\n  Data in 'Data.pas', Util;",
         "unit Main in src\\Main.pas\nunit Data in Data.pas\nunit Util\n"},
        {"a doubled quote in a path", "uses A in 'it''s\\A.pas';", "unit A in it's\\A.pas\n"},
        {"comments of every kind between names",
         "uses {a} A, (* b *) B // c\n , C;", "unit A\nunit B\nunit C\n"},
        {"uses inside comments and strings is no clause", "{ uses A; } (* uses B; *) // uses C;\n s := 'uses D;';", ""},
        {"the name uses escaped is no clause", "&uses A;", ""},
        {"a clause left open at the end", "uses A, B", "unit A\nunit B\n"},
        {"a clause cut short by a keyword", "uses A begin implementation", "unit A\nimplementation\n"},
        {"a clause cut short after in", "uses A in ; B", "unit A\n"},
        {"a clause cut short after a dot", "uses A. ; B", "unit A\n"},
        {"an empty clause", "uses ; x", ""},
        {"a clause ends at a token that fits nowhere", "uses 12, A;", ""},
    });
}

TEST(PascalReaderTest, ReportsImplementationOnceAndForms)
{
    // A second "implementation" gives no event, but the clause behind it is still read, hence unit
    // B in the first case. A form is reported only when TForm stands alone in the parentheses:
    // TFormBase is another name, and "(TForm, IX)" lists an interface too.
    RunCases({
        {"implementation once", "implementation uses A; implementation uses B;", "implementation\nunit A\nunit B\n"},
        {"implementation in any case, also in a program", "program P; IMPLEMENTATION", "implementation\n"},
        {"interface types do not switch back", "implementation type I = interface end; uses A;", "implementation\nunit A\n"},
        {"form", "type TF = class(TForm) end;", "form\n"},
        {"form with blanks, case and comments", "TF = CLASS { x } (\n tform (* y *) )", "form\n"},
        {"not a form", "TF = class(TFormBase); TG = class(TObject); TH = class TForm; TI = class(TForm, IX)", ""},
        {"form in a comment", "{ class(TForm) }", ""},
    });
}

TEST(PascalReaderTest, ContainsOnlyInPackages)
{
    // "contains" opens a clause only if the first token of the text is "package"; a byte order
    // mark before it does not count as a token. Names after "requires" are not reported, so rtl
    // and vcl are missing from the first expected log.
    RunCases({
        {"package", "package P;\nrequires rtl, vcl;\ncontains\n  A in 'A.pas',\n  B;\nend.", "unit A in A.pas\nunit B\n"},
        {"package in any case", "PACKAGE P; Contains A;", "unit A\n"},
        {"contains elsewhere is a name", "unit U; var contains: Integer; contains A;", ""},
        {"package not the first token", "unit U; package P; contains A;", ""},
        {"package after a UTF-8 byte order mark", "\xEF\xBB\xBFpackage P; contains A;", "unit A\n"},
    });
}

TEST(PascalReaderTest, ConditionalCompilationChoosesTheNames)
{
    // UNIX is set and WINDOWS is not, so either branch of a condition can be chosen.
    // FPC_FULLVERSION carries a value because one case compares it as a number. NO is left
    // undefined throughout and serves as the condition that is false.
    const TDefines defines = Defines({"FPC", "UNIX", "FPC_FULLVERSION=30202"});
    // In the elseif case WINDOWS is not defined, 30202 >= 30000 holds, and B is taken;
    // defined(UNIX) is true as well, but a branch was already taken, so C and D are skipped. In
    // the nesting case the first ELSE belongs to the inner IFDEF. Both A and B stay skipped
    // although UNIX is defined, and the outer ELSE brings C.
    RunCases({
        {"ifdef inside a clause",
         "uses\n  {$IFDEF UNIX}cthreads,{$ENDIF}\n  {$IFDEF WINDOWS}Windows,{$ENDIF}\n  Classes;", "unit cthreads\nunit Classes\n"},
        {"ifndef and else", "uses {$ifndef UNIX} A {$else} B {$endif};", "unit B\n"},
        {"paren-star directives", "uses (*$IFDEF WINDOWS*) A (*$ELSE*) B (*$ENDIF*);", "unit B\n"},
        {"if with elseif: the first true branch only",
         "uses {$IF defined(WINDOWS)} A {$ELSEIF FPC_FULLVERSION >= 30000} B {$ELSEIF defined(UNIX)} C {$ELSE} D {$IFEND};",
         "unit B\n"},
        {"else after a taken branch", "uses {$IFDEF UNIX} A {$ELSE} B {$ENDIF};", "unit A\n"},
        {"nesting inside a skipped branch",
         "uses {$IFDEF NO} {$IFDEF UNIX} A, {$ELSE} B, {$ENDIF} {$ELSE} C, {$ENDIF} D;", "unit C\nunit D\n"},
        {"define and undef in the file",
         "{$DEFINE USEX}{$UNDEF UNIX} uses {$IFDEF USEX} X, {$ENDIF} {$IFDEF UNIX} U, {$ENDIF} Z;", "unit X\nunit Z\n"},
        {"a define in a skipped branch does nothing", "{$IFDEF NO}{$DEFINE X}{$ENDIF} uses {$IFDEF X} X, {$ENDIF} Z;", "unit Z\n"},
        {"a macro value", "{$MACRO ON}{$DEFINE LEVEL := 3} uses {$IF LEVEL >= 2} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        // fpc: "Macro support has been turned off", then LEVEL "does not have any value".
        {"no macro value while macros are off", "{$DEFINE LEVEL := 3} uses {$IF LEVEL >= 2} A, {$ENDIF} {$IFDEF LEVEL} D, {$ENDIF} Z;",
         "unit D\nunit Z\n"},
        // fpc: the value is "3 ", a string it will not compare with a number.
        {"blanks after a macro value", "{$MACRO ON}{$DEFINE LEVEL := 3 } uses {$IF LEVEL >= 2} A, {$ENDIF} Z;", "unit Z\n"},
        {"macros off again", "{$MACRO ON}{$MACRO OFF}{$DEFINE LEVEL := 3} uses {$IF LEVEL >= 2} A, {$ENDIF} Z;", "unit Z\n"},
        // fpc: {$DEFINE CHAIN:=LINK}{$DEFINE LINK:=7} made {$IF CHAIN = 7} true.
        {"a macro naming a macro", "{$MACRO+}{$DEFINE CHAIN:=LINK}{$DEFINE LINK:=7} uses {$IF CHAIN = 7} A, {$ENDIF} Z;",
         "unit A\nunit Z\n"},
        {"text after the symbol is ignored", "uses {$IFDEF UNIX some comment} A {$ENDIF UNIX};", "unit A\n"},
        {"implementation in a skipped branch", "{$IFDEF NO} implementation {$ENDIF} uses A;", "unit A\n"},
        {"form in a skipped branch", "{$IFDEF NO} TF = class(TForm) {$ENDIF}", ""},
        {"directives in comments are comments", "{ {$IFDEF NO} } uses A; // {$ENDIF}\n uses B;", "unit A\nunit B\n"},
        {"directive names in any case", "{$ifDef no}uses A;{$EndIf}uses B;", "unit B\n"},
        {"an unbalanced endif is ignored", "{$ENDIF}{$ELSE}{$ELSEIF 1}uses A;{$ENDIF}", "unit A\n"},
        {"an if left open ends at the end", "uses A; {$IFDEF NO} uses B;", "unit A\n"},
        {"ifopt follows the switches", "{$IFOPT R+} uses A; {$ENDIF} {$R+,Q-} {$IFOPT R+} uses B; {$ENDIF} {$IFOPT Q+} uses C; {$ENDIF}",
         "unit B\n"},
        {"long switch names", "{$RANGECHECKS ON}{$LONGSTRINGS OFF}{$IOCHECKS-} {$IFOPT R+} uses R; {$ENDIF} {$IFOPT H-} uses H; {$ENDIF} "
                              "{$IFOPT I-} uses I; {$ENDIF} {$IFOPT X+} uses X; {$ENDIF}",
         "unit R\nunit H\nunit I\nunit X\n"},
        {"ifopt with nothing to test", "{$IFOPT} uses A; {$ELSE} uses B; {$ENDIF}", "unit B\n"},
        {"a skipped string may hold a directive marker", "{$IFDEF NO} s := '{$ENDIF}'; {$ENDIF} uses A;", "unit A\n"},
        {"a skipped line comment hides an endif", "{$IFDEF NO} // {$ENDIF}\n uses B; {$ENDIF} uses A;", "unit A\n"},
    }, defines);
}

TEST(PascalReaderTest, ModeSetsTheFreePascalModeSymbols)
{
    // FPC alone is enough to make the reader heed {$mode}; the second group of cases runs without
    // it.
    const TDefines fpc = Defines({"FPC"});
    RunCases({
        {"objfpc", "{$mode objfpc} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"delphi", "{$MODE Delphi} uses {$IFDEF FPC_DELPHI} A, {$ENDIF} {$IFOPT H+} H, {$ENDIF} Z;", "unit A\nunit H\nunit Z\n"},
        {"delphiunicode", "{$mode delphiunicode} uses {$IF defined(FPC_DELPHI) and defined(UNICODE)} A, {$ENDIF} Z;",
         "unit A\nunit Z\n"},
        // fpc: Mode switch "OBJFPC" not allowed here; FPC_DELPHI stayed.
        {"a second mode is refused", "{$mode delphi}{$mode objfpc} uses {$IFDEF FPC_DELPHI} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        // fpc: "Misplaced global compiler switch, ignored" after `uses`; taken after the heading.
        {"a mode after the uses keyword is ignored", "program P; uses {$mode delphi} {$IFDEF FPC_DELPHI} A, {$ENDIF} Z;", "unit Z\n"},
        {"a mode after the heading", "program P; {$mode delphi} uses {$IFDEF FPC_DELPHI} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"unknown modes change nothing", "{$mode objfpc}{$mode nonsense} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"comments nest in the default mode", "{ { } uses A; } uses B;", "unit B\n"},
        {"comments nest in objfpc mode", "{$mode objfpc} (* (* *) uses A; *) uses B;", "unit B\n"},
        {"comments do not nest in delphi mode", "{$mode delphi} { { } uses A;", "unit A\n"},
    }, fpc);
    // With DCC in place of FPC the mode line sets no symbol. "{ { } uses A;" closes at its first
    // brace, so A is read; with nested comments the outer one would still be open and nothing
    // would be reported.
    RunCases({
        {"Delphi knows no mode", "{$mode objfpc} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "unit Z\n"},
        {"Delphi comments do not nest", "{ { } uses A;", "unit A\n"},
    }, Defines({"DCC"}));
}

namespace {

// Unlike Defines, this takes the whole set that belongs to a named compiler and platform, as a
// real run would start with.
TDefines Target(const char* name)
{
    TDefines d;
    TargetDefines(name, d);
    return d;
}

// The letters whose switch is on, from a log of units named after them.
std::string Letters(const std::string& log)
{
    std::string letters;
    // "unit " has five characters, so at + 5 is the first letter of the name. Lines such as
    // "macpas on" do not contain "unit " and are passed over, so the rows in MACPAS mode can be
    // compared like the others.
    for (std::size_t at = log.find("unit "); at != std::string::npos; at = log.find("unit ", at + 1))
        letters += log[at + 5];
    return letters;
}

} // namespace

TEST(PascalReaderTest, IfoptStartsFromEachModesDefaults)
{
    // fpc 3.2.2 -M<mode> on {$IFOPT L+}{$INFO L+}{$ENDIF} for every letter: A to Z all off but
    // these. V+ stays once a Delphi or TP mode set it; MACPAS mode has no {$IFOPT} at all
    // ("Illegal compiler directive"), so every branch is read there.
    struct Row { const char* mode; const char* prefix; const char* on; } rows[] = {
        {"", "", "GIJXZ"},                        // the compiler's default, FPC mode
        {"fpc", "", "GIJXZ"},
        {"objfpc", "", "GIJXZ"},
        {"delphi", "", "GHIJVX"},
        {"DelphiUnicode", "", "GHIJVX"},          // any letter case
        {"tp", "", "GIJVX"},
        {"iso", "", "GIJXZ"},
        {"extendedpascal", "", "GIJXZ"},
        {"macpas", "", "GHIJTVXZ"},
        {"", "{$MODE DELPHI}", "GHIJVX"},
        {"delphi", "{$MODE FPC}", "GIJVXZ"},
        {"tp", "{$MODE OBJFPC}", "GIJVXZ"},
        {"objfpc", "{$MODE TP}", "GIJVX"},
        {"macpas", "{$MODE DELPHI}", "GHIJVX"},
        {"", "{$Z1}", "GIJX"},                    // Z+ means enumerations of four bytes
        {"delphi", "{$MINENUMSIZE 4}", "GHIJVXZ"},
        {"objfpc", "{$PACKENUM 1}", "GIJX"},
        {"", "{$J-}{$WRITEABLECONST ON}{$G-}", "IJXZ"},
    };
    const TDefines fpc = Target("fpc-linux-x86_64");
    for (const auto& r : rows) {
        // Mode and prefix together name the row, since several rows share the same mode.
        SCOPED_TRACE(std::string(r.mode) + " " + r.prefix);
        // The prefix comes first so that its mode or switch is in force before the first {$IFOPT}.
        std::string text = r.prefix;
        // Each letter gets its own test and its own clause, so the units logged spell the switches
        // that are on. The letters are in alphabetical order, and the "on" strings must be too:
        // with {$Z1} in the default mode Z drops out of "GIJXZ" and "GIJX" is left. Only these
        // eight letters are asked for.
        for (char letter : std::string("GHIJTVXZ"))
            text += std::string("{$IFOPT ") + letter + "+} uses " + letter + "; {$ENDIF}";
        EXPECT_EQ(Letters(Read(text, fpc, {}, r.mode)), r.on);
    }
    // Delphi: long strings, I/O checks and extended syntax on.
    EXPECT_EQ(Letters(Read("{$IFOPT H+} uses H; {$ENDIF} {$IFOPT I+} uses I; {$ENDIF} {$IFOPT J+} uses J; {$ENDIF} "
                           "{$IFOPT X+} uses X; {$ENDIF}",
                           Target("delphi-win32"), {}, "objfpc")),
              "HIX");
}

TEST(PascalReaderTest, StartModeActsAsTheCompilersOption)
{
    // fpc -M<mode>: each mode's symbol; UNICODE and FPC_UNICODESTRINGS with DELPHIUNICODE;
    // comments nest in FPC and OBJFPC mode only ("Comment level 2 found").
    const char* text =
        "uses {$IFDEF FPC_OBJFPC} ObjFpc, {$ENDIF} {$IFDEF FPC_DELPHI} Delphi, {$ENDIF} {$IFDEF FPC_TP} Tp, {$ENDIF} "
        "{$IFDEF FPC_MACPAS} MacPas, {$ENDIF} {$IFDEF FPC_ISO} Iso, {$ENDIF} {$IFDEF FPC_EXTENDEDPASCAL} ExtPas, {$ENDIF} "
        "{$IFDEF FPC_UNICODESTRINGS} Unicode, {$ENDIF} Z; { { } uses Flat; }";
    // The tail "{ { } uses Flat; }" shows whether comments nest. If they do, the first closing
    // brace ends only the inner comment and Flat stays hidden; if not, it ends the whole comment
    // and Flat is read. The "gpc" row gives no Flat, so a mode that is not known leaves the
    // default nesting in place.
    struct Row { const char* target; const char* mode; const char* expected; } rows[] = {
        {"fpc-linux-x86_64", "", "unit Z\n"},
        {"fpc-linux-x86_64", "fpc", "unit Z\n"},
        {"fpc-linux-x86_64", "ObjFPC", "unit ObjFpc\nunit Z\n"},
        {"fpc-linux-x86_64", "delphi", "unit Delphi\nunit Z\nunit Flat\n"},
        {"fpc-linux-x86_64", "delphiunicode", "unit Delphi\nunit Unicode\nunit Z\nunit Flat\n"},
        {"fpc-linux-x86_64", "tp", "unit Tp\nunit Z\nunit Flat\n"},
        {"fpc-linux-x86_64", "MACPAS", "macpas on\nunit MacPas\nunit Z\nunit Flat\n"},
        {"fpc-linux-x86_64", "iso", "unit Iso\nunit Z\nunit Flat\n"},
        {"fpc-linux-x86_64", "extendedpascal", "unit ExtPas\nunit Z\nunit Flat\n"},
        {"fpc-linux-x86_64", "gpc", "unit Z\n"},  // fpc: Illegal compiler switch "GPC"
        {"delphi-win32", "objfpc", "unit Z\nunit Flat\n"},  // Delphi knows no modes
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.target) + " " + r.mode);
        // The mode goes in as the start mode and not as a directive in the text, so its symbols
        // already count in the very first clause.
        EXPECT_EQ(Read(text, Target(r.target), {}, r.mode), r.expected);
    }
}

TEST(PascalReaderTest, MacPasModeHasItsOwnDirectives)
{
    // A start mode of MACPAS is reported before anything from the text, so "macpas on" heads those
    // logs. In the SETC row both ways of assigning are tried: X := 3 > 2 is true and lets A in, Y
    // = 1 > 2 is false and keeps B out.
    struct Row { const char* mode; const char* text; const char* expected; } rows[] = {
        {"macpas", "{$IFC defined NO} uses A; {$ELSEC} uses B; {$ENDC}", "macpas on\nunit B\n"},
        // fpc -Mobjfpc: Illegal compiler directive "$IFC", "$ELSEC", "$ENDC": both branches read.
        {"objfpc", "{$IFC defined NO} uses A; {$ELSEC} uses B; {$ENDC}", "unit A\nunit B\n"},
        {"macpas", "{$IFC undefined NO} uses A; {$ELIFC true} uses B; {$ENDC}", "macpas on\nunit A\n"},
        // fpc -Mmacpas: {$SETC X := 3 > 2}{$IFC X} was true.
        {"macpas", "{$SETC X := 3 > 2}{$IFC X} uses A; {$ENDC} {$SETC Y = 1 > 2}{$IFC Y} uses B; {$ENDC}", "macpas on\nunit A\n"},
        {"macpas", "{$DEFINEC D}{$IFC defined D} uses A; {$ENDC}{$UNDEFC D}{$IFC defined D} uses B; {$ENDC}", "macpas on\nunit A\n"},
        // fpc -Mmacpas: Illegal compiler directive "$IFOPT"; the ENDIF closes nothing.
        {"macpas", "{$IFOPT R+} uses A; {$ENDIF} uses B;", "macpas on\nunit A\nunit B\n"},
        {"objfpc", "{$MODE MACPAS} uses {$IFDEF FPC_MACPAS} A, {$ENDIF} Z;", "macpas on\nunit A\nunit Z\n"},
        {"macpas", "{$MODE OBJFPC} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "macpas on\nmacpas off\nunit A\nunit Z\n"},
        // fpc -Mmacpas: Mode switch "OBJFPC" not allowed here, once the unit has begun; MACPAS is.
        {"macpas", "unit U; {$MODE OBJFPC} interface uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "macpas on\nunit Z\n"},
        {"macpas", "unit U; {$MODE MACPAS} interface uses {$IFDEF FPC_MACPAS} A, {$ENDIF} Z;", "macpas on\nunit A\nunit Z\n"},
    };
    const TDefines fpc = Target("fpc-linux-x86_64");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + ": " + r.text);
        // A full target is used here and not just FPC, so the mode symbols are checked on top of
        // the defines of a real platform.
        EXPECT_EQ(Read(r.text, fpc, {}, r.mode), r.expected);
    }
}

TEST(PascalReaderTest, SystemUnitSymbolsFromWhereTheCompilerLoadsIt)
{
    // fpc 3.2.2 with {$IFDEF FPC_HAS_FEATURE_CLASSES} at each place: not defined before
    // `program P;` nor after it, defined after `uses` (or `begin` when there is none); in a
    // unit, defined after `interface`. declared(TObject) and SizeOf(Pointer) follow the same
    // point.
    const char* const feature = "{$IFDEF FPC_HAS_FEATURE_CLASSES}{$DEFINE F}{$ENDIF}";
    // The snippet in "feature" records in F whether the symbol was known at the place where the
    // snippet stands. The clause must ask for F, because by the time "uses" is read the symbol
    // itself is known. The fifth row shows both: F was not set before the clause, so A is missing,
    // while the direct question inside the clause brings B. The text is a std::string since some
    // rows are joined from parts.
    struct Row { std::string text; const char* expected; } rows[] = {
        {std::string(feature) + " program P; uses {$IFDEF F} A, {$ENDIF} Z;", "unit Z\n"},
        {std::string("program P; ") + feature + " uses {$IFDEF F} A, {$ENDIF} Z;", "unit Z\n"},
        {"program P; uses {$IFDEF FPC_HAS_FEATURE_CLASSES} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"program P(input, output); uses {$IFDEF FPC_HAS_FEATURE_CLASSES} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {std::string(feature) + " uses {$IFDEF F} A, {$ENDIF} {$IFDEF FPC_HAS_FEATURE_CLASSES} B, {$ENDIF} Z;", "unit B\nunit Z\n"},
        {"program P; begin {$IFDEF FPC_HAS_FEATURE_CLASSES} uses A; {$ENDIF} end.", "unit A\n"},
        {std::string("unit U; ") + feature + " interface uses {$IFDEF F} A, {$ENDIF} Z;", "unit Z\n"},
        {std::string("unit U; interface ") + feature + " uses {$IFDEF F} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"{$DEFINE FPC_HAS_FEATURE_OWN} uses {$IFDEF FPC_HAS_FEATURE_OWN} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"{$IF declared(TObject)}{$DEFINE D}{$ENDIF} program P; {$IF declared(TObject)}{$DEFINE E}{$ENDIF} "
         "uses {$IFDEF D} D, {$ENDIF} {$IFDEF E} E, {$ENDIF} {$IF declared(TObject) and (SizeOf(Pointer) = 8)} P, {$ENDIF} Z;",
         "unit P\nunit Z\n"},
        {"program P; uses {$IF SizeOf(Integer) = 2} I, {$ENDIF} {$IF declared(TStrings)} S, {$ENDIF} Z;", "unit I\nunit Z\n"},
    };
    const TDefines fpc = Target("fpc-linux-x86_64");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // No start mode is given, so these rows run in the default mode, where Integer takes two
        // bytes and the row asking for SizeOf(Integer) = 2 reports I.
        EXPECT_EQ(Read(r.text, fpc), r.expected);
    }
    // Integer is a LongInt in OBJFPC mode; a Delphi target knows its System from the start.
    EXPECT_EQ(Read("program P; uses {$IF SizeOf(Integer) = 4} I, {$ENDIF} Z;", fpc, {}, "objfpc"), "unit I\nunit Z\n");
    // No heading and no "uses" come before the condition, yet all three parts must hold for A to
    // appear.
    EXPECT_EQ(Read("{$IF declared(CompilerVersion) and (SizeOf(Char) = 2) and (SizeOf(Pointer) = 4)} uses A; {$ENDIF}",
                   Target("delphi-win32")),
              "unit A\n");
    // The same question to the Free Pascal target, before its heading, is false, so only Z is
    // left.
    EXPECT_EQ(Read("{$IF declared(CompilerVersion)} uses A; {$ENDIF} program P; uses Z;", fpc), "unit Z\n");
}

// A mode switch changes one trait and leaves the rest of the mode alone. Seeing A from "{ { } uses
// A; }" means that comments are flat; seeing only B in the rows with a second clause means that
// they nest.
TEST(PascalReaderTest, ModeSwitchesChangeNestingAndStrings)
{
    // Measured with fpc 3.2.2.
    struct Row { const char* mode; const char* text; const char* expected; } rows[] = {
        // {$modeswitch nestedcomments-}: { { } closed at the first brace.
        {"", "{$MODESWITCH NESTEDCOMMENTS-} program P; { { } uses A; }", "unit A\n"},
        {"objfpc", "{$modeswitch nestedcomments off} program P; { { } uses A; }", "unit A\n"},
        // {$mode delphi}{$modeswitch nestedcomments}: "Comment level 2 found".
        {"", "{$MODE DELPHI}{$MODESWITCH NESTEDCOMMENTS} { { } uses A; } uses B;", "unit B\n"},
        {"delphi", "{$MODESWITCH NestedComments+} (* (* *) uses A; *) uses B;", "unit B\n"},
        {"", "{$MODESWITCH UNICODESTRINGS} uses {$IFDEF UNICODE} U, {$ENDIF} {$IFDEF FPC_UNICODESTRINGS} F, {$ENDIF} "
             "{$IFOPT H+} H, {$ENDIF} Z;",
         "unit U\nunit F\nunit H\nunit Z\n"},
        {"", "{$MODESWITCH UNICODESTRINGS}{$MODESWITCH UNICODESTRINGS-} uses {$IFDEF UNICODE} U, {$ENDIF} {$IFOPT H+} H, {$ENDIF} Z;",
         "unit Z\n"},
        // Without UNICODESTRINGS DELPHIUNICODE still has ANSISTRINGS: H+ and UNICODE stay.
        {"delphiunicode", "{$MODESWITCH UNICODESTRINGS-} uses {$IFDEF UNICODE} U, {$ENDIF} {$IFOPT H+} H, {$ENDIF} Z;",
         "unit U\nunit H\nunit Z\n"},
        {"delphi", "{$MODESWITCH ANSISTRINGS-} uses {$IFOPT H+} H, {$ENDIF} Z;", "unit Z\n"},
        {"", "{$MODESWITCH UNKNOWNSWITCH} uses Z;", "unit Z\n"},
        // "Misplaced global compiler switch, ignored" after the uses keyword.
        {"", "program P; uses {$MODESWITCH UNICODESTRINGS} {$IFDEF UNICODE} U, {$ENDIF} Z;", "unit Z\n"},
    };
    const TDefines fpc = Target("fpc-linux-x86_64");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + ": " + r.text);
        // An unknown switch must leave the log as if it were not there, which the row with
        // UNKNOWNSWITCH checks.
        EXPECT_EQ(Read(r.text, fpc, {}, r.mode), r.expected);
    }
    // Under a Delphi target the switch has no effect: the comment still closes at the first brace
    // and A is read.
    EXPECT_EQ(Read("{$MODESWITCH NESTEDCOMMENTS} { { } uses A; }", Target("delphi-win32")), "unit A\n");
}

TEST(PascalReaderTest, UnitAndIncludePathsAsWritten)
{
    // fpc -vut: {$UNITPATH lib;lib2} in src/m.pas searched ./src/lib and ./lib2 (the first
    // folder joined to the unit's own folder before the list is split, the others taken from
    // the current folder); colons split too on Unix; {$INCLUDEPATH} folders are taken from the
    // current folder. Accepted before `unit`, after `unit X;`, right after `interface`, and in
    // a program up to its first token after the heading; later "Misplaced global compiler
    // switch, ignored".
    struct Row { const char* target; const char* text; const char* expected; } rows[] = {
        {"fpc-linux-x86_64", "{$UNITPATH lib;lib2}", "unitpath lib\nunitpath lib2\n"},
        {"fpc-linux-x86_64", "{$UNITPATH lib:lib3}", "unitpath lib\nunitpath lib3\n"},
        {"fpc-win64", "{$UNITPATH c:\\lib;d:\\x y}", "unitpath c:\\lib\nunitpath d:\\x y\n"},
        {"fpc-linux-x86_64", "{$UNITPATH  'my lib' ; ;sub/*}", "unitpath my lib\nunitpath sub/*\n"},
        // The list is split before quotes are taken off: 'a and b' stay as they are.
        {"fpc-linux-x86_64", "{$UNITPATH 'a;b'}", "unitpath 'a\nunitpath b'\n"},
        {"fpc-linux-x86_64", "(*$INCLUDEPATH inc;../shared*)", "includepath inc\nincludepath ../shared\n"},
        {"fpc-linux-x86_64", "{$UNITPATH a} unit M; {$UNITPATH b} interface {$UNITPATH c} uses {$UNITPATH d} X;",
         "unitpath a\nunitpath b\nunitpath c\nunit X\n"},
        {"fpc-linux-x86_64", "{$UNITPATH a} program P; {$INCLUDEPATH b} uses {$UNITPATH c} X;", "unitpath a\nincludepath b\nunit X\n"},
        {"fpc-linux-x86_64", "{$IFDEF NO}{$UNITPATH a}{$ENDIF}", ""},
        {"delphi-win32", "{$UNITPATH a}{$INCLUDEPATH b}", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // The folders are compared as written, since joining them to a base folder is not done by
        // the reader's events.
        EXPECT_EQ(Read(r.text, Target(r.target)), r.expected);
    }
}

TEST(PascalReaderTest, NothingIsReadAfterTheFinalEnd)
{
    // fpc 3.2.2 reads the directives after `end.` up to the next token and stops there: an
    // {$INFO} and an {$I} right after `end.` ran ("Cannot open include file"), those after a
    // following `uses` did not.
    TRecorder r;
    // The include itself must be opened, but its first token already ends the reading, so the log
    // shows the include line and no unit T.
    r.includes["tail.inc"] = "uses T;";
    struct Row { const char* text; const char* expected; } rows[] = {
        {"unit U; interface implementation end. uses X;", "implementation\n"},
        {"program P; begin end. uses X; {$I missing}", ""},
        {"program P; begin end.\n{$I missing}\n uses X;", "status Can't load file : missing.inc\n"},
        {"program P; begin end. {$IFDEF NO} uses N; {$ENDIF} {$DEFINE X} {$IFDEF X}{$I missing}{$ENDIF} uses Y;",
         "status Can't load file : missing.inc\n"},
        {"program P; begin end. {$I tail}", "include tail from F.pas\n"},  // the include stops at its first token
        {"program P; begin end {x} . uses X;", ""},
        {"program P; begin s := 'end.'; { end. } // end.\n end; uses A; end.", "unit A\n"},
        {"type R = record x: Integer; end; uses A; begin if x then begin end else; end. uses B;", "unit A\n"},
        {"package P; contains A; end. contains B;", "unit A\n"},
        {"uses A {$IFDEF NO} end. {$ENDIF}, B;", "unit A\nunit B\n"},
        {"uses A; END. uses B;", "unit A\n"},
        {"uses A; &end. uses B;", "unit A\nunit B\n"},
        {"uses A; endx. uses B; xend. uses C;", "unit A\nunit B\nunit C\n"},
        // A file ending in `end.` is taken to end there: an earlier `end.` is not looked for.
        {"uses A; end. uses B; end.", "unit A\nunit B\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Each row gets a fresh copy of the recorder, so earlier rows do not use up the three
        // includes that are logged.
        EXPECT_EQ(Read(row.text, Target("fpc-linux-x86_64"), r), row.expected);
    }
    // Long enough for the scan's sixteen-byte blocks: every `end` not before a dot is passed.
    std::string body = "unit U; interface uses A; implementation\n";
    // Fifty rounds of 61 characters make about 3,000, with "end" followed by a semicolon, by
    // "else" or by a line break, but not by a dot. Both letter cases occur, as the scan must match
    // either.
    for (int i = 0; i < 50; ++i)
        body += "procedure P; begin if a then begin b; end else c; END\n; end;\n";
    // Blanks, line breaks and both kinds of comment may stand between "end" and its dot, and each
    // of them must still be seen as the final end.
    for (const char* last : {"end.", "END\n  .", "end (* x *) .", "end//x\n."}) {
        SCOPED_TRACE(last);
        // The missing include gives no status line because "uses" comes before it and has already
        // ended the reading.
        EXPECT_EQ(Read(body + last + " uses X; {$I missing} // tail", Target("fpc-linux-x86_64")), "unit A\nimplementation\n");
        // A letter right behind the dot, as in "end.x", does not keep the dot from ending the
        // text.
        EXPECT_EQ(Read(body + last + "x uses X;", Target("fpc-linux-x86_64")), "unit A\nimplementation\n");
    }
    // The counter-check: with no final end in the text, the clause behind the long body is still
    // read.
    EXPECT_EQ(Read(body + "uses B; // no end", Target("fpc-linux-x86_64")), "unit A\nimplementation\nunit B\n");
}

TEST(PascalReaderTest, DefinesStartFromTheBuildsForEachFile)
{
    TDefines defines = Defines({"A"});
    // A is removed and B added while the text is read, so the clause sees B and not A.
    EXPECT_EQ(Read("{$UNDEF A}{$DEFINE B} uses {$IFDEF A} A, {$ENDIF} {$IFDEF B} B, {$ENDIF} Z;", defines), "unit B\nunit Z\n");
    // The same set again, and now A is there and B is not: what one file defines must not leak
    // into the next, or results would depend on the order in which files are read.
    EXPECT_EQ(Read("uses {$IFDEF A} A, {$ENDIF} {$IFDEF B} B, {$ENDIF} Z;", defines), "unit A\nunit Z\n");
    // Asked for in lower case on purpose, because symbol names are compared without regard to
    // case.
    EXPECT_TRUE(defines.IsDefined("a"));
    EXPECT_FALSE(defines.IsDefined("B"));
}

TEST(PascalReaderTest, IncludesAreReadInPlace)
{
    // Filled once and copied for each case by Read, so a case may rely on these files but not on
    // what an earlier case did.
    TRecorder r;
    r.includes["defs.inc"] = "{$DEFINE USEB}";
    // These names have no "uses" of their own and count only because the including text has a
    // clause open. UNIX is not defined in this test, so U is dropped.
    r.includes["units.inc"] = "B, {$IFDEF UNIX} U, {$ENDIF}";
    // The IFDEF is left open on purpose. The skipping runs on behind the include, hides "uses A"
    // in the including text and ends at the ENDIF there, so only B is reported.
    r.includes["open.inc"] = "{$IFDEF NO} uses X;";
    r.includes["impl.inc"] = "implementation uses I; TF = class(TForm) end;";
    r.includes["sub/Name.txt"] = "uses N;";
    r.includes["my file.inc"] = "uses Q;";
    // Gives a second level of include, so that the includer named in the log is the path from
    // LoadInclude, "inc/inner.inc", and not F.pas.
    r.includes["inner.inc"] = "{$I defs}";
    r.includes["bom.inc"] = "\xEF\xBB\xBFuses B;";
    // Matches only because Read names the text "F.pas"; with another name there {$I *.inc} would
    // ask for a different file.
    r.includes["F.inc"] = "uses S;";
    r.includes["unitpp.pp"] = "uses P;";
    struct IncludeCase { const char* name; const char* text; const char* expected; } cases[] = {
        {"a define of an include counts after it",
         "{$I defs.inc} uses A, {$IFDEF USEB} B, {$ENDIF} Z;", "include defs.inc from F.pas\nunit A\nunit B\nunit Z\n"},
        {"the name as written, and the long form", "{$INCLUDE defs} uses {$IFDEF USEB} B, {$ENDIF} Z;", "include defs from F.pas\nunit B\nunit Z\n"},
        {"names of a clause in an include", "uses A, {$I units.inc} Z;", "unit A\ninclude units.inc from F.pas\nunit B\nunit Z\n"},
        {"conditions run on across the include's end", "{$I open} uses A; {$ENDIF} uses B;", "include open from F.pas\nunit B\n"},
        {"implementation and form in an include", "uses A; {$I impl}", "unit A\ninclude impl from F.pas\nimplementation\nunit I\nform\n"},
        {"a name with an extension and a folder", "(*$I sub/Name.txt*)", "include sub/Name.txt from F.pas\nunit N\n"},
        {"a quoted name", "{$I 'my file.inc'}", "include my file.inc from F.pas\nunit Q\n"},
        {"an include names its includer", "{$I inner} uses {$IFDEF USEB} B {$ENDIF};",
         "include inner from F.pas\ninclude defs from inc/inner.inc\nunit B\n"},
        {"a star stands for the file's own name", "{$I *.inc}", "include F.inc from F.pas\nunit S\n"},
        {"a byte order mark starts an include", "{$I bom}", "include bom from F.pas\nunit B\n"},
        {"a missing include", "uses A; {$I missing} uses B;", "unit A\nstatus Can't load file : missing.inc\nunit B\n"},
        {"a missing include named with a folder", "{$I ..\\inc\\x}", "status Can't load file : ..\\inc\\x.inc\n"},
        {"a missing include with an extension", "{$I x.pp}", "status Can't load file : x.pp\n"},
        {"a .pp include found by the finder", "{$I unitpp}", "include unitpp from F.pas\nunit P\n"},
        {"macros and switches are no includes", "{$I %DATE%}{$I+}{$I-}{$INCLUDE %FPCTARGET%}{$IOCHECKS ON}{$I }{$INCLUDEPATH x} uses A;",
         "includepath x\nunit A\n"},
        {"an include in a skipped branch", "{$IFDEF NO}{$I missing}{$ENDIF}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text, Defines({"FPC"}), r), c.expected);
    }
}

TEST(PascalReaderTest, BadInputEndsQuietly)
{
    {
        SCOPED_TRACE("a file including itself stops at depth 64 with one status");
        TRecorder r;
        r.includes["self.inc"] = "uses A; {$I self.inc}";
        // Called directly because Read works on a copy, and the load count is needed afterwards.
        ReadPascalUses("{$I self.inc}", "F.pas", {}, r);
        // Each level reads "uses A" and then asks for itself. The 64 loads give 64 units, and the
        // next request is refused without calling LoadInclude, so the count stays at 64 while a
        // status is logged.
        EXPECT_EQ(r.loads, 64u);
        std::size_t units = 0;
        for (std::size_t at = r.log.find("unit A"); at != std::string::npos; at = r.log.find("unit A", at + 1))
            ++units;
        EXPECT_EQ(units, 64u);
        // The expected line is 34 characters long with its line break, so this compares exactly
        // the end of the log. The number must change if the message or the file name does.
        EXPECT_EQ(r.log.substr(r.log.size() - 34), "status Can't load file : self.inc\n");
        // The first and the last "status" are at the same place, so there is just one: the 63
        // levels above must not each report the refusal again.
        EXPECT_EQ(r.log.find("status"), r.log.rfind("status"));
    }
    {
        SCOPED_TRACE("a file including itself twice is bounded in all");
        TRecorder r;
        // A limit on depth alone is not enough here. Two includes at each level double the work
        // with each step down, and 64 levels would not finish, so the total must be bounded as
        // well.
        r.includes["two.inc"] = "{$I two}{$I two}";
        ReadPascalUses("{$I two}", "F.pas", {}, r);
        EXPECT_LE(r.loads, 10000u);
    }
    {
        SCOPED_TRACE("10,000 nested ifs");
        std::string text;
        for (int i = 0; i < 10000; ++i)
            text += "{$IFDEF A}";
        text += "uses X;";
        for (int i = 0; i < 10000; ++i)
            text += "{$ENDIF}";
        text += "uses Y;";
        EXPECT_EQ(Read(text, Defines({"A"})), "unit X\nunit Y\n");
        // With A undefined the skipped branch must still count all 10,000 opening directives. If
        // even one were lost, the ENDIFs would run out of step and X would be reported.
        EXPECT_EQ(Read(text), "unit Y\n");
    }
    {
        SCOPED_TRACE("a huge if expression");
        // The expression cannot be evaluated and counts as false, so the ELSE branch is read. An
        // evaluator that calls itself for each parenthesis without a limit could run out of stack
        // on 100,000 of them.
        EXPECT_EQ(Read("{$IF " + std::string(100000, '(') + "} uses X; {$ELSE} uses Y; {$ENDIF}"), "unit Y\n");
    }
    {
        SCOPED_TRACE("a 1 MB line");
        std::string text = "uses A, ";
        // Each name with its comma and blank takes nine characters, so the line comes to about
        // 900,000 without a break.
        for (int i = 0; i < 100000; ++i)
            text += "B123456, ";
        text += "Z;";
        const std::string log = Read(text);
        // Only the two ends of the log are compared, 16 characters here and 7 for the last unit,
        // so that a failure does not print a huge string.
        EXPECT_EQ(log.substr(0, 16), "unit A\nunit B123");
        EXPECT_EQ(log.substr(log.size() - 7), "unit Z\n");
    }
    {
        SCOPED_TRACE("the text ends at the first NUL byte");
        // The length is given because a string_view made from a plain literal would stop at the
        // NUL itself, and the reader's own stop would go untested. It is 7 + 1 + 7 = 15.
        EXPECT_EQ(Read(std::string_view("uses A;\0uses B;", 15)), "unit A\n");
        EXPECT_EQ(Read(std::string(1 << 20, '\0')), "");
        TRecorder r;
        r.includes["nul.inc"] = std::string("uses A;\0uses B;", 15);
        // The NUL ends only the include: B behind it is lost, but reading goes on in the including
        // text and C is reported.
        EXPECT_EQ(Read("{$I nul} uses C;", {}, r), "include nul from F.pas\nunit A\nunit C\n");
    }
    {
        SCOPED_TRACE("open ends of every kind");
        // Each text breaks off inside a comment, a string, a directive, a path or a dotted name. A
        // was complete before that and must be reported, with nothing after it.
        for (const char* text : {"uses A, {", "uses A, (*", "uses A, 'B", "uses A, {$IFDEF", "uses A, (*$", "uses A in '", "uses A."})
            EXPECT_EQ(Read(text), "unit A\n") << text;
    }
    {
        SCOPED_TRACE("binary bytes");
        std::string bytes;
        // Starts at 1, because a zero byte would end the text and the remaining values would not
        // be reached.
        for (int i = 1; i < 256; ++i)
            bytes += static_cast<char>(i);
        // Only the absence of an exception is checked, since the events such bytes may give are of
        // no interest. The closing "uses" adds a clause that starts at the very end of the text.
        EXPECT_NO_THROW(Read(bytes + bytes + "uses"));
    }
}

TEST(PascalReaderTest, DefinesTakeSettingsLines)
{
    // Blanks around name and value are dropped, names are stored in upper case, and ":=" works
    // like "=". The first sign splits the line, so "Z=a=b" gives Z the value "a=b".
    struct Case { const char* line; const char* name; const char* value; } cases[] = {
        {"DEBUG", "DEBUG", ""},
        {"  Level = 3 ", "LEVEL", "3"},
        {"X:=abc", "X", "abc"},
        {"Y=", "Y", ""},
        {"Z=a=b", "Z", "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TDefines d;
        d.AddSetting(c.line);
        // This must be ASSERT, as the next line reads through the pointer.
        ASSERT_NE(d.ValueOf(c.name), nullptr);
        EXPECT_EQ(*d.ValueOf(c.name), c.value);
        // Shows that a line adds one entry and leaves no second one behind, such as the name in
        // its written case.
        EXPECT_EQ(d.All().size(), 1u);
    }
    TDefines d;
    d.AddSetting("");
    d.AddSetting("   ");
    // There is a value but no name, so nothing is added, as with the empty and the blank line.
    d.AddSetting("=3");
    EXPECT_TRUE(d.All().empty());
    d.Define("abc", "1");
    // Reads the stored key itself, because a lookup through IsDefined ignores case and would not
    // show how the name is kept.
    EXPECT_EQ(d.All().begin()->first, "ABC");
    d.Undefine("ABC");
    EXPECT_FALSE(d.IsDefined("abc"));
}
