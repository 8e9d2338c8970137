#include "pascal/PascalReader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

/// Records what the reader tells, one event a line; include files come from a map of name to
/// bytes.
class TRecorder : public IPascalEvents {
public:
    std::string log;
    std::map<std::string, std::string> includes;
    std::size_t loads = 0;

    void Unit(std::string_view name, std::string_view inPath) override
    {
        log += "unit " + std::string(name);
        if (!inPath.empty())
            log += " in " + std::string(inPath);
        log += '\n';
    }
    void Implementation() override { log += "implementation\n"; }
    void Form() override { log += "form\n"; }
    bool LoadInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override
    {
        ++loads;
        auto it = includes.find(std::string(name));
        if (it == includes.end())
            return false;
        if (loads <= 3)
            log += "include " + std::string(name) + " from " + includer + '\n';
        path = "inc/" + it->first;
        bytes = it->second;
        return true;
    }
    void Status(const std::string& message) override { log += "status " + message + '\n'; }
};

std::string Read(std::string_view text, const TDefines& defines = {}, TRecorder recorder = {})
{
    ReadPascalUses(text, "F.pas", defines, recorder);
    return recorder.log;
}

TDefines Defines(std::initializer_list<const char*> settings)
{
    TDefines d;
    for (const char* s : settings)
        d.AddSetting(s);
    return d;
}

struct Case { const char* name; const char* text; const char* expected; };

void RunCases(const std::vector<Case>& cases, const TDefines& defines = {})
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text, defines), c.expected);
    }
}

} // namespace

TEST(PascalReaderTest, ReadsUsesClausesInAnyLayout)
{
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
    const TDefines defines = Defines({"FPC", "UNIX", "FPC_FULLVERSION=30202"});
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
        {"a macro value", "{$DEFINE LEVEL := 3} uses {$IF LEVEL >= 2} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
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
    const TDefines fpc = Defines({"FPC"});
    RunCases({
        {"objfpc", "{$mode objfpc} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"delphi", "{$MODE Delphi} uses {$IFDEF FPC_DELPHI} A, {$ENDIF} {$IFOPT H+} H, {$ENDIF} Z;", "unit A\nunit H\nunit Z\n"},
        {"delphiunicode", "{$mode delphiunicode} uses {$IF defined(FPC_DELPHI) and defined(UNICODE)} A, {$ENDIF} Z;",
         "unit A\nunit Z\n"},
        {"a second mode drops the first", "{$mode delphi}{$mode objfpc} uses {$IFDEF FPC_DELPHI} A, {$ENDIF} Z;", "unit Z\n"},
        {"unknown modes change nothing", "{$mode objfpc}{$mode nonsense} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "unit A\nunit Z\n"},
        {"comments nest in the default mode", "{ { } uses A; } uses B;", "unit B\n"},
        {"comments nest in objfpc mode", "{$mode objfpc} (* (* *) uses A; *) uses B;", "unit B\n"},
        {"comments do not nest in delphi mode", "{$mode delphi} { { } uses A;", "unit A\n"},
    }, fpc);
    RunCases({
        {"Delphi knows no mode", "{$mode objfpc} uses {$IFDEF FPC_OBJFPC} A, {$ENDIF} Z;", "unit Z\n"},
        {"Delphi comments do not nest", "{ { } uses A;", "unit A\n"},
    }, Defines({"DCC"}));
}

TEST(PascalReaderTest, DefinesStartFromTheBuildsForEachFile)
{
    TDefines defines = Defines({"A"});
    EXPECT_EQ(Read("{$UNDEF A}{$DEFINE B} uses {$IFDEF A} A, {$ENDIF} {$IFDEF B} B, {$ENDIF} Z;", defines), "unit B\nunit Z\n");
    EXPECT_EQ(Read("uses {$IFDEF A} A, {$ENDIF} {$IFDEF B} B, {$ENDIF} Z;", defines), "unit A\nunit Z\n");
    EXPECT_TRUE(defines.IsDefined("a"));
    EXPECT_FALSE(defines.IsDefined("B"));
}

TEST(PascalReaderTest, IncludesAreReadInPlace)
{
    TRecorder r;
    r.includes["defs.inc"] = "{$DEFINE USEB}";
    r.includes["units.inc"] = "B, {$IFDEF UNIX} U, {$ENDIF}";
    r.includes["open.inc"] = "{$IFDEF NO} uses X;";
    r.includes["impl.inc"] = "implementation uses I; TF = class(TForm) end;";
    r.includes["sub/Name.txt"] = "uses N;";
    r.includes["my file.inc"] = "uses Q;";
    r.includes["inner.inc"] = "{$I defs}";
    r.includes["bom.inc"] = "\xEF\xBB\xBFuses B;";
    r.includes["F.inc"] = "uses S;";
    struct IncludeCase { const char* name; const char* text; const char* expected; } cases[] = {
        {"a define of an include counts after it",
         "{$I defs.inc} uses A, {$IFDEF USEB} B, {$ENDIF} Z;", "include defs.inc from F.pas\nunit A\nunit B\nunit Z\n"},
        {".inc added, and the long form", "{$INCLUDE defs} uses {$IFDEF USEB} B, {$ENDIF} Z;", "include defs.inc from F.pas\nunit B\nunit Z\n"},
        {"names of a clause in an include", "uses A, {$I units.inc} Z;", "unit A\ninclude units.inc from F.pas\nunit B\nunit Z\n"},
        {"conditions run on across the include's end", "{$I open} uses A; {$ENDIF} uses B;", "include open.inc from F.pas\nunit B\n"},
        {"implementation and form in an include", "uses A; {$I impl}", "unit A\ninclude impl.inc from F.pas\nimplementation\nunit I\nform\n"},
        {"a name with an extension and a folder", "(*$I sub/Name.txt*)", "include sub/Name.txt from F.pas\nunit N\n"},
        {"a quoted name", "{$I 'my file.inc'}", "include my file.inc from F.pas\nunit Q\n"},
        {"an include names its includer", "{$I inner} uses {$IFDEF USEB} B {$ENDIF};",
         "include inner.inc from F.pas\ninclude defs.inc from inc/inner.inc\nunit B\n"},
        {"a star stands for the file's own name", "{$I *.inc}", "include F.inc from F.pas\nunit S\n"},
        {"a byte order mark starts an include", "{$I bom}", "include bom.inc from F.pas\nunit B\n"},
        {"a missing include", "uses A; {$I missing} uses B;", "unit A\nstatus Can't load file : missing.inc\nunit B\n"},
        {"a missing include named with a folder", "{$I ..\\inc\\x}", "status Can't load file : ..\\inc\\x.inc\n"},
        {"macros and switches are no includes", "{$I %DATE%}{$I+}{$I-}{$INCLUDE %FPCTARGET%}{$IOCHECKS ON}{$I }{$INCLUDEPATH x} uses A;",
         "unit A\n"},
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
        ReadPascalUses("{$I self.inc}", "F.pas", {}, r);
        EXPECT_EQ(r.loads, 64u);
        std::size_t units = 0;
        for (std::size_t at = r.log.find("unit A"); at != std::string::npos; at = r.log.find("unit A", at + 1))
            ++units;
        EXPECT_EQ(units, 64u);
        EXPECT_EQ(r.log.substr(r.log.size() - 34), "status Can't load file : self.inc\n");
        EXPECT_EQ(r.log.find("status"), r.log.rfind("status"));
    }
    {
        SCOPED_TRACE("a file including itself twice is bounded in all");
        TRecorder r;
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
        EXPECT_EQ(Read(text), "unit Y\n");
    }
    {
        SCOPED_TRACE("a huge if expression");
        EXPECT_EQ(Read("{$IF " + std::string(100000, '(') + "} uses X; {$ELSE} uses Y; {$ENDIF}"), "unit Y\n");
    }
    {
        SCOPED_TRACE("a 1 MB line");
        std::string text = "uses A, ";
        for (int i = 0; i < 100000; ++i)
            text += "B123456, ";
        text += "Z;";
        const std::string log = Read(text);
        EXPECT_EQ(log.substr(0, 16), "unit A\nunit B123");
        EXPECT_EQ(log.substr(log.size() - 7), "unit Z\n");
    }
    {
        SCOPED_TRACE("the text ends at the first NUL byte");
        EXPECT_EQ(Read(std::string_view("uses A;\0uses B;", 15)), "unit A\n");
        EXPECT_EQ(Read(std::string(1 << 20, '\0')), "");
        TRecorder r;
        r.includes["nul.inc"] = std::string("uses A;\0uses B;", 15);
        EXPECT_EQ(Read("{$I nul} uses C;", {}, r), "include nul.inc from F.pas\nunit A\nunit C\n");
    }
    {
        SCOPED_TRACE("open ends of every kind");
        for (const char* text : {"uses A, {", "uses A, (*", "uses A, 'B", "uses A, {$IFDEF", "uses A, (*$", "uses A in '", "uses A."})
            EXPECT_EQ(Read(text), "unit A\n") << text;
    }
    {
        SCOPED_TRACE("binary bytes");
        std::string bytes;
        for (int i = 1; i < 256; ++i)
            bytes += static_cast<char>(i);
        EXPECT_NO_THROW(Read(bytes + bytes + "uses"));
    }
}

TEST(PascalReaderTest, DefinesTakeSettingsLines)
{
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
        ASSERT_NE(d.ValueOf(c.name), nullptr);
        EXPECT_EQ(*d.ValueOf(c.name), c.value);
        EXPECT_EQ(d.All().size(), 1u);
    }
    TDefines d;
    d.AddSetting("");
    d.AddSetting("   ");
    d.AddSetting("=3");
    EXPECT_TRUE(d.All().empty());
    d.Define("abc", "1");
    EXPECT_EQ(d.All().begin()->first, "ABC");
    d.Undefine("ABC");
    EXPECT_FALSE(d.IsDefined("abc"));
}
