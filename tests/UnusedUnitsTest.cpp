#include "analysis/LibrarySources.h"
#include "analysis/UnusedUnits.h"
#include "core/Strings.h"
#include "pascal/NameUses.h"
#include "pascal/UnitSymbols.h"
#include "scanner/Scanner.h"
#include "ProjectFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

#include <algorithm>
#include <chrono>
#include <map>
#include <sys/wait.h>

namespace {

TDefines FpcDefines()
{
    TDefines d;
    d.Define("FPC");
    d.Define("FPC_OBJFPC");
    return d;
}

TModuleSymbols Read(const std::string& source, const TDefines& defines = FpcDefines())
{
    return ReadModuleSymbols(source, "test.pas", defines, {}, "objfpc");
}

bool Has(const TNameSet& set, const std::string& name) { return set.count(name) > 0; }

// The needs of `file` for each unit it names, "A=interface B=unused ...", the units given as
// sources (all read).
std::string Needs(const std::vector<std::string>& units, const std::string& file)
{
    std::vector<TModuleSymbols> modules;
    modules.reserve(units.size() + 1);
    for (const std::string& u : units)
        modules.push_back(Read(u));
    modules.push_back(Read(file));
    TSymbolWorld world;
    for (const TModuleSymbols& m : modules)
        world.Add(m);
    const TModuleSymbols& f = modules.back();
    std::vector<const TModuleSymbols*> used;
    for (const TUsedUnit& u : f.Uses) {
        const TModuleSymbols* found = nullptr;
        for (std::size_t i = 0; i + 1 < modules.size(); ++i)
            if (UpperCase(modules[i].Name) == UpperCase(u.Name))
                found = &modules[i];
        used.push_back(found);
    }
    static const char* names[] = {"unknown", "unused", "init", "implementation", "interface"};
    std::string out;
    const std::vector<TUnitNeed> needs = UnitNeeds(f, used, world);
    for (std::size_t i = 0; i < needs.size(); ++i)
        out += (out.empty() ? "" : " ") + f.Uses[i].Name + "=" + names[static_cast<int>(needs[i])];
    return out;
}

} // namespace

// ---- the declaration reader ----

TEST(UnitSymbolsTest, InterfaceNamesMembersAndRoutines)
{
    const TModuleSymbols m = Read(
        "unit Lib;\ninterface\nuses A,\n  B.C;\n"
        "const K = 1; Typed: Integer = 2;\n"
        "type\n  TE = (eOne, eTwo = 5);\n"
        "  TC = class(Base.TB)\n  private\n    FX, FY: Integer;\n  public\n    procedure M(P: Integer); virtual;\n"
        "    property Items[I: Integer]: TC read Get; default;\n    property Caption;\n  end;\n"
        "  TR = record\n    Tag: Integer;\n    case Kind: Byte of\n      0: (Lo, Hi: Word);\n"
        "      1: (case Boolean of True: (Whole: LongInt); False: (Part: Byte));\n  end;\n"
        "  TH = type helper for AnsiString\n    function Up: AnsiString;\n  end;\n"
        "var V: TC;\nthreadvar T1: Integer;\nresourcestring RS = 'x';\n"
        "function F(const A: Integer): TC; overload;\n"
        "operator + (const L, R: TR) Z: TR;\n"
        "implementation\nuses D;\nvar Hidden: Integer;\n"
        "function F(const A: Integer): TC; begin Result := nil; end;\n"
        "operator + (const L, R: TR) Z: TR; begin end;\nend.\n");
    EXPECT_EQ(m.Name, "Lib");
    EXPECT_EQ(m.Kind, TModuleKind::Unit);
    ASSERT_EQ(m.Uses.size(), 3u);
    EXPECT_EQ(m.Uses[0].Name, "A");
    EXPECT_EQ(m.Uses[0].Line, 3u);
    EXPECT_TRUE(m.Uses[0].InInterface);
    EXPECT_EQ(m.Uses[1].Name, "B.C");
    EXPECT_EQ(m.Uses[1].Line, 4u);
    EXPECT_EQ(m.Uses[2].Name, "D");
    EXPECT_FALSE(m.Uses[2].InInterface);
    for (const char* g : {"K", "TYPED", "TE", "EONE", "ETWO", "TC", "TR", "TH", "V", "T1", "RS", "F"})
        EXPECT_TRUE(Has(m.Globals, g)) << g;
    for (const char* notGlobal : {"FX", "M", "ITEMS", "LO", "WHOLE", "PART", "UP", "HIDDEN", "P", "A", "Z"})
        EXPECT_FALSE(Has(m.Globals, notGlobal)) << notGlobal;
    for (const char* member : {"FX", "FY", "M", "ITEMS", "TAG", "KIND", "LO", "HI", "WHOLE", "PART", "UP", "[DEFAULT]"})
        EXPECT_TRUE(Has(m.Members, member)) << member;
    // Published again: the compiler declares it again in the class, of the ancestor's type.
    EXPECT_TRUE(Has(m.Members, "CAPTION"));
    EXPECT_TRUE(Has(m.Structs.at("TC").Members, "CAPTION"));
    EXPECT_FALSE(m.Structs.at("TC").MemberTypes.count("CAPTION"));
    EXPECT_TRUE(Has(m.Routines, "F"));
    EXPECT_FALSE(Has(m.Routines, "V"));
    EXPECT_TRUE(Has(m.HelperMembers, "UP"));
    EXPECT_NE(m.Operators & opPlus, 0u);
    EXPECT_TRUE(Has(m.OperatorTypes, "TR"));
    ASSERT_TRUE(m.Structs.count("TC"));
    EXPECT_EQ(m.Structs.at("TC").Parent, "BASE.TB"); // with the unit it was written with
    EXPECT_EQ(m.Structs.at("TC").MemberTypes.at("ITEMS"), "TC");
    EXPECT_TRUE(m.Structs.at("TC").Exported);
    EXPECT_TRUE(Has(m.ExportedTypes.at("V"), "TC"));
    EXPECT_TRUE(Has(m.ExportedTypes.at("F"), "TC"));
    EXPECT_FALSE(m.HasInitCode);
    EXPECT_FALSE(m.Incomplete);
}

TEST(UnitSymbolsTest, CodeRunAtStartOrEnd)
{
    struct TRow {
        const char* Source;
        bool Runs;
    };
    const TRow rows[] = {
        {"unit U; interface implementation end.", false},
        {"unit U; interface implementation initialization end.", false},
        {"unit U; interface implementation initialization ; end.", false},
        {"unit U; interface implementation initialization X := 1; end.", true},
        {"unit U; interface implementation finalization Free; end.", true},
        {"unit U; interface implementation begin end.", false},
        {"unit U; interface implementation begin X := 1; end.", true},
        {"unit U; interface implementation type T = array[0..1] of UCS4Char; const Z: array[0..0] of T = ((1, 2)); "
         "var W: UTF8Char; end.",
         false},
        {"unit U; interface type T = class class constructor Create; end; implementation end.", true},
        // The compiler drops `if` tests of constants that fail, and ones guarding nothing.
        {"unit U; interface type TE = (a, b, c); implementation begin if Ord(High(TE)) > 31 then Halt; end.", false},
        {"unit U; interface type TE = (a, b, c); implementation begin if Ord(High(TE)) > 1 then Halt; end.", true},
        {"unit U; interface type TE = (a = 1, b = 40); implementation begin if Ord(High(TE)) > 31 then Halt; end.",
         true},
        {"unit U; interface const Zero = 0; implementation initialization if Zero = 0 then; end.", false},
        {"unit U; interface implementation initialization if Check then; end.", true},
        {"unit U; interface implementation initialization if (1 shl 3) <> 8 then Halt; X := 1; end.", true},
        // Out of range: not evaluated, so the code counts.
        {"unit U; interface implementation initialization if $7FFFFFFFFFFFFFFF * 2 > 0 then Halt; end.", true},
        {"unit U; interface implementation initialization if $FFFFFFFFFFFFFFFFFFFF > 0 then Halt; end.", true},
        // `class` qualifies only the word after it: this constructor is an instance's.
        {"unit U; interface type T = class class var F: Integer; public constructor Create; end; implementation "
         "constructor T.Create; begin end; end.", false},
        // Variables the compiler finalizes give the unit code of its own.
        {"unit U; interface var S: string; implementation end.", true},
        {"unit U; interface var S: string[20]; I: Integer; P: ^Integer; implementation end.", false},
        {"unit U; interface implementation var A: array of Integer; end.", true},
        {"unit U; interface implementation var A: array[0..3] of Integer; end.", false},
        {"unit U; interface type TC = class end; var C: TC; implementation end.", false},
        {"unit U; interface type TR = record N: Integer; end; var R: TR; implementation end.", false},
        {"unit U; interface type TR = record N: AnsiString; end; var R: TR; implementation end.", true},
        {"unit U; interface var X: TUnknownType; implementation end.", true},
        // The C types of the library's ctypes unit are plain numbers, read or not.
        {"unit U; interface var N: cint; L: culong; S: csize_t; implementation end.", false},
        {"unit U; interface const Names: array[0..1] of string = ('a', 'b'); implementation end.", true},
    };
    for (const TRow& row : rows)
        for (const TSymbolReading reading : {TSymbolReading::Whole, TSymbolReading::Declarations}) {
            const TModuleSymbols m = ReadModuleSymbols(row.Source, "test.pas", FpcDefines(), {}, "objfpc", reading);
            TSymbolWorld world;
            world.Add(m);
            EXPECT_EQ(world.RunsCode(m), row.Runs) << row.Source;
        }
}

TEST(UnitSymbolsTest, DeclarationsAlonePassOverTheBodiesOfRoutines)
{
    // Bodies with blocks of every kind, a nested routine, an assembler body, declarations and
    // sections after them: read without bodies, the unit declares what it declares read whole,
    // and only the names its code refers to are missing.
    const std::string source = "unit U; interface uses A;\n"
                               "type T = class procedure M; end; function F(X: Integer): Integer;\n"
                               "implementation uses B;\n"
                               "procedure T.M;\n  procedure Local; begin InLocal; end;\n"
                               "begin try case X of 1: begin InCase; end; end; finally Fin; end; asm nop end; end;\n"
                               "function F(X: Integer): Integer; begin Result := Bodied(X); end;\n"
                               "var Later: AnsiString;\n"
                               "procedure G; assembler; asm mov eax, 1 end;\n"
                               "initialization Init;\nend.\n";
    const TModuleSymbols whole = ReadModuleSymbols(source, "u.pas", FpcDefines(), {}, "objfpc", TSymbolReading::Whole);
    const TModuleSymbols declared =
        ReadModuleSymbols(source, "u.pas", FpcDefines(), {}, "objfpc", TSymbolReading::Declarations);
    EXPECT_FALSE(declared.Incomplete);
    EXPECT_EQ(declared.Uses.size(), 2u);
    for (const TModuleSymbols* m : {&whole, &declared}) {
        EXPECT_TRUE(Has(m->Globals, "T") && Has(m->Globals, "F"));
        EXPECT_TRUE(Has(m->Members, "M"));
        EXPECT_TRUE(m->HasInitCode);
        EXPECT_EQ(m->GlobalVarTypes.size(), 1u); // Later, past two bodies
        EXPECT_TRUE(Has(m->Refs[1].Plain, "INIT"));
    }
    // A name alone in a method is looked up in its class first.
    const auto mentions = [](const TModuleSymbols& m, const std::string& name) {
        return Has(m.Refs[1].Plain, name) || Has(m.Refs[1].SelfNames, "T\t" + name);
    };
    for (const char* name : {"INLOCAL", "INCASE", "FIN", "BODIED"}) {
        EXPECT_TRUE(mentions(whole, name)) << name;
        EXPECT_FALSE(mentions(declared, name)) << name;
    }
    // A body left open is the same unfinished reading either way.
    const std::string open = "unit U; interface implementation procedure P; begin case X of end; begin end.";
    for (const TSymbolReading reading : {TSymbolReading::Whole, TSymbolReading::Declarations})
        EXPECT_TRUE(ReadModuleSymbols(open, "u.pas", FpcDefines(), {}, "objfpc", reading).Incomplete);
}

TEST(UnitSymbolsTest, ConditionalCodeCountsAsTheDefinesSelectIt)
{
    const std::string source = "program P; uses A; begin {$IFDEF WIN} WinOnly; {$ELSE} Other; {$ENDIF} end.";
    const TModuleSymbols plain = Read(source);
    EXPECT_TRUE(Has(plain.Refs[1].Plain, "OTHER"));
    EXPECT_FALSE(Has(plain.Refs[1].Plain, "WINONLY"));
    TDefines win = FpcDefines();
    win.Define("WIN");
    const TModuleSymbols windows = Read(source, win);
    EXPECT_TRUE(Has(windows.Refs[1].Plain, "WINONLY"));
    EXPECT_FALSE(Has(windows.Refs[1].Plain, "OTHER"));
}

// Text the compiler would reject: the reading ends, bounded, with nothing made up.
TEST(UnitSymbolsTest, BadInputEndsBounded)
{
    std::vector<std::string> sources = {
        "unit U; interface type T = class procedure",
        "unit U; interface implementation procedure P; begin begin end.",
        "program P; begin end end end end.",
        "unit U; interface const X = (((((",
    };
    sources.push_back("program P; begin " + std::string(10000 * 6, ' ') + "end.");
    std::string deep = "program P; begin ";
    for (int i = 0; i < 10000; ++i)
        deep += "begin ";
    sources.push_back(deep);
    sources.push_back("program P; begin X := " + std::string(10000, '(') + "1" + std::string(10000, ')') + "; end.");
    std::string expression = "program P; begin X := 1";
    while (expression.size() < 1000000)
        expression += " + Y";
    sources.push_back(expression + "; end.");
    std::string big = "unit U; interface type T = class\n";
    for (int i = 0; i < 100000; ++i)
        big += "  F" + std::to_string(i) + ": Integer;\n";
    sources.push_back(big + "end;\nimplementation\nend.\n");
    const auto start = std::chrono::steady_clock::now();
    std::vector<TModuleSymbols> read;
    for (const std::string& s : sources) {
        read.push_back(Read(s));
        EXPECT_TRUE(read.back().Uses.empty());
        EXPECT_TRUE(read.back().Globals.empty() || read.back().Kind == TModuleKind::Unit);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(read[5].Incomplete); // the 10,000 open blocks
    EXPECT_EQ(read.back().Structs.at("T").Members.size(), 100000u);
    EXPECT_FALSE(Read("unit U; interface implementation end.").Incomplete);
}

// ---- name resolution ----

TEST(NameUsesTest, UnitsAsTheCompilerCountsThem)
{
    struct TRow {
        const char* What;
        std::vector<std::string> Units;
        std::string File;
        std::string Expected;
    };
    const std::string a = "unit A; interface function Foo: Integer; const X = 1; implementation "
                          "function Foo: Integer; begin Result := 1; end; end.";
    const std::string b = "unit B; interface const X = 2; implementation end.";
    const std::string classes =
        "unit Cls; interface type TBase = class procedure Run; procedure Paint; virtual; Size: Integer; end; "
        "implementation procedure TBase.Run; begin end; procedure TBase.Paint; begin end; end.";
    const std::string derived =
        "unit Der; interface uses Cls; type TMid = class(TBase) procedure Own; end; function Make: TMid; "
        "implementation procedure TMid.Own; begin end; function Make: TMid; begin Result := nil; end; end.";
    // Operators over the language's own types, applied only where its own do not apply.
    const std::string strs = "unit Y; interface type TStrs = array of string; implementation end.";
    const std::string strIn = "unit S; interface uses Y; operator in (const T: string; const A: TStrs): Boolean; "
                              "implementation operator in (const T: string; const A: TStrs): Boolean; "
                              "begin Result := False; end; end.";
    const std::string enums = "unit E; interface type TE = (eOne, eTwo); var Flags: set of TE; implementation end.";
    const std::string power = "unit W; interface uses Y; operator ** (const B: Double; const A: TStrs): Double; "
                              "implementation operator ** (const B: Double; const A: TStrs): Double; "
                              "begin Result := B; end; end.";
    const TRow rows[] = {
        {"plain name", {a}, "program P; uses A; begin WriteLn(Foo); end.", "A=implementation"},
        {"nothing named", {a}, "program P; uses A; begin WriteLn(1); end.", "A=unused"},
        {"local hides", {a}, "program P; uses A; procedure Q; var Foo: Integer; begin Foo := 1; end; begin Q; end.",
         "A=unused"},
        {"later unit hides", {a, b}, "program P; uses A, B; begin WriteLn(X); end.", "A=unused B=implementation"},
        {"qualified", {a, b}, "program P; uses A, B; begin WriteLn(A.X); end.", "A=implementation B=unused"},
        {"interface or implementation", {a, b},
         "unit U; interface uses A, B; const Y = A.X; implementation procedure Q; begin WriteLn(B.X); end; end.",
         "A=interface B=implementation"},
        {"a unit stays in the interface where moving it would hide an overload named after it",
         {"unit S; interface procedure F(S: string); implementation procedure F(S: string); begin end; end.",
          "unit N; interface procedure F(I: Integer); overload; implementation procedure F(I: Integer); begin end; end."},
         "unit U; interface uses S, N; implementation procedure Q; begin F(1); F('x'); end; end.",
         "S=interface N=implementation"},
        {"the interface sees its own clause only", {a, b},
         "unit U; interface uses A; const Y = X; implementation uses B; end.", "A=interface B=unused"},
        {"a property published again with a default: the value is looked up alone",
         {classes, "unit E; interface type TE = (eOne, eTwo); implementation end."},
         "unit U; interface uses Cls, E; type TD = class(TBase) published property Size default eTwo; end; "
         "implementation end.",
         "Cls=interface E=interface"},
        {"enumeration value", {"unit E; interface type TE = (eOne, eTwo); implementation end."},
         "program P; uses E; var I: Integer; begin I := Ord(eTwo); end.", "E=implementation"},
        {"helper", {"unit H; interface type TH = type helper for AnsiString function Up: AnsiString; end; "
                    "implementation function TH.Up: AnsiString; begin Result := Self; end; end."},
         "program P; uses H; var S: AnsiString; begin S := S.Up; end.", "H=implementation"},
        {"operator", {"unit T; interface type TV = record X: Integer; end; implementation end.",
                      "unit O; interface uses T; operator + (const L, R: TV) Z: TV; implementation "
                      "operator + (const L, R: TV) Z: TV; begin end; end."},
         "program P; uses T, O; var V: TV; begin V := V + V; end.", "T=implementation O=implementation"},
        {"operator not applied", {"unit T; interface type TV = record X: Integer; end; implementation end.",
                                  "unit O; interface uses T; operator + (const L, R: TV) Z: TV; implementation "
                                  "operator + (const L, R: TV) Z: TV; begin end; end."},
         "program P; uses T, O; var V: TV; begin V.X := 1; end.", "T=implementation O=unused"},
        {"operator named by a reserved word", {strs, strIn},
         "program P; uses Y, S; var A: TStrs; X: string; begin if X in A then; end.", "Y=implementation S=implementation"},
        {"in a set of characters or numbers: the language's own", {strs, strIn},
         "program P; uses Y, S; var A: TStrs; X: string; begin if X[1] in ['a'..'z', #0] then; if 1 in [] then; "
         "if X[1] in [^H, #32..#255] then; end.",
         "Y=implementation S=unused"},
        {"in with an enumeration value on the left: the language's own", {strs, strIn, enums},
         "program P; uses Y, S, E; var A: TStrs; begin if eTwo in Flags then; end.",
         "Y=implementation S=unused E=implementation"},
        {"in a set of enumeration values: the language's own", {strs, strIn, enums},
         "program P; uses Y, S, E; var A: TStrs; X: TE; begin if X in [eOne, eTwo] then; end.",
         "Y=implementation S=unused E=implementation"},
        {"in a set of numeric constants: the language's own",
         {strs, strIn, "unit K; interface const kOne = 1; kTwo = $2; implementation end."},
         "program P; uses Y, S, K; var A: TStrs; X: Integer; begin if X in [kOne, kTwo] then; end.",
         "Y=implementation S=unused K=implementation"},
        {"in a set of character constants: the language's own",
         {strs, strIn, "unit K; interface const Quote = ''''; Cr = #13; Pair = 'ab'; implementation end."},
         "program P; uses Y, S, K; var A: TStrs; X: string; begin if X[1] in [Quote, Pair] then; if X[2] in [Cr] then; end.",
         "Y=implementation S=unused K=implementation"},
        {"in a set of the file's own character constant, a local of another routine named like it", {strs, strIn},
         "program P; uses Y, S; const Q = ''''; var A: TStrs; procedure R; var Q: string; begin Q := ''; end; "
         "function F(const X: string): Boolean; begin Result := X[1] in [Q]; end; begin end.",
         "Y=implementation S=unused"},
        {"in a set whose first constant is a string of two characters: perhaps the operator",
         {strs, strIn, "unit K; interface const Pair = 'ab'; implementation end."},
         "program P; uses Y, S, K; var A: TStrs; X: string; begin if X in [Pair] then; end.",
         "Y=implementation S=implementation K=implementation"},
        {"in with a numeric constant on the left: perhaps the operator",
         {strs, strIn, "unit K; interface const kOne = 1; implementation end."},
         "program P; uses Y, S, K; var A: TStrs; begin if kOne in A then; end.",
         "Y=implementation S=implementation K=implementation"},
        {"in an array of names: perhaps the operator", {strs, strIn},
         "program P; uses Y, S; var A: TStrs; X, Z: string; begin if X in [Z] then; end.",
         "Y=implementation S=implementation"},
        {"in a set whose first element is a parameter of an enumeration type: the language's own", {strs, strIn, enums},
         "program P; uses Y, S, E; var A: TStrs; function F: TE; begin Result := eOne; end; "
         "procedure Q(W: TE); begin if F in [W] then; end; begin Q(eOne); end.",
         "Y=implementation S=unused E=implementation"},
        {"in a value of a set type, a parameter or a field of the method's class: the language's own",
         {strs, strIn, "unit E2; interface type TE = (eOne, eTwo); TES = set of TE; implementation end."},
         "unit U; interface uses Y, S, E2; type TC = class FZ: TES; A: TStrs; procedure Q(Z: TES); end; implementation "
         "procedure TC.Q(Z: TES); begin if (eOne) in Z then; if Succ(eOne) in FZ then; end; end.",
         "Y=interface S=unused E2=interface"},
        {"in a local declared as a set: the language's own", {strs, strIn},
         "program P; uses Y, S; var A: TStrs; function F(const X: string): Boolean; var D: set of AnsiChar = ['a']; "
         "begin Result := X[1] in D; end; begin end.",
         "Y=implementation S=unused"},
        {"in a value named alone but not of a set type: perhaps the operator",
         {strs, strIn, "unit E2; interface type TE = (eOne, eTwo); TES = set of TE; implementation end."},
         "unit U; interface uses Y, S, E2; type TC = class FZ: TES; A: TStrs; procedure Q(Z: TES); end; implementation "
         "procedure TC.Q(Z: TES); begin if (eOne) in Z then; if 'x' + 'y' in A then; end; end.",
         "Y=interface S=implementation E2=interface"},
        {"** is no *", {strs, power}, "program P; uses Y, W; var A: TStrs; D: Double; begin D := D * D; end.",
         "Y=implementation W=unused"},
        {"** applied", {strs, power}, "program P; uses Y, W; var A: TStrs; D: Double; begin D := D ** D; end.",
         "Y=implementation W=implementation"},
        {"generic", {"unit G; interface type generic TBox<T> = class Value: T; end; implementation end."},
         "program P; uses G; type TIntBox = specialize TBox<Integer>; begin end.", "G=implementation"},
        {"member through a variable's type", {classes, derived},
         "program P; uses Der, Cls; var M: TMid; begin M := Make; M.Run; end.", "Der=implementation Cls=implementation"},
        {"member of the type itself", {classes, derived},
         "program P; uses Der, Cls; var M: TMid; begin M := Make; M.Own; end.", "Der=implementation Cls=unused"},
        {"member through Result", {classes, derived},
         "program P; uses Der, Cls; function Q: TMid; begin Result := Make; Result.Run; end; begin Q; end.",
         "Der=implementation Cls=implementation"},
        {"inherited member in a method", {classes, derived},
         "unit U; interface uses Der, Cls; type TTop = class(TMid) procedure Paint; override; end; implementation "
         "procedure TTop.Paint; begin inherited Paint; Size := 2; end; end.",
         "Der=interface Cls=implementation"},
        {"own member in a method", {classes, derived},
         "unit U; interface uses Der, Cls; type TTop = class(TMid) N: Integer; procedure Q; end; implementation "
         "procedure TTop.Q; begin N := 2; Own; end; end.",
         "Der=interface Cls=unused"},
        {"a member of the method's class hides a unit's name", {classes, "unit G; interface var Size: Integer; implementation end."},
         "unit U; interface uses Cls, G; type TTop = class(TBase) procedure Q; end; implementation "
         "procedure TTop.Q; begin Size := 2; end; end.",
         "Cls=interface G=unused"},
        {"a name the method's class has not is looked up alone", {classes, "unit G; interface var Depth: Integer; implementation end."},
         "unit U; interface uses Cls, G; type TTop = class(TBase) procedure Q; end; implementation "
         "procedure TTop.Q; begin Depth := 2; end; end.",
         "Cls=interface G=implementation"},
        {"two classes of one name: the one of the unit named last",
         {"unit X1; interface type TDup = class procedure Run; end; implementation procedure TDup.Run; begin end; end.",
          "unit X2; interface type TDup = class procedure Run; end; implementation procedure TDup.Run; begin end; end."},
         "program P; uses X1, X2; var D: TDup; begin D.Run; end.", "X1=unused X2=implementation"},
        {"with: every unit that may declare the member", {classes, derived},
         "program P; uses Der, Cls; begin with Make do Size := 1; end.", "Der=implementation Cls=implementation"},
        {"unknown type: every unit declaring the member", {classes},
         "program P; uses Cls, Lost; begin GetThing.Run; end.", "Cls=implementation Lost=unknown"},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(Needs(row.Units, row.File), row.Expected) << row.What;
}

// What stands before a dot may be an element, a typecast or what a `with` names: the member is
// then the unit's that declares it in that type, not every unit with a member of its name.
TEST(NameUsesTest, MembersThroughIndexesCastsAndWith)
{
    struct TRow {
        const char* What;
        std::string File;
        std::string Expected;
    };
    const std::string classes =
        "unit Cls; interface type TBase = class procedure Run; Size: Integer; end; "
        "implementation procedure TBase.Run; begin end; end.";
    const std::string derived =
        "unit Der; interface uses Cls; type TMid = class(TBase) procedure Own; end; TMids = array of TMid; "
        "implementation procedure TMid.Own; begin end; end.";
    const std::string other = "unit Oth; interface type TOther = class procedure Own; end; "
                              "implementation procedure TOther.Own; begin end; end.";
    const std::string list = "unit Lst; interface uses Oth; type TList2 = class function Get(I: Integer): TOther; "
                             "property Items[I: Integer]: TOther read Get; default; end; implementation "
                             "function TList2.Get(I: Integer): TOther; begin Result := nil; end; end.";
    // Publishes Size again, here of a type with a member Own.
    const std::string republished =
        "unit Pub; interface uses Cls, Oth; type TPubBase = class(TBase) FSize: TOther; property Size: TOther read FSize; end; "
        "TPub = class(TPubBase) published property Size; end; implementation end.";
    const std::string arrays = "unit Arr; interface uses Oth; type TArr = class function Get(I: Integer): TOther; "
                               "function Cell(X, Y: Integer): TOther; property Things[I: Integer]: TOther read Get; "
                               "property Cells[X, Y: Integer]: TOther read Cell; end; implementation "
                               "function TArr.Get(I: Integer): TOther; begin Result := nil; end; "
                               "function TArr.Cell(X, Y: Integer): TOther; begin Result := nil; end; end.";
    const std::string strings = "unit Str; interface type TStr = class function Get(I: Integer): string; "
                                "property Strings[I: Integer]: string read Get; default; end; implementation "
                                "function TStr.Get(I: Integer): string; begin Result := ''; end; end.";
    const std::string generic = "unit Gen; interface type generic TGList<T> = class function Get(I: Integer): T; "
                                "property Items[I: Integer]: T read Get; default; end; implementation "
                                "function TGList.Get(I: Integer): T; begin end; end.";
    const std::string enumerator =
        "unit Enm; interface type TEnum = class function MoveNext: Boolean; function GetCurrent: Integer; "
        "property Current: Integer read GetCurrent; end; implementation function TEnum.MoveNext: Boolean; "
        "begin Result := False; end; function TEnum.GetCurrent: Integer; begin Result := 0; end; end.";
    const std::string collection = "unit Col; interface uses Enm; type TCol = class function GetEnumerator: TEnum; end; "
                                   "implementation function TCol.GetEnumerator: TEnum; begin Result := nil; end; end.";
    const std::string current = "unit Cur; interface type TC2 = class Current: Integer; end; "
                                "TE2 = (eA, eB); implementation end.";
    const std::string subclass = "unit Sub; interface uses Der; type TMid = class(Der.TMid) end; implementation end.";
    const std::string vectors = "unit Vec; interface type TVec = record Size: Integer; end; "
                                "operator - (const A, B: TVec): TVec; implementation "
                                "operator - (const A, B: TVec): TVec; begin end; end.";
    const std::string global = "unit Glo; interface procedure Own; implementation procedure Own; begin end; end.";
    const std::string nested = "unit Nst; interface uses Oth; type TInner = class Thing: TOther; end; "
                               "TOuter = class Inner: TInner; end; implementation end.";
    const std::vector<std::string> units = {classes,  derived,    other,      list,    republished, arrays, global,
                                            strings,  generic,    enumerator, collection, current, subclass,
                                            vectors,  nested};
    const TRow rows[] = {
        {"element of an array variable", "program P; uses Oth, Der; var A: array of TMid; begin A[1].Own; end.",
         "Oth=unused Der=implementation"},
        {"element of an array of string parameter: no default property",
         "program P; uses Oth, Lst; procedure Q(const A: array of string); begin if A[0] = '' then; end; begin end.",
         "Oth=unused Lst=unused"},
        {"element through an array type", "program P; uses Oth, Der; var A: TMids; begin A[1].Own; end.",
         "Oth=unused Der=implementation"},
        {"two dimensions in one bracket",
         "program P; uses Oth, Der; var A: array [0..1, 0..1] of TMid; begin A[0, 1].Own; end.",
         "Oth=unused Der=implementation"},
        {"two dimensions, two brackets",
         "program P; uses Oth, Der; var A: array [0..1] of array [0..1] of TMid; begin A[0][1].Own; end.",
         "Oth=unused Der=implementation"},
        {"ancestor's member of an element", "program P; uses Oth, Der, Cls; var A: array of TMid; begin A[0].Run; end.",
         "Oth=unused Der=implementation Cls=implementation"},
        {"default array property", "program P; uses Lst, Oth, Der; var L: TList2; begin L[0].Own; end.",
         "Lst=implementation Oth=implementation Der=unused"},
        {"index of an unknown value: every unit with a default property",
         "program P; uses Lst, Oth, Lost; begin GetThing[0].Own; end.",
         "Lst=implementation Oth=implementation Lost=unknown"},
        {"typecast", "program P; uses Oth, Der; var X: TObject; begin TMid(X).Own; end.",
         "Oth=unused Der=implementation"},
        {"with a variable of a known type", "program P; uses Oth, Der; var M: TMid; begin with M do Own; end.",
         "Oth=unused Der=implementation"},
        {"with an element", "program P; uses Oth, Der; var A: TMids; begin with A[0] do begin Own; end; end.",
         "Oth=unused Der=implementation"},
        {"with two targets", "program P; uses Oth, Lst, Der; var M: TMid; L: TList2; begin with L, M do Own; end.",
         "Oth=unused Lst=implementation Der=implementation"},
        {"with: an ancestor's member, and names alone looked up alone",
         "program P; uses Oth, Der, Cls; var M: TMid; begin with M do Size := Ord(High(Integer)); end.",
         "Oth=unused Der=implementation Cls=implementation"},
        {"with a chain after it", "program P; uses Oth, Der; var M: TMid; O: TOther; begin with M do O.Own; end.",
         "Oth=implementation Der=implementation"},
        {"with over a member of the target before, and a chain after it",
         "program P; uses Oth, Nst, Der; var O: TOuter; begin with O do with Inner do Thing.Own; end.",
         "Oth=implementation Nst=implementation Der=unused"},
        {"with: a member of a known target hides a unit's name",
         "program P; uses Glo, Oth; var O: TOther; begin with O do Own; end.", "Glo=unused Oth=implementation"},
        {"with: a name no known target has is looked up alone",
         "program P; uses Glo, Oth; var O: TOther; begin with O do begin Own; Run; end; end.",
         "Glo=unused Oth=implementation"},
        {"with an unknown target: the name alone as well",
         "program P; uses Glo, Lost; begin with GetThing do Own; end.", "Glo=implementation Lost=unknown"},
        {"with an unknown target: every unit with the member",
         "program P; uses Oth, Der, Lost; begin with GetThing do Own; end.",
         "Oth=implementation Der=implementation Lost=unknown"},
        {"with X as T: a T", "program P; uses Oth, Der; var X: TObject; begin with X as TMid do Own; end.",
         "Oth=unused Der=implementation"},
        {"(X as T).Member: a T's", "program P; uses Oth, Der; var X: TObject; begin (X as TMid).Own; end.",
         "Oth=unused Der=implementation"},
        {"with X + Y is not followed", "program P; uses Oth, Der; var X: TMid; begin with X + X do Own; end.",
         "Oth=implementation Der=implementation"},
        {"with (A - B) do: the result of the operator declared for their types",
         "program P; uses Vec, Cls; var A, B: TVec; begin with (A - B) do if Size = 0 then; end.",
         "Vec=implementation Cls=unused"},
        {"with (A - B) do over parameters",
         "program P; uses Vec, Cls; procedure Q(const A, B: TVec); begin with (A - B) do if Size = 0 then; end; "
         "begin end.",
         "Vec=implementation Cls=unused"},
        {"a type no file read declares has none of their members",
         "program P; uses Oth, Lost; var R: TLostThing; begin R.Own; end.", "Oth=unused Lost=unknown"},
        {"a with's names end with its statement",
         "program P; uses Oth, Der, Lost; procedure Q; begin with GetThing do Run; with GetThing do begin Run; end; "
         "Own; end; begin Q; end.",
         "Oth=unused Der=unused Lost=unknown"},
        {"a with over a repeat: to the routine's end",
         "program P; uses Oth, Der, Lost; procedure Q; begin with GetThing do repeat Run; Own; until True; end; "
         "begin Q; end.",
         "Oth=implementation Der=implementation Lost=unknown"},
        {"what a pointer points to", "program P; uses Oth, Der; type PMid = ^TMid; var P: PMid; Q: ^TMid; "
         "begin P^.Own; Q^.Own; end.", "Oth=unused Der=implementation"},
        {"T.Create gives a T", "program P; uses Oth, Der; begin TMid.Create.Own; with TMid.Create do Own; end.",
         "Oth=unused Der=implementation"},
        {"a string indexed is a character", "program P; uses Lst, Der; var S: string; M: TMid; "
         "begin if S[1] = 'a' then M.Own; end.", "Lst=unused Der=implementation"},
        {"the brackets of an array property are its index",
         "program P; uses Arr, Oth, Der, Lst; var A: TArr; begin A.Things[0].Own; A.Cells[0, 1].Own; end.",
         "Arr=implementation Oth=implementation Der=unused Lst=unused"},
        {"with an unknown target: a name nothing has as a member is looked up alone",
         "program P; uses Oth, Der, Lost; var X: TObject; begin with GetThing do TOther(X).Own; end.",
         "Oth=implementation Der=unused Lost=unknown"},
        {"a default property of a type not written as a name: its unit, and no other's",
         "program P; uses Str, Lst, Der; var S: TStr; begin if S[0] = 'a' then; end.",
         "Str=implementation Lst=unused Der=unused"},
        {"a typed constant or initialized variable has its type: a string's index is a character, an "
         "array's its element",
         "program P; uses Str, Lst; const C: string = 'x'; N: array [0..1] of string = ('a', 'b'); "
         "var V: string = #$EF#$BF; begin if (C[1] = 'a') or (N[0] = 'b') or (V[1] = 'c') then; end.",
         "Str=unused Lst=unused"},
        {"a typed pointer indexed: the element it points at",
         "program P; uses Lst, Der; type PMid = ^TMid; PMids = ^PMid; var L: PMids; begin L[1]^.Own; end.",
         "Lst=unused Der=implementation"},
        {"a field of an array type indexed in a method",
         "program P; uses Lst, Der; type TF = class A: array of TMid; procedure Go; end; "
         "procedure TF.Go; begin A[0].Own; end; begin end.",
         "Lst=unused Der=implementation"},
        {"a local after `with` is the local where no target has such a member",
         "program P; uses Lst, Der; var M: TMid; procedure Q(Items: Integer); begin with M do Items := 1; end; "
         "begin Q(0); end.",
         "Lst=unused Der=implementation"},
        {"an ancestor specialized from a generic is followed",
         "program P; uses Lst, Gen; type TMy = class(specialize TGList<Integer>) procedure Go; end; "
         "procedure TMy.Go; begin if Items[0] = 0 then; end; begin end.",
         "Lst=unused Gen=implementation"},
        {"a parameter of an array type indexed: its element",
         "program P; uses Lst, Der; procedure Q(const A: array of TMid); begin A[0].Own; end; begin end.",
         "Lst=unused Der=implementation"},
        {"a string parameter or result indexed: a character",
         "program P; uses Lst; function F(const S: string): string; begin Result := S; "
         "if (Result[1] = 'a') or (S[1] = 'b') then; end; begin F(''); end.",
         "Lst=unused"},
        {"with: a target's array property whose type is not a name",
         "program P; uses Str, Lst; var S: TStr; begin with S do if Strings[0] = 'a' then; end.",
         "Str=implementation Lst=unused"},
        {"Result in a procedure nested in a function is the function's",
         "program P; uses Oth, Der; function F: TMid; procedure Q; begin Result.Own; end; begin Q; end; begin end.",
         "Oth=unused Der=implementation"},
        {"a pointer type declared in a routine leads to its record",
         "program P; uses Oth, Der; procedure Q; type PO = ^TOther; var P: PO; begin P^.Own; end; begin Q; end.",
         "Oth=implementation Der=unused"},
        {"with: a chain whose head is a target's member is followed through that target alone",
         "program P; uses Oth, Der, Pub, Cls; var X: TPub; begin with X do Size.Own; end.",
         "Oth=implementation Der=unused Pub=implementation Cls=unused"},
        {"with (X as T): a T", "program P; uses Oth, Der; var X: TObject; begin with (X as TMid) do Own; end.",
         "Oth=unused Der=implementation"},
        {"for-in: the enumerator its GetEnumerator gives, and no other unit's Current",
         "program P; uses Enm, Col, Cur; var C: TCol; I: Integer; begin for I in C do; end.",
         "Enm=implementation Col=implementation Cur=unused"},
        {"for-in over an enumeration type: the language's own",
         "program P; uses Enm, Cur; var X: TE2; begin for X in TE2 do; end.", "Enm=unused Cur=implementation"},
        {"a parent written with its unit is that unit's",
         "program P; uses Oth, Sub; var M: TMid; begin M.Own; end.", "Oth=unused Sub=implementation"},
        {"a set after `in` indexes nothing",
         "program P; uses Lst, Der; var M: TMid; begin if M.Size in [1, 2] then M.Own; end.",
         "Lst=unused Der=implementation"},
        {"a field named as a unit is found before the unit",
         "program P; uses Oth, Der, Cls; type TF = class Der: TMid; procedure Go; end; "
         "procedure TF.Go; begin Der.Run; end; begin end.",
         "Oth=unused Der=implementation Cls=implementation"},
        {"a property published again is the descendant's, of the ancestor's type",
         "program P; uses Oth, Der, Pub, Cls; var X: TPub; begin X.Size.Own; X.Run; end.",
         "Oth=implementation Der=unused Pub=implementation Cls=implementation"},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(Needs(units, row.File), row.Expected) << row.What;
}

// For operands of a record with a class operator, the compiler takes that one before a global
// operator declared the same way, and the global's unit is not used.
TEST(NameUsesTest, RecordsOwnOperatorComesFirst)
{
    const std::string record = "unit T; interface type TV = record X: Integer; "
                               "class operator + (const L, R: TV): TV; end; implementation "
                               "class operator TV.+ (const L, R: TV): TV; begin end; end.";
    const std::string global = "unit O; interface uses T; operator + (const L, R: TV) Z: TV; "
                               "operator - (const L, R: TV) Z: TV; implementation "
                               "operator + (const L, R: TV) Z: TV; begin end; "
                               "operator - (const L, R: TV) Z: TV; begin end; end.";
    EXPECT_EQ(Needs({record, global}, "program P; uses T, O; var V: TV; begin V := V + V; end."),
              "T=implementation O=unused");
    EXPECT_EQ(Needs({record, global}, "program P; uses T, O; var V: TV; begin V := V - V; end."),
              "T=implementation O=implementation");
    // The system unit's points have an equality of their own.
    const std::string points = "unit G; interface operator = (const A, B: TPoint): Boolean; implementation "
                               "operator = (const A, B: TPoint): Boolean; begin Result := True; end; end.";
    EXPECT_EQ(Needs({points}, "program P; uses G; var A, B: TPoint; begin if A = B then Halt; end."), "G=unused");
}

// An assignment operator converts to its result type: the file needs it only where a value of
// that type is wanted, which it sees itself or through another unit that speaks of that type.
TEST(NameUsesTest, ConversionServesWhereItsResultIsWanted)
{
    const std::string conversion = "unit C; interface type TF = record X: Double; end; "
                                   "operator := (const A: TPoint): TF; implementation "
                                   "operator := (const A: TPoint): TF; begin end; end.";
    const std::string holder = "unit D; interface uses C; var Shared: TF; implementation end.";
    const std::string plain = "unit E; interface var Count: Integer; implementation end.";
    EXPECT_EQ(Needs({conversion, plain}, "program P; uses C, E; var A: TPoint; begin Count := A.X; end."),
              "C=unused E=implementation");
    EXPECT_EQ(Needs({conversion, holder}, "program P; uses C, D; var A: TPoint; begin Shared := A; end."),
              "C=implementation D=implementation");
}

// ---- the pass over a build, against the compiler's own hints ----

namespace {

// The fixture program of tests/data/unused, built in the Pascal syntax.
TUnusedUnits FixtureFindings()
{
    TScanner scanner;
    scanner.PascalSyntax = true;
    scanner.HideSystemUnits = false;
    scanner.BuildProject(std::string(QUILLMONT_TEST_DATA) + "/unused/demo.lpr");
    return FindUnusedUnits(scanner);
}

} // namespace

TEST(UnusedUnitsTest, FixtureMatchesFreePascalsHints)
{
    // fpc -vh -B demo.lpr (Free Pascal 3.2.2):
    //   report.pas(5,14) Hint: Unit "MathX" not used in Report
    //   report.pas(11,6) Hint: Unit "Circles" not used in Report
    //   demo.lpr(3,23) Hint: Unit "MathX" not used in Demo
    //   demo.lpr(3,30) Hint: Unit "Counters" not used in Demo
    //   demo.lpr(3,48) Hint: Unit "Report" not used in Demo
    // Logger has an initialization section: the compiler says nothing of it.
    const TUnusedUnits found = FixtureFindings();
    std::vector<std::string> notUsed, other;
    for (const TUnusedUse& u : found.Uses) {
        const std::string file = std::filesystem::path(u.File).filename().string();
        (u.Kind == TUnusedKind::NotUsed ? notUsed : other)
            .push_back(file + "(" + std::to_string(u.Line) + ") " + u.Unit);
        if (u.Kind != TUnusedKind::NotUsed)
            other.back() += std::string(" ") + UnusedKindText(u.Kind);
    }
    EXPECT_EQ(notUsed, (std::vector<std::string>{"demo.lpr(3) MathX", "demo.lpr(3) Counters", "demo.lpr(3) Report",
                                                 "report.pas(5) MathX", "report.pas(11) Circles"}));
    EXPECT_EQ(other, (std::vector<std::string>{"demo.lpr(3) Logger used for its initialization only",
                                               "report.pas(5) Counters could move to implementation",
                                               "report.pas(11) Logger used for its initialization only"}));
    EXPECT_EQ(found.FilesRead, 7u);
}

// The window runs the pass on a thread of its own and shows how far it is; the user may stop it.
TEST(UnusedUnitsTest, ProgressIsToldAndStopsThePass)
{
    TScanner scanner;
    scanner.PascalSyntax = true;
    scanner.HideSystemUnits = false;
    scanner.BuildProject(std::string(QUILLMONT_TEST_DATA) + "/unused/demo.lpr");
    const TUnusedUnits plain = FindUnusedUnits(scanner, nullptr);

    std::mutex lock;
    std::uint64_t calls = 0, lastDone = 0, lastTotal = 0;
    bool ordered = true;
    const TUnusedUnits told = FindUnusedUnits(scanner, nullptr, [&](std::uint64_t done, std::uint64_t total) {
        std::lock_guard<std::mutex> hold(lock);
        ++calls;
        ordered = ordered && done <= total;
        lastDone = std::max(lastDone, done);
        lastTotal = std::max(lastTotal, total);
        return true;
    });
    EXPECT_TRUE(ordered);
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_FALSE(told.Cancelled);
    EXPECT_EQ(UnusedUnitsText(told), UnusedUnitsText(plain));

    const TUnusedUnits stopped = FindUnusedUnits(scanner, nullptr, [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_TRUE(stopped.Uses.empty());
}

TEST(UnusedUnitsTest, CommandLineTextJsonAndExitStatus)
{
    TTempDir dir;
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    auto run = [&](const std::string& args, int& status) {
        const std::string cmd = "cd '" + dir.Path().string() + "' && '" QUILLMONT_SCAN_EXE "' " + args + " '" +
                                QUILLMONT_TEST_DATA + "/unused/demo.lpr' >'" + (dir / "out") + "' 2>/dev/null";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return dir.Read("out");
    };
    int status = -1;
    const std::string text = run("--unused", status);
    EXPECT_EQ(status, 0);
    const std::string demo = std::string(QUILLMONT_TEST_DATA) + "/unused/demo.lpr";
    const std::string report = std::string(QUILLMONT_TEST_DATA) + "/unused/report.pas";
    EXPECT_EQ(text, demo + "(3): unit MathX not used\n" + demo + "(3): unit Counters not used\n" + demo +
                        "(3): unit Logger used for its initialization only\n" + demo + "(3): unit Report not used\n" +
                        report + "(5): unit MathX not used\n" + report + "(5): unit Counters could move to implementation\n" +
                        report + "(11): unit Circles not used\n" + report + "(11): unit Logger used for its initialization only\n");
    const std::string json = run("--unused --format json", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json.rfind("{\"unused\": [\n  {\"file\": \"" + demo + "\", \"line\": 3, \"unit\": \"MathX\", \"kind\": \"not used\"},", 0), 0u);
    EXPECT_NE(json.find("\"kind\": \"could move to implementation\"}"), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 3), "]}\n");
    run("--unused --format dot", status);
    EXPECT_EQ(status, 2);
}

namespace {

// "FILE(LINE) UNIT KIND" for each finding of the program `main` in `dir`, the library's
// sources given.
std::vector<std::string> Findings(const TTempDir& dir, const std::string& main, const TLibrarySources* library)
{
    TScanner scanner;
    scanner.PascalSyntax = true;
    scanner.HideSystemUnits = false;
    scanner.BuildProject(dir / main);
    std::vector<std::string> out;
    for (const TUnusedUse& u : FindUnusedUnits(scanner, library).Uses)
        out.push_back(std::filesystem::path(u.File).filename().string() + "(" + std::to_string(u.Line) + ") " + u.Unit +
                      " " + UnusedKindText(u.Kind));
    return out;
}

} // namespace

TEST(UnusedUnitsTest, UnitStillBeingCompiledCountsAsNotUsed)
{
    // Free Pascal 3.2.2, fpc -vh -B p.lpr: in the first program B names A from its
    // implementation while A waits in its own implementation's clause for B: A's initialization
    // is not known yet and the compiler says "Unit "A" not used in B". In the second, A waits in
    // its interface's clause: the compiler compiles A afresh for B, and says nothing of A.
    // A's and C's initialization are known when the program is done.
    const std::string program = "program p;\nuses A, C;\nbegin\nend.\n";
    const std::string b = "unit B;\ninterface\nimplementation\nuses A;\nend.\n";
    const std::string c = "unit C;\ninterface\nimplementation\ninitialization\n  WriteLn('c');\nend.\n";
    struct TCase {
        const char* A;
        std::vector<std::string> Expected;
    } cases[] = {
        {"unit A;\ninterface\nprocedure Hello;\nimplementation\nuses B;\nprocedure Hello; begin end;\n"
         "initialization\n  Hello;\nend.\n",
         {"a.pas(5) B not used", "b.pas(4) A not used", "p.lpr(2) A used for its initialization only",
          "p.lpr(2) C used for its initialization only"}},
        {"unit A;\ninterface\nuses B;\nprocedure Hello;\nimplementation\nprocedure Hello; begin end;\n"
         "initialization\n  Hello;\nend.\n",
         {"a.pas(3) B not used", "b.pas(4) A used for its initialization only",
          "p.lpr(2) A used for its initialization only", "p.lpr(2) C used for its initialization only"}},
    };
    for (const TCase& test : cases) {
        TTempDir dir;
        dir.Write("p.lpr", program);
        dir.Write("a.pas", test.A);
        dir.Write("b.pas", b);
        dir.Write("c.pas", c);
        EXPECT_EQ(Findings(dir, "p.lpr", nullptr), test.Expected) << test.A;
    }
}

TEST(UnusedUnitsTest, LibrarySourcesForTheTarget)
{
    TTempDir dir;
    const std::string src = dir / "src";
    // The compiled units, a folder a package.
    dir.Write("units/rtl/baseunix.ppu", "");
    dir.Write("units/rtl/lonely.ppu", "");
    dir.Write("units/fcl-base/contnrs.ppu", "");
    dir.Write("units/fcl-base/nosource.ppu", "");
    // Their sources, with variants for other systems and processors, and examples.
    dir.Write("src/rtl/win/baseunix.pp", "win");
    dir.Write("src/rtl/unix/baseunix.pp", "unix");
    dir.Write("src/rtl/linux/ostypes.inc", "linux");
    dir.Write("src/rtl/win/ostypes.inc", "win");
    dir.Write("src/rtl/i386/cpu.inc", "i386");
    dir.Write("src/rtl/x86_64/cpu.inc", "x86_64");
    dir.Write("src/rtl/objpas/lonely.pp", "lonely");
    dir.Write("src/packages/fcl-base/examples/contnrs.pp", "example");
    dir.Write("src/packages/fcl-base/src/contnrs.pp", "contnrs");
    const TLibrarySources sources = TLibrarySources::Find(
        src, {dir / "units/rtl", dir / "units/fcl-base/", dir / "units/missing"}, "x86_64", "linux");
    EXPECT_EQ(sources.FileOf("BaseUnix"), src + "/rtl/unix/baseunix.pp");
    EXPECT_EQ(sources.FileOf("CONTNRS"), src + "/packages/fcl-base/src/contnrs.pp");
    EXPECT_EQ(sources.FileOf("lonely"), src + "/rtl/objpas/lonely.pp");
    EXPECT_EQ(sources.FileOf("nosource"), "");
    EXPECT_EQ(sources.FileOf("notalibraryunit"), "");
    std::string path, bytes;
    struct TInclude {
        const char* Name;
        const char* Includer;
        const char* Bytes; // null: not found
    } includes[] = {
        {"ostypes.inc", "/rtl/unix/baseunix.pp", "linux"},
        {"cpu", "/rtl/unix/baseunix.pp", "x86_64"},
        {"OSTYPES.INC", "/rtl/unix/baseunix.pp", "linux"},
        {"lonely.pp", "/rtl/unix/baseunix.pp", "lonely"},
        {"contnrs.pp", "/rtl/unix/baseunix.pp", nullptr}, // another package's
        {"nothere.inc", "/rtl/unix/baseunix.pp", nullptr},
    };
    for (const TInclude& inc : includes) {
        bytes.clear();
        const bool found = sources.FindInclude(inc.Name, src + inc.Includer, path, bytes);
        EXPECT_EQ(found, inc.Bytes != nullptr) << inc.Name;
        if (inc.Bytes) {
            EXPECT_EQ(bytes, inc.Bytes) << inc.Name;
        }
    }
    EXPECT_TRUE(TLibrarySources::Find(dir / "none", {dir / "units/rtl"}, "x86_64", "linux").Empty());
}

TEST(UnusedUnitsTest, LibraryUnitsJudgedFromTheirSources)
{
    TTempDir dir;
    dir.Write("units/fcl-base/contnrs.ppu", "");
    dir.Write("units/fcl-base/strutilsx.ppu", "");
    dir.Write("units/fcl-base/partial.ppu", "");
    dir.Write("units/fcl-base/deeper.ppu", "");
    dir.Write("src/packages/fcl-base/src/contnrs.pp",
              "unit Contnrs;\ninterface\nuses Deeper;\ntype\n  TObjectList = class\n  end;\nimplementation\nend.\n");
    dir.Write("src/packages/fcl-base/src/deeper.pp", "unit Deeper;\ninterface\nconst Depth = 1;\nimplementation\nend.\n");
    dir.Write("src/packages/fcl-base/src/strutilsx.pp",
              "unit StrUtilsX;\ninterface\nfunction Reverse(const S: string): string;\nimplementation\n"
              "function Reverse(const S: string): string; begin Result := S; end;\nend.\n");
    // What this one declares is not all known: one of its include files is missing.
    dir.Write("src/packages/fcl-base/src/partial.pp",
              "unit Partial;\ninterface\n{$I partialh.inc}\nimplementation\nend.\n");
    dir.Write("app/p.lpr", "program p;\nuses Contnrs, StrUtilsX, Partial, Deeper;\nvar L: TObjectList;\nbegin\nend.\n");
    const TLibrarySources sources =
        TLibrarySources::Find(dir / "src", {dir / "units/fcl-base"}, "x86_64", "linux");
    EXPECT_EQ(Findings(dir, "app/p.lpr", &sources),
              (std::vector<std::string>{"p.lpr(2) StrUtilsX not used", "p.lpr(2) Deeper not used"}));
    // Without the sources, none of them is judged.
    EXPECT_EQ(Findings(dir, "app/p.lpr", nullptr), std::vector<std::string>{});
}

TEST(UnusedUnitsTest, RequiredPackagesMainUnitsJudged)
{
    // lazbuild compiles each required package through its main unit NAME.pas, which names the
    // package's units. One the scan did not read is read from the package's folder (UB); one not
    // there is not judged, nor taken from the library (StrUtilsX).
    TTempDir dir;
    dir.Write("app/app.lpi", Lpi("", "", "<RequiredPackages Count=\"1\"><Item1><PackageName Value=\"dep\"/></Item1>"
                                         "</RequiredPackages>"));
    dir.Write("app/app.lpr", "program app;\nuses UA;\nbegin\n  Hello;\nend.\n");
    dir.Write("app/pkgs/dep/dep.lpk", "<CONFIG><Package><Name Value=\"dep\"/></Package></CONFIG>");
    dir.Write("app/pkgs/dep/dep.pas", "unit dep;\ninterface\nuses UA, UB, StrUtilsX;\nimplementation\nend.\n");
    dir.Write("app/pkgs/dep/ua.pas", "unit UA;\ninterface\nprocedure Hello;\nimplementation\nprocedure Hello; begin end;\nend.\n");
    dir.Write("app/pkgs/dep/ub.pas", "unit UB;\ninterface\nimplementation\nend.\n");
    dir.Write("units/fcl-base/strutilsx.ppu", "");
    dir.Write("src/packages/fcl-base/src/strutilsx.pp", "unit StrUtilsX;\ninterface\nimplementation\nend.\n");
    const TLibrarySources sources = TLibrarySources::Find(dir / "src", {dir / "units/fcl-base"}, "x86_64", "linux");
    EXPECT_EQ(Findings(dir, "app/app.lpi", &sources),
              (std::vector<std::string>{"dep.pas(3) UA not used", "dep.pas(3) UB not used"}));
}
