#include "pascal/UnitSymbols.h"

#include "core/FixedWord.h"
#include "core/Strings.h"
#include "pascal/PascalTokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <optional>

namespace {

template <std::size_t N>
bool InSorted(const std::string_view (&words)[N], std::string_view upper)
{
    return std::binary_search(words, words + N, upper);
}

// Reserved words of Free Pascal's OBJFPC and Delphi modes (and TP), sorted.
constexpr std::string_view ReservedWords[] = {
    "AND", "ARRAY", "AS", "ASM", "BEGIN", "CASE", "CLASS", "CONST", "CONSTRUCTOR", "DESTRUCTOR",
    "DISPINTERFACE", "DIV", "DO", "DOWNTO", "ELSE", "END", "EXCEPT", "EXPORTS", "FILE", "FINALIZATION",
    "FINALLY", "FOR", "FUNCTION", "GENERIC", "GOTO", "IF", "IMPLEMENTATION", "IN", "INHERITED",
    "INITIALIZATION", "INLINE", "INTERFACE", "IS", "LABEL", "LIBRARY", "MOD", "NIL", "NOT", "OBJECT", "OF",
    "ON", "OPERATOR", "OR", "OUT", "PACKED", "PROCEDURE", "PROGRAM", "PROPERTY", "RAISE", "RECORD",
    "REPEAT", "RESOURCESTRING", "SET", "SHL", "SHR", "SPECIALIZE", "STRING", "THEN", "THREADVAR", "TO",
    "TRY", "TYPE", "UNIT", "UNTIL", "USES", "VAR", "WHILE", "WITH", "XOR",
};

// The reserved words by length and first letter: a word is compared with the few of its bucket.
bool IsReserved(std::string_view upper)
{
    constexpr std::size_t MaxLength = 16;
    if (upper.size() < 2 || upper.size() >= MaxLength || upper[0] < 'A' || upper[0] > 'Z')
        return false;
    static const auto buckets = [] {
        std::array<std::vector<std::string_view>, MaxLength * 26> b;
        for (std::string_view w : ReservedWords)
            b[w.size() * 26 + static_cast<std::size_t>(w[0] - 'A')].push_back(w);
        return b;
    }();
    for (std::string_view w : buckets[upper.size() * 26 + static_cast<std::size_t>(upper[0] - 'A')])
        if (w == upper)
            return true;
    return false;
}

// Words that stand after a routine heading, in a property declaration or at the start of a
// class's member list with a meaning of their own: there they name nothing.
constexpr std::string_view DirectiveWords[] = {
    "ABSOLUTE", "ABSTRACT", "ALIAS", "ASSEMBLER", "AUTOMATED", "BITPACKED", "CDECL", "COMPILERPROC",
    "CPPDECL", "CVAR", "DEFAULT", "DEPRECATED", "DISPID", "DYNAMIC", "ENUMERATOR", "EXPERIMENTAL",
    "EXPORT", "EXTERNAL", "FAR", "FAR16", "FINAL", "FORWARD", "HARDFLOAT", "HELPER", "IMPLEMENTS",
    "INDEX", "INTERNCONST", "INTERNPROC", "INTERRUPT", "IOCHECK", "LOCAL", "MESSAGE", "MS_ABI_CDECL",
    "MS_ABI_DEFAULT", "MWPASCAL", "NAME", "NEAR", "NODEFAULT", "NORETURN", "NOSTACKFRAME", "OLDFPCCALL",
    "OVERLOAD", "OVERRIDE", "PASCAL", "PLATFORM", "PRIVATE", "PROTECTED", "PUBLIC", "PUBLISHED", "READ",
    "READONLY", "REFERENCE", "REGISTER", "REINTRODUCE", "RTLPROC", "SAFECALL", "SAVEREGISTERS", "SEALED",
    "SOFTFLOAT", "STATIC", "STDCALL", "STORED", "STRICT", "SYSCALL", "SYSV_ABI_CDECL", "SYSV_ABI_DEFAULT",
    "UNIMPLEMENTED", "VARARGS", "VECTORCALL", "VIRTUAL", "WEAKEXTERNAL", "WINAPI", "WRITE", "WRITEONLY",
};

// Types that never need finalizing, and types that always do.
constexpr std::string_view PlainTypes[] = {
    "ANSICHAR", "BOOLEAN", "BOOLEAN16", "BOOLEAN32", "BOOLEAN64", "BOOLEAN8", "BYTE", "BYTEBOOL",
    "CARDINAL", "CBOOL", "CCHAR", "CDOUBLE", "CFLOAT", "CHAR", "CINT", "CINT16", "CINT32", "CINT64",
    "CINT8", "CLONG", "CLONGLONG", "CODEPOINTER", "COMP", "CSCHAR", "CSHORT", "CSINT", "CSIZE_T",
    "CSLONG", "CSSIZE_T", "CUCHAR", "CUINT", "CUINT16", "CUINT32", "CUINT64", "CUINT8", "CULONG",
    "CULONGLONG", "CURRENCY", "CUSHORT", "DOUBLE", "DWORD", "EXTENDED", "HRESULT", "INT16", "INT32",
    "INT64", "INT8", "INTEGER", "LONGBOOL", "LONGINT", "LONGWORD", "NATIVEINT", "NATIVEUINT",
    "PANSICHAR", "PBYTE", "PCHAR", "PINTEGER", "POINTER", "PTRINT", "PTRUINT", "PUCS4CHAR", "PWIDECHAR",
    "QWORD", "QWORDBOOL", "REAL", "SHORTINT", "SHORTSTRING", "SINGLE", "SIZEINT", "SIZEUINT", "SMALLINT",
    "TCLASS", "TDATETIME", "TEXT", "TEXTFILE", "TGUID", "THANDLE", "TOBJECT", "UCS2CHAR", "UCS4CHAR",
    "UINT16", "UINT32", "UINT64", "UINT8", "UNICODECHAR", "UTF8CHAR", "VALREAL", "WIDECHAR", "WORD",
    "WORDBOOL",
};
constexpr std::string_view ManagedTypes[] = {
    "ANSISTRING", "IDISPATCH", "IINTERFACE", "IUNKNOWN", "OLEVARIANT", "RAWBYTESTRING", "STRING",
    "UNICODESTRING", "UTF8STRING", "VARIANT", "WIDESTRING",
};

bool IsDirectiveWord(std::string_view upper) { return InSorted(DirectiveWords, upper); }

// The type key of a type written as `words` (capitals; symbols as themselves): "!M" for a type
// that needs finalizing or may, "!U" for one that never does, else the name of the type it
// stands for. `parts` are the keys of a record's or object's fields when the words are one.
void TypeKeys(const std::vector<std::string>& words, const std::vector<std::string>& parts,
              std::vector<std::string>& keys)
{
    std::size_t i = 0;
    for (;;) {
        while (i < words.size() && (words[i] == "PACKED"_w || words[i] == "BITPACKED"_w || words[i] == "TYPE"_w ||
                                    words[i] == "SPECIALIZE"_w))
            ++i;
        if (i >= words.size()) {
            keys.push_back("!M");
            return;
        }
        if (words[i] != "ARRAY"_w)
            break;
        // A dynamic array needs finalizing; a static one as its elements do.
        if (i + 1 < words.size() && words[i + 1] == "OF"_w) {
            keys.push_back("!M");
            return;
        }
        std::size_t depth = 0, of = 0;
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            if (words[j] == "["_w || words[j] == "("_w)
                ++depth;
            else if ((words[j] == "]"_w || words[j] == ")"_w) && depth > 0)
                --depth;
            else if (words[j] == "OF"_w && depth == 0) {
                of = j;
                break;
            }
        }
        if (of == 0) {
            keys.push_back("!M");
            return;
        }
        i = of + 1;
    }
    const std::string& w = words[i];
    if (w == "RECORD"_w || w == "OBJECT"_w) {
        if (parts.empty())
            keys.push_back("!U");
        keys.insert(keys.end(), parts.begin(), parts.end());
        return;
    }
    if (w == "STRING"_w) {
        keys.push_back(i + 1 < words.size() && words[i + 1] == "["_w ? "!U" : "!M");
        return;
    }
    if (w == "^"_w || w == "SET"_w || w == "("_w || w == "FILE"_w || w == "PROCEDURE"_w || w == "FUNCTION"_w || w == "CLASS"_w ||
        w == "-"_w || w == "'"_w || w == "#"_w || (w[0] >= '0' && w[0] <= '9') || w[0] == '$' || w[0] == '%') {
        keys.push_back("!U");
        return;
    }
    if (w == "REFERENCE"_w || w == "INTERFACE"_w || w == "DISPINTERFACE"_w) {
        keys.push_back("!M");
        return;
    }
    // A name, perhaps dotted (Unit.Name) or a range between two names.
    std::size_t last = i;
    while (last + 2 < words.size() && words[last + 1] == "."_w && words[last + 2] != "."_w)
        last += 2;
    if (last + 1 < words.size() && words[last + 1] == "."_w ) {
        keys.push_back("!U"); // Low..High
        return;
    }
    const std::string& name = words[last];
    if (InSorted(PlainTypes, name))
        keys.push_back("!U");
    else if (InSorted(ManagedTypes, name))
        keys.push_back("!M");
    else
        keys.push_back(name);
}

// Operator names of class operators and of `operator` declarations, as op* bits.
std::uint32_t OperatorBits(std::string_view upper)
{
    struct TOp {
        std::string_view Name;
        std::uint32_t Bits;
    };
    static constexpr TOp ops[] = {
        {"+", opPlus}, {"-", opMinus}, {"*", opStar}, {"**", opPower}, {"/", opSlash}, {"=", opEqual}, {"<", opLess},
        {">", opGreater}, {":", opAssign}, {"ADD", opPlus}, {"POSITIVE", opPlus}, {"INC", opPlus},
        {"SUBTRACT", opMinus}, {"NEGATIVE", opMinus}, {"DEC", opMinus}, {"MULTIPLY", opStar}, {"DIVIDE", opSlash},
        {"INTDIVIDE", opDiv}, {"DIV", opDiv}, {"MODULUS", opMod}, {"MOD", opMod}, {"EQUAL", opEqual},
        {"NOTEQUAL", opLess | opGreater}, {"LESSTHAN", opLess}, {"LESSTHANOREQUAL", opLess},
        {"GREATERTHAN", opGreater}, {"GREATERTHANOREQUAL", opGreater}, {"LOGICALAND", opAnd}, {"AND", opAnd},
        {"BITWISEAND", opAnd}, {"LOGICALOR", opOr}, {"OR", opOr}, {"BITWISEOR", opOr}, {"LOGICALXOR", opXor},
        {"BITWISEXOR", opXor}, {"XOR", opXor}, {"LOGICALNOT", opNot}, {"NOT", opNot}, {"LEFTSHIFT", opShl},
        {"SHL", opShl}, {"RIGHTSHIFT", opShr}, {"SHR", opShr}, {"IN", opIn},
    };
    for (const TOp& op : ops)
        if (op.Name == upper)
            return op.Bits;
    // Implicit, Explicit, :=, Enumerator, management operators and the rest: no token shows them.
    return opHidden;
}

// Reads the tokens of one file and fills a TModuleSymbols. Nesting lives on frames_, an explicit
// stack; a declaration's state is saved on a frame while a structure or routine inside it is read.
class TSymbolReader final : public IPascalEvents {
public:
    TSymbolReader(std::string_view text, const TSymbolIncludeLoader& load, bool bodies)
        : text_(text), load_(load), bodies_(bodies)
    {
    }

    TModuleSymbols Result;

    void Finish()
    {
        if (inOperand_ == 3)
            AddInLeft(inLeft_);
        FlushPending();
        if (initTokensLost_)
            Result.InitTokens.clear();
        Result.Incomplete = !frames_.empty() || overflow_ > 0 || decl_.Phase != TPhase::Start;
    }

    // ---- IPascalEvents ----
    void Unit(std::string_view name, std::string_view inPath) override
    {
        (void)inPath;
        if (inContains_)
            return;
        Result.Uses.push_back({std::string(name), nameLine_, section_ == Interface});
    }
    void Implementation() override {}
    void Form() override {}
    bool LoadInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override
    {
        return load_ && load_(name, includer, path, bytes);
    }
    void Status(const std::string&) override {}
    bool WantsText() const override { return true; }

    void Text(const TPascalToken& t, std::size_t depth) override
    {
        // A routine's body passed over: only the words that open and close its blocks count,
        // and the end of the body is read as any end is.
        if (skipDepth_ > 0 && !SkippedBodyEnds(t))
            return;
        if (depth == 1)
            AdvanceLine(t.Text.data());
        if (inOperand_ != 0)
            InOperand(t);
        if (!withScopes_.empty() && !withScopes_.back().Started)
            StartWithStatement(t);
        Token(t);
        // What a `with` names, token by token up to its `do` or `,` (WithTarget).
        if (withHead_ && !skipHeadToken_ && withHeadTokens_.size() < 8)
            withHeadTokens_.push_back(t.Kind == TPascalTokenKind::Identifier && !t.Escaped ? upper_ : std::string(t.Text));
        else if (withHead_ && !skipHeadToken_)
            withHeadTokens_.push_back("?");
        skipHeadToken_ = false;
        if (!withScopes_.empty())
            EndWithStatements(t);
        // The token before the next one, kept as a copy: an include file's text is gone once
        // the file has been read.
        prev2Kind_ = prevKind_;
        prev2_.swap(prev_);
        prevKind_ = t.Kind;
        if (t.Kind == TPascalTokenKind::Identifier && !t.Escaped) {
            prev_.swap(upper_); // the next token writes upper_ anew
        } else if (t.Text.size() <= 2) { // a short token (mostly a symbol): kept inline
            prev_.clear();
            for (const char c : t.Text)
                prev_.push_back(c);
        } else {
            prev_.assign(t.Text);
        }
        prevEscaped_ = t.Escaped;
    }

private:
    enum TSection : std::uint8_t { Heading, Interface, Rest };
    enum class TDeclKind : std::uint8_t { None, Const, Type, Var, Label, Exports, Property, Params };
    enum class TPhase : std::uint8_t {
        Start,   // a declaration may start: names pile up in pending_
        Expr,    // after `:` or `=`: a type or value up to the `;`
        Routine, // a routine's heading, up to its `;`
        Struct,  // after CLASS, OBJECT, INTERFACE...: what follows decides whether a body does
    };
    struct TDecl {
        TDeclKind Kind = TDeclKind::None;
        TPhase Phase = TPhase::Start;
        int Depth = 0;          // ( and [ open in the expression
        bool TypedConst = false;
        bool CharString = false; // the expression starts with a string of one character
        std::size_t ValueAt = ~std::size_t{0}; // a typed constant's or variable's value: its first word
        bool Names = false;     // the declaration's names were declared (pending_ emptied into them)
        int EnumDepth = -1;     // depth of the parentheses of an enumeration being declared
        std::int64_t EnumCount = 0; // its values so far
        bool EnumValued = false;    // some of them given a value of their own
        bool EnumItem = false;  // an enumeration value may stand next
        bool Indexed = false;   // a property with an index list
        std::vector<std::string> Words; // the expression's first words, for its type key
        std::vector<std::string> Parts; // the field keys of a record or object in the expression
        std::vector<std::string> Declared; // the names declared, for Types and the field keys
        // A routine heading.
        std::string RoutineName;
        bool Method = false;
        bool Constructor = false; // a constructor (not a class constructor)
        bool Operator = false;
        int ParamDepth = 0;
        // After CLASS/OBJECT/INTERFACE in an expression.
        int StructState = 0;
        bool StructIsRecord = false;
        bool StructHelper = false;
        std::string StructWord;
        std::string StructParent;
        std::string MethodClass;
        std::string ResultType;
        std::vector<std::string> ParamTypes;
    };
    enum class TFrameKind : std::uint8_t { Routine, Body, Block, Struct };
    struct TFrame {
        TFrameKind Kind = TFrameKind::Block;
        bool MemberScope = false; // names alone may be members here (method, `with`, class body)
        bool UnitInit = false;    // a unit's `begin` block
        bool Record = false;      // a record or object (its fields decide whether it is managed)
        bool Interface = false;   // a COM interface
        bool Body = false;        // Routine: its `begin` has come
        std::string Name;         // Routine: its name, for a bare `inherited`
        std::string Class;        // Routine: the class of a method; Struct: the type's name
        std::string ResultType;   // Routine: a function's result type
        bool Function = false;    // Routine: it has a result (written with a type or not)
        TNameSet Locals; // Routine: its parameters and local names
        std::unordered_map<std::string, std::string> LocalTypes; // Routine: their type names
        TNameSet LocalSets; // Routine: its locals declared `set of T`
        TStructInfo Info;         // Struct: what it declares
        TDecl Saved;              // the declaration the frame interrupted
        std::vector<std::string> FieldKeys;
        std::string WithTargets;  // Routine with MemberScope: what its `with` statements name, "T;"
        int Variant = 0;          // Struct: parentheses of variant parts open
        std::vector<int> Labels;  // Struct: the levels of Variant where a variant part's labels stand
    };

    static TFrame Frame(TFrameKind kind)
    {
        TFrame f;
        f.Kind = kind;
        return f;
    }

    static constexpr std::size_t MaxFrames = 1u << 16;
    static constexpr std::size_t MaxWords = 64;

    // ---- initialization ----
    // A token of the unit's initialization, finalization or `begin` block, at its own level.
    void InitToken(const TPascalToken& t, const std::string& text)
    {
        if (initTokensLost_)
            return;
        if (Result.InitTokens.size() >= 512) {
            initTokensLost_ = true;
            return;
        }
        Result.InitTokens.push_back(t.Kind == TPascalTokenKind::String ? std::string("'") : text);
    }

    // A word of code (in capitals) that opens a block closed by an `end`.
    static bool OpensBlock(std::string_view upper)
    {
        return upper == "BEGIN"_w || upper == "CASE"_w || upper == "TRY"_w || upper == "ASM"_w;
    }
    // A token of a body passed over: true at the end that closes the body.
    bool SkippedBodyEnds(const TPascalToken& t)
    {
        if (t.Kind != TPascalTokenKind::Identifier || t.Escaped || t.Text.size() < 3 || t.Text.size() > 5)
            return false;
        UpperCaseInto(upper_, t.Text);
        if (OpensBlock(upper_))
            ++skipDepth_;
        else if (upper_ == "END"_w)
            --skipDepth_;
        return skipDepth_ == 0;
    }

    // ---- lines ----
    void AdvanceLine(const char* at)
    {
        if (at < text_.data() || at > text_.data() + text_.size())
            return;
        const std::size_t offset = static_cast<std::size_t>(at - text_.data());
        if (offset < lineOffset_)
            return;
        line_ += static_cast<std::size_t>(std::count(text_.data() + lineOffset_, at, '\n'));
        lineOffset_ = offset;
    }

    // ---- where names go ----
    TNameRefs& Refs() { return Result.Refs[section_ == Interface ? 0 : 1]; }
    bool InStruct() const { return structs_ > 0; }
    bool AtUnitLevel() const { return routines_ == 0 && structs_ == 0; }

    // The class whose members names alone may be: of the innermost method or class declaration.
    const std::string& SelfClass() const
    {
        static const std::string none;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if ((it->Kind == TFrameKind::Routine || it->Kind == TFrameKind::Struct) && !it->Class.empty())
                return it->Class;
        return none;
    }

    void RefName(const std::string& upper) { RefName(upper, TNameSet::Hash(upper)); }
    // As RefName, with the name's hash: the sets asked about one name share it.
    void RefName(const std::string& upper, std::uint64_t hash)
    {
        TNameRefs& r = Refs();
        if (memberScopes_ > 0) {
            // In a `with` statement: perhaps a member of what it names, perhaps a unit's name
            // (TResolver::WithName looks it up as one where no target has such a member).
            const bool local = Hidden(upper, hash);
            auto& entries = local ? r.WithLocals : r.WithNames;
            if (!WithKey(upper) || entries.size() >= 100000) {
                r.Plain.insert(upper, hash);
                r.Members.insert(upper, hash);
            } else {
                entries.insert(key_);
            }
            return;
        }
        if (Hidden(upper, hash))
            return;
        // In a method or a class declaration the class's members come first: looked up there,
        // and alone only when the class has none of that name (TResolver::SelfName).
        const std::string& self = SelfClass();
        if (!self.empty() && r.SelfNames.size() < 100000) {
            r.SelfNames.insert(Key(self, upper));
            return;
        }
        r.Plain.insert(upper, hash);
        if (structs_ > 0)
            r.Members.insert(upper, hash);
    }
    void RefMember(const std::string& upper) { Refs().Members.insert(upper); }

    // `property Text;`, published again: a property of this class from now on (its type the
    // ancestor's), which refers to the ancestor's.
    void Republished(const std::string& name)
    {
        if (TFrame* st = TopStruct(); st && !st->Class.empty() && !st->Info.Parent.empty())
            Refs().InheritedNames.insert(Key(st->Class, name));
        else
            RefMember(name);
        if (TopStruct())
            Declare(name);
    }

    TFrame* TopStruct()
    {
        return !frames_.empty() && frames_.back().Kind == TFrameKind::Struct ? &frames_.back() : nullptr;
    }

    // A name a declaration declares here.
    void Declare(const std::string& upper)
    {
        if (TFrame* s = TopStruct(); s && s->Info.Members.size() < 100000)
            s->Info.Members.insert(upper);
        DeclareLocal(upper);
        if (section_ != Interface || routines_ > 0)
            return;
        if (structs_ > 0)
            Result.Members.insert(upper);
        else if (decl_.Kind != TDeclKind::Params && decl_.Kind != TDeclKind::Label)
            Result.Globals.insert(upper);
    }

    // A name the file itself declares here, outside structures: it hides a used unit's name
    // of the same spelling for the rest of its routine (or file).
    void DeclareLocal(const std::string& upper)
    {
        if (structs_ > 0 || routineName_)
            return;
        if (frames_.empty()) {
            if (fileNames_.size() < 1000000)
                fileNames_.insert(upper);
            return;
        }
        if (frames_.back().Kind == TFrameKind::Routine && frames_.back().Locals.size() < 100000)
            frames_.back().Locals.insert(upper);
    }

    // True when `upper` is a local of a routine around this point or a name the file declared
    // before it: the compiler finds that first.
    bool Hidden(const std::string& upper, std::uint64_t hash) const
    {
        if (fileNames_.contains(upper, hash))
            return true;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->Kind == TFrameKind::Routine && it->Locals.contains(upper, hash))
                return true;
        return false;
    }

    // ---- frames ----
    void Push(TFrame frame)
    {
        if (frames_.size() >= MaxFrames) {
            ++overflow_;
            return;
        }
        if (frame.Kind == TFrameKind::Struct)
            ++structs_;
        if (frame.Kind == TFrameKind::Routine)
            ++routines_;
        if (frame.MemberScope)
            ++memberScopes_;
        frames_.push_back(std::move(frame));
    }
    // Pushes a block or a routine's body: a frame of that kind and nothing else, made in place
    // (a frame holds a structure's and a routine's tables, empty here).
    void PushFrame(TFrameKind kind)
    {
        if (frames_.size() >= MaxFrames) {
            ++overflow_;
            return;
        }
        frames_.emplace_back().Kind = kind;
    }
    // Pops the top frame; false when none was open.
    bool Pop(TFrame* popped = nullptr)
    {
        if (overflow_ > 0) {
            --overflow_;
            return true;
        }
        if (frames_.empty())
            return false;
        TFrame& f = frames_.back();
        if (f.Kind == TFrameKind::Struct)
            --structs_;
        if (f.Kind == TFrameKind::Routine)
            --routines_;
        if (f.MemberScope)
            --memberScopes_;
        if (popped)
            *popped = std::move(f);
        frames_.pop_back();
        return true;
    }
    TFrame* Top() { return frames_.empty() ? nullptr : &frames_.back(); }
    bool InCode() const
    {
        return !frames_.empty() ? (frames_.back().Kind == TFrameKind::Body || frames_.back().Kind == TFrameKind::Block)
                                : topCode_;
    }

    // `for X in C do`: C's GetEnumerator and what it gives, MoveNext and Current, looked up
    // through C's type where C is a chain; otherwise any structure's members of those names.
    void ForInCollection()
    {
        const bool chain = !chain_.empty() && chain_.size() < 256 && callees_.size() + 1 == forInAt_;
        forInAt_ = 0;
        if (chain && Chained(chain_ + ".GETENUMERATOR().MOVENEXT") && Chained(chain_ + ".GETENUMERATOR().CURRENT"))
            return;
        RefMember("GETENUMERATOR");
        RefMember("MOVENEXT");
        RefMember("CURRENT");
    }

    // A chain of members or indexes written: in Chains, or in WithChains after a `with`. False
    // when it is too long to keep.
    bool Chained(const std::string& chain)
    {
        TNameRefs& r = Refs();
        if (memberScopes_ == 0) {
            r.Chains.insert(Key(SelfClass(), chain));
            return true;
        }
        if (!WithKey(chain) || r.WithChains.size() >= 100000)
            return false;
        r.WithChains.insert(key_);
        return true;
    }

    // The first token of the statement after a `with`'s `do`: a block (begin, try, case) is the
    // statement up to its end; a repeat or another statement up to the `;` at the with's depth
    // (or an end closing what holds it). A repeat keeps the scope to the routine's end.
    void StartWithStatement(const TPascalToken& t)
    {
        TWithScope& w = withScopes_.back();
        if (!w.Do)
            return;
        w.Started = true;
        if (t.Kind != TPascalTokenKind::Identifier || t.Escaped)
            return;
        const std::string upper = UpperCase(t.Text);
        if (upper == "REPEAT"_w || upper == "ASM"_w)
            w.Forever = true;
    }

    // Ends the `with` scopes whose statement `t` ended.
    void EndWithStatements(const TPascalToken& t)
    {
        const bool semicolon = t.Kind == TPascalTokenKind::Symbol && t.Text == ";"_w;
        while (!withScopes_.empty()) {
            TWithScope& w = withScopes_.back();
            if (w.Frame >= frames_.size()) { // its routine is done
                withScopes_.pop_back();
                continue;
            }
            if (!w.Started || w.Forever || !(frames_.size() < w.Depth || (semicolon && frames_.size() == w.Depth)))
                return;
            TFrame& f = frames_[w.Frame];
            f.WithTargets.resize(std::min(f.WithTargets.size(), w.TargetsLength));
            if (!w.WasScope && f.MemberScope) {
                f.MemberScope = false;
                --memberScopes_;
            }
            withScopes_.pop_back();
        }
    }

    // The keys of the name tables, built in one buffer reused from reference to reference (a
    // table copies one only when it is new): "CLASS\tNAME".
    const std::string& Key(std::string_view self, std::string_view name)
    {
        key_.assign(self);
        key_ += '\t';
        key_ += name;
        return key_;
    }
    // "CLASS\tT1;T2;\tNAME" in key_, T1;T2; what the routine's `with` statements name; false
    // when that is too long to keep.
    bool WithKey(std::string_view name)
    {
        key_.assign(SelfClass());
        key_ += '\t';
        const std::size_t start = key_.size();
        for (const TFrame& f : frames_)
            if (f.MemberScope)
                key_ += f.WithTargets;
        if (key_.size() - start > 4096)
            return false;
        key_ += '\t';
        key_ += name;
        return true;
    }

    // What a `with` names, as chain_ holds it: kept on the frame WithSeen marked.
    void WithTarget()
    {
        // with (A - B) do: "(A-B)", the result of an operator on two names.
        const std::vector<std::string>& h = withHeadTokens_;
        const bool binary = h.size() == 5 && h[0] == "("_w && h[4] == ")"_w &&
                            (h[2] == "+"_w || h[2] == "-"_w || h[2] == "*"_w) && IsNameText(h[1]) && IsNameText(h[3]);
        // A local or parameter there stands for its type ("=TYPE").
        const auto operand = [&](const std::string& name) {
            const std::string* type = LocalType(name);
            return type ? '=' + *type : name;
        };
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->MemberScope) {
                if (it->WithTargets.size() < 4096)
                    it->WithTargets += (binary ? "(" + operand(h[1]) + h[2] + operand(h[3]) + ")"
                                        : !asWithType_.empty() && !withComplex_ ? '=' + asWithType_
                                        : chain_.empty() || withComplex_ || chain_.find(';') != std::string::npos
                                            ? std::string("?")
                                            : chain_) +
                                       ';';
                break;
            }
        withComplex_ = false;
        asWithType_.clear();
        withHeadTokens_.clear();
        skipHeadToken_ = true;
    }

    static bool IsNameText(const std::string& s)
    {
        return !s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_') && !IsReserved(s);
    }

    // `with`: names alone may be members in the statement after its `do` (StartWithStatement).
    void WithSeen()
    {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->Kind == TFrameKind::Routine || it == frames_.rend() - 1) {
                if (withScopes_.size() < MaxFrames)
                    withScopes_.push_back({static_cast<std::size_t>(frames_.rend() - it - 1), it->WithTargets.size(),
                                           frames_.size(), it->MemberScope, false, false});
                if (!it->MemberScope) {
                    it->MemberScope = true;
                    ++memberScopes_;
                }
                return;
            }
        }
    }

    // ---- pending names at the start of a declaration ----
    void FlushPending()
    {
        for (const std::string& name : pending_) {
            if (name == "FORWARD"_w || name == "EXTERNAL"_w) {
                // A routine declared without a body here.
                TFrame* top = Top();
                if (top && top->Kind == TFrameKind::Routine && !top->Body)
                    Pop();
                continue;
            }
            if (name == "OVERLOAD"_w && !lastRoutine_.empty()) {
                Result.Overloads.insert(lastRoutine_);
                continue;
            }
            if (name == "DEFAULT"_w && lastPropertyIndexed_) {
                if (section_ == Interface && routines_ == 0)
                    Result.Members.insert("[DEFAULT]");
                // What indexing a value of the structure gives: the property's type.
                if (TFrame* st = TopStruct(); st && !lastProperty_.empty()) {
                    st->Info.Members.insert("[DEFAULT]");
                    auto t = st->Info.MemberTypes.find(lastProperty_);
                    if (t != st->Info.MemberTypes.end())
                        st->Info.MemberTypes.emplace("[DEFAULT]", t->second);
                }
                continue;
            }
            if (IsDirectiveWord(name))
                continue;
            RefName(name);
        }
        pending_.clear();
        lastPropertyIndexed_ = false;
    }

    void StartDecl(TDeclKind kind)
    {
        FlushPending();
        decl_ = TDecl();
        decl_.Kind = kind;
    }

    // The end of one declaration: its type key goes where it belongs.
    void EndDecl()
    {
        // const X = 9; const Y = -$10: a number, which a set of numbers may hold.
        if (decl_.Kind == TDeclKind::Const && !decl_.TypedConst && decl_.Phase == TPhase::Expr && AtUnitLevel() &&
            !decl_.Words.empty() && Result.NumericConsts.size() < 100000) {
            const bool negative = decl_.Words[0] == "-"_w && decl_.Words.size() > 1;
            const std::string& first = decl_.Words[negative ? 1 : 0];
            // const Q = ''''; const CR = #13: a character, which a set of characters may hold.
            const bool character = (decl_.Words.size() == 1 && first == "'"_w && decl_.CharString) ||
                                   (decl_.Words.size() == 2 && first == "#"_w);
            if (character)
                Result.NumericConsts.insert(decl_.Declared.begin(), decl_.Declared.end());
            else if (!first.empty() && (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '$' ||
                                        first[0] == '%' || first[0] == '&'))
                for (const std::string& name : decl_.Declared) {
                    Result.NumericConsts.insert(name);
                    if (decl_.Words.size() == (negative ? 2u : 1u))
                        if (const std::optional<std::int64_t> value = PascalWholeNumber(first))
                            Result.ConstValues[name] = negative ? -*value : *value;
                }
        }
        // TE = (A, B, C): an enumeration of three values.
        if (decl_.Kind == TDeclKind::Type && decl_.EnumDepth >= 0 && decl_.EnumCount > 0 && !decl_.EnumValued &&
            AtUnitLevel() &&
            decl_.Words.size() == 2 && decl_.Words[0] == "("_w && Result.EnumCounts.size() < 100000)
            for (const std::string& name : decl_.Declared)
                Result.EnumCounts[name] = decl_.EnumCount;
        if (decl_.Kind == TDeclKind::Var && decl_.Phase == TPhase::Expr && !decl_.Words.empty() &&
            decl_.Words[0] == "SET"_w && !frames_.empty() && frames_.back().Kind == TFrameKind::Routine &&
            frames_.back().LocalSets.size() < 100000)
            frames_.back().LocalSets.insert(decl_.Declared.begin(), decl_.Declared.end());
        if (decl_.Kind == TDeclKind::Type && decl_.Phase == TPhase::Expr && AtUnitLevel() && !decl_.Words.empty() &&
            Result.SetTypes.size() + Result.EnumTypes.size() < 100000) {
            if (decl_.Words[0] == "SET"_w)
                Result.SetTypes.insert(decl_.Declared.begin(), decl_.Declared.end());
            else if (decl_.Words[0] == "("_w && decl_.EnumDepth >= 0 && decl_.EnumCount > 0)
                Result.EnumTypes.insert(decl_.Declared.begin(), decl_.Declared.end());
        }
        if (decl_.Phase == TPhase::Expr && (decl_.Kind == TDeclKind::Var || decl_.Kind == TDeclKind::Type ||
                                            (decl_.Kind == TDeclKind::Const && decl_.TypedConst))) {
            std::vector<std::string> keys;
            TypeKeys(decl_.Words, decl_.Parts, keys);
            if (decl_.Kind == TDeclKind::Type) {
                // What a member of a value of the type is looked up in: TFoo = TBar,
                // TFoo = class of TBar.
                std::string target = SimpleType(decl_.Words);
                if (decl_.Words.size() == 2 && decl_.Words[0] == "CLASS"_w)
                    target = decl_.Words[1];
                if (AtUnitLevel()) {
                    for (const std::string& name : decl_.Declared) {
                        auto& k = Result.Types[name];
                        k.insert(k.end(), keys.begin(), keys.end());
                        if (!target.empty() && target != name)
                            Result.TypeTargets.emplace(name, target);
                    }
                } else if (!target.empty() && routines_ > 0 && Result.LocalTypeTargets.size() < 100000) {
                    for (const std::string& name : decl_.Declared)
                        if (target != name)
                            Result.LocalTypeTargets.emplace(name, target);
                }
            } else if (AtUnitLevel() && section_ != Heading) {
                Result.GlobalVarTypes.insert(keys.begin(), keys.end());
            }
            if (decl_.Kind != TDeclKind::Type) {
                // The type of a typed constant or an initialized variable ends at the `=` of its value.
                const std::size_t end = std::min(decl_.ValueAt, decl_.Words.size());
                NameTypesOf(decl_.Declared,
                            SimpleType(std::vector<std::string>(decl_.Words.begin(), decl_.Words.begin() + end)));
            }
            if (decl_.Kind == TDeclKind::Type) {
            } else if (routines_ == 0 && !frames_.empty() && frames_.back().Kind == TFrameKind::Struct &&
                       frames_.back().Record && decl_.Kind == TDeclKind::Var) {
                auto& f = frames_.back().FieldKeys;
                if (f.size() < 4096)
                    f.insert(f.end(), keys.begin(), keys.end());
            }
        }
        if (decl_.Kind == TDeclKind::Property && decl_.Phase == TPhase::Expr)
            NameTypesOf(decl_.Declared, SimpleType(decl_.Words));
        const TDeclKind kind = decl_.Kind;
        const bool indexed = decl_.Indexed;
        lastProperty_ = kind == TDeclKind::Property && !decl_.Declared.empty() ? decl_.Declared.back() : std::string();
        decl_ = TDecl();
        decl_.Kind = kind == TDeclKind::Property || kind == TDeclKind::Exports ? DefaultKind() : kind;
        lastPropertyIndexed_ = kind == TDeclKind::Property && indexed;
    }

    // Records the type names of declared names: a member's in its structure, a variable's in
    // NameTypes (and ExportedTypes in a unit's interface).
    void NameTypesOf(const std::vector<std::string>& names, const std::string& type)
    {
        if (!frames_.empty() && frames_.back().Kind == TFrameKind::Routine)
            for (const std::string& name : names)
                if (frames_.back().LocalTypes.size() < 100000)
                    frames_.back().LocalTypes[name] = type;
        if (type.empty())
            return;
        TFrame* s = TopStruct();
        for (const std::string& name : names) {
            if (s) {
                s->Info.MemberTypes.emplace(name, type);
                continue;
            }
            auto& t = Result.NameTypes[name];
            if (t.size() < 64)
                t.insert(type);
            if (section_ == Interface && AtUnitLevel())
                Result.ExportedTypes[name].insert(type);
        }
    }

    // The type name a type is written as, if it is one: Name, Unit.Name, specialize Name<...>.
    static std::string SimpleType(const std::vector<std::string>& words)
    {
        std::size_t i = 0;
        if (i < words.size() && words[i] == "["_w) {
            // A property's index list.
            while (i < words.size() && words[i] != "]"_w)
                ++i;
            ++i;
        }
        // array [...] of T, array of T: "[]" before T's name for each dimension.
        std::string dims;
        for (;;) {
            while (i < words.size() && (words[i] == "TYPE"_w || words[i] == "SPECIALIZE"_w || words[i] == "PACKED"_w ||
                                        words[i] == "BITPACKED"_w))
                ++i;
            if (i >= words.size() || words[i] != "ARRAY"_w)
                break;
            if (dims.size() >= 16)
                return {};
            std::size_t j = i + 1, depth = 0;
            if (j < words.size() && words[j] == "["_w) {
                // array [A, B] of T: two dimensions.
                dims += "[]";
                for (; j < words.size(); ++j) {
                    if (words[j] == "["_w || words[j] == "("_w)
                        ++depth;
                    else if ((words[j] == "]"_w || words[j] == ")"_w) && --depth == 0)
                        break;
                    else if (words[j] == ","_w && depth == 1)
                        dims += "[]";
                }
                ++j;
            } else {
                dims += "[]";
            }
            if (j >= words.size() || words[j] != "OF"_w)
                return {};
            i = j + 1;
        }
        if (i >= words.size())
            return {};
        if (!dims.empty()) {
            if (words[i] == "CONST"_w)
                return {}; // array of const
            const std::string element = SimpleType(std::vector<std::string>(words.begin() + i, words.end()));
            return element.empty() ? std::string() : dims + element;
        }
        // `string` (not `string[N]`) is a type for all it is a reserved word.
        if (words[i] == "STRING"_w && i + 1 == words.size())
            return words[i];
        // ^T: "^T", a pointer to T.
        if (words[i] == "^"_w && i + 1 < words.size() && dims.empty()) {
            const std::string target = SimpleType(std::vector<std::string>(words.begin() + i + 1, words.end()));
            return target.empty() || target[0] == '^' ? std::string() : '^' + target;
        }
        const char c = words[i][0];
        if (!((c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80) || IsPascalReservedWord(words[i]))
            return {};
        while (i + 2 < words.size() && words[i + 1] == "."_w && words[i + 2] != "."_w)
            i += 2;
        return words[i];
    }

    // The kind of declaration a structure's member list or a level starts with.
    TDeclKind DefaultKind() const
    {
        return !frames_.empty() && frames_.back().Kind == TFrameKind::Struct ? TDeclKind::Var : TDeclKind::None;
    }

    void AddWord(const std::string& w)
    {
        if (decl_.Words.size() < MaxWords)
            decl_.Words.push_back(w);
    }

    // ---- the tokens ----
    static bool IsSym(const TPascalToken& t, char c) { return t.Kind == TPascalTokenKind::Symbol && t.Text[0] == c; }

    void Operator(const TPascalToken& t)
    {
        TNameRefs& r = Refs();
        switch (t.Text[0]) {
        case '+': r.Operators |= opPlus; break;
        case '-': r.Operators |= opMinus; break;
        case '*': r.Operators |= prevKind_ == TPascalTokenKind::Symbol && prev_ == "*"_w ? opPower : opStar; break;
        case '/': r.Operators |= opSlash; break;
        case '=':
            r.Operators |= prevKind_ == TPascalTokenKind::Symbol && prev_ == ":"_w ? opAssign : opEqual;
            break;
        case '<': r.Operators |= opLess; break;
        case '>': r.Operators |= opGreater; break;
        case '(': r.Operators |= opCall; break;
        default: break;
        }
    }

    void KeywordOperator(const std::string& w)
    {
        TNameRefs& r = Refs();
        if (w == "DIV"_w) r.Operators |= opDiv;
        else if (w == "MOD"_w) r.Operators |= opMod;
        else if (w == "AND"_w) r.Operators |= opAnd;
        else if (w == "OR"_w) r.Operators |= opOr;
        else if (w == "XOR"_w) r.Operators |= opXor;
        else if (w == "NOT"_w) r.Operators |= opNot;
        else if (w == "SHL"_w) r.Operators |= opShl;
        else if (w == "SHR"_w) r.Operators |= opShr;
        else if (w == "IN"_w) {
            // Decided by what follows (InOperand); what stands before it is kept.
            inOperand_ = 1;
            inLeft_ = prevKind_ == TPascalTokenKind::Identifier && !prevEscaped_ && !IsPascalReservedWord(prev_) &&
                              !(prev2Kind_ == TPascalTokenKind::Symbol && prev2_ == "."_w)
                          ? prev_
                          : std::string("?");
        }
    }

    // The token after `in` (and after its `[`): `in` applies an operator of a unit's only where
    // what follows is no set of the language's, whose first element would be a character, a
    // number or nothing (c in ['a'..'z'], n in [1, 2], x in []).
    void InOperand(const TPascalToken& t)
    {
        if (inOperand_ == 1 && t.Kind == TPascalTokenKind::Symbol && t.Text == "["_w) {
            inOperand_ = 2;
            return;
        }
        const bool word = t.Kind == TPascalTokenKind::Identifier && !t.Escaped;
        if (inOperand_ == 3) {
            // The name on the right stands alone unless a dot, a call, an index or a
            // dereference follows it.
            const bool alone = !(t.Kind == TPascalTokenKind::Symbol &&
                                 (t.Text == "."_w || t.Text == "("_w || t.Text == "["_w || t.Text == "^"_w));
            AddInLeft(alone ? inLeft_ + '\x1f' + inRight_ : inLeft_);
            inOperand_ = 0;
            return;
        }
        const bool set = inOperand_ == 2 &&
                         (t.Kind == TPascalTokenKind::Number ||
                          // #13, ^H: characters
                          (t.Kind == TPascalTokenKind::Symbol && (t.Text == "]"_w || t.Text == "#"_w || t.Text == "^"_w)) ||
                          (t.Kind == TPascalTokenKind::String && (t.Text.size() == 1 || t.Text == "''"_w)));
        if (!set) {
            Refs().Operators |= opIn;
            const std::string name = word ? UpperCase(t.Text) : std::string();
            if (inOperand_ == 1 && word && !IsPascalReservedWord(name) && memberScopes_ == 0) {
                // A name on the right: the type of a set there decides (known after the next token).
                const TFrame* local = LocalFrame(name);
                const std::string* type = local ? LocalTypeIn(*local, name) : nullptr;
                if (local && local->LocalSets.count(name)) {
                    inRight_ = "!"; // a set, as declared
                    inOperand_ = 3;
                    return;
                }
                if (!local || type) {
                    inRight_ = type ? '=' + *type : SelfClass() + '\t' + name;
                    inOperand_ = 3;
                    return;
                }
            }
            // A set whose first element is a name: its elements are what the test is decided
            // by (an enumeration value there makes it a set of that enumeration).
            std::string left = inLeft_;
            if (inOperand_ == 2 && word) {
                // A local there: its type, when written as a name.
                const TFrame* local = LocalFrame(name);
                const std::string* type = local ? LocalTypeIn(*local, name) : nullptr;
                left = type ? "[=" + *type : local ? std::string("?") : '[' + name;
            }
            AddInLeft(left);
        }
        inOperand_ = 0;
    }
    void AddInLeft(const std::string& left)
    {
        TNameRefs& r = Refs();
        if (r.InLefts.size() < 4096)
            r.InLefts.insert(left);
        else
            r.InLefts.insert("?");
    }
    // The routine open whose local or parameter `upper` is, the innermost; null for none.
    const TFrame* LocalFrame(const std::string& upper) const { return LocalFrame(upper, TNameSet::Hash(upper)); }
    const TFrame* LocalFrame(const std::string& upper, std::uint64_t hash) const
    {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->Kind == TFrameKind::Routine && it->Locals.contains(upper, hash))
                return &*it;
        return nullptr;
    }
    // The type a local or parameter of the routines open is declared with, if it is one of
    // theirs and its type is a name.
    const std::string* LocalType(const std::string& upper) const
    {
        const TFrame* frame = LocalFrame(upper);
        return frame ? LocalTypeIn(*frame, upper) : nullptr;
    }
    // The same of the routine `frame`, which has `upper` among its locals.
    static const std::string* LocalTypeIn(const TFrame& frame, const std::string& upper)
    {
        auto t = frame.LocalTypes.find(upper);
        return t != frame.LocalTypes.end() && !t->second.empty() ? &t->second : nullptr;
    }

    // An identifier referred to in code or in a type or value: a member after a dot, a name
    // (perhaps a unit's, qualifying what follows) otherwise.
    void Reference(const std::string& upper)
    {
        const bool afterDot = prevKind_ == TPascalTokenKind::Symbol && prev_ == "."_w &&
                              !(prev2Kind_ == TPascalTokenKind::Symbol && prev2_ == "."_w);
        if (inherited_) {
            inherited_ = false;
            const std::string& self = SelfClass();
            if (self.empty() || memberScopes_ > 0)
                RefMember(upper);
            else
                Refs().InheritedNames.insert(Key(self, upper));
            chain_.clear();
            return;
        }
        if (afterDot && !chain_.empty() && chain_.size() < 256) {
            TNameRefs& r = Refs();
            r.Qualifiers.insert(chain_);
            chain_ += '.';
            chain_ += upper;
            if (!Chained(chain_))
                r.Members.insert(upper);
            return;
        }
        if (afterDot) {
            RefMember(upper);
            return;
        }
        const std::uint64_t hash = TNameSet::Hash(upper);
        RefName(upper, hash);
        chain_ = upper;
        // A local or parameter: what it stands for is its own type ("=TYPE"), or unknown.
        if (const TFrame* local = LocalFrame(upper, hash)) {
            const std::string* type = LocalTypeIn(*local, upper);
            chain_ = type ? '=' + *type : std::string();
        }
    }

    void Token(const TPascalToken& t)
    {
        const bool word = t.Kind == TPascalTokenKind::Identifier;
        // One buffer for every token's upper-cased text (Text keeps it as the token before).
        std::string& upper = upper_;
        if (word)
            UpperCaseInto(upper, t.Text);
        else
            upper.clear();
        const bool keyword = word && !t.Escaped && IsReserved(upper);

        // The module's heading.
        if (section_ == Heading && !headingDone_) {
            if (Result.Kind == TModuleKind::Unknown && keyword) {
                if (upper == "UNIT"_w) Result.Kind = TModuleKind::Unit;
                else if (upper == "PROGRAM"_w) Result.Kind = TModuleKind::Program;
                else if (upper == "LIBRARY"_w) Result.Kind = TModuleKind::Library;
                if (Result.Kind != TModuleKind::Unknown) {
                    readingName_ = true;
                    return;
                }
            }
            if (Result.Kind == TModuleKind::Unknown && word && !t.Escaped && upper == "PACKAGE"_w) {
                Result.Kind = TModuleKind::Package;
                readingName_ = true;
                return;
            }
            if (readingName_) {
                if (word) {
                    if (!Result.Name.empty() && prev_ == "."_w)
                        Result.Name += '.';
                    if (Result.Name.empty() || prev_ == "."_w)
                        Result.Name += std::string(t.Text);
                    return;
                }
                if (IsSym(t, '.'))
                    return;
                if (IsSym(t, '(')) {
                    headingParens_ = true; // program X(input, output);
                    return;
                }
                if (headingParens_ && !IsSym(t, ';'))
                    return;
                readingName_ = false;
                headingDone_ = true;
                if (Result.Kind != TModuleKind::Unit)
                    section_ = Rest;
                if (IsSym(t, ';'))
                    return;
            } else {
                // A program without a heading.
                headingDone_ = true;
                if (Result.Kind == TModuleKind::Unknown)
                    Result.Kind = TModuleKind::Program;
                section_ = Rest;
            }
        }

        // A uses clause (or a package's contains clause): names and commas up to the semicolon.
        if (clause_) {
            if (word && expectName_) {
                nameLine_ = line_;
                expectName_ = false;
            } else if (IsSym(t, ',')) {
                expectName_ = true;
            } else if (IsSym(t, ';') || keyword) {
                if (!(keyword && upper == "IN"_w)) {
                    clause_ = false;
                    inContains_ = false;
                }
                if (IsSym(t, ';'))
                    return;
            }
            if (clause_)
                return;
        }
        if (keyword && upper == "USES"_w && frames_.empty()) {
            FlushPending();
            clause_ = true;
            expectName_ = true;
            return;
        }
        if (word && !t.Escaped && upper == "CONTAINS"_w && Result.Kind == TModuleKind::Package && frames_.empty()) {
            clause_ = true;
            inContains_ = true;
            expectName_ = true;
            return;
        }

        // The module's sections.
        if (keyword && frames_.empty() && decl_.Phase != TPhase::Expr) {
            if (upper == "INTERFACE"_w && Result.Kind == TModuleKind::Unit && section_ == Heading) {
                section_ = Interface;
                return;
            }
            if (upper == "IMPLEMENTATION"_w) {
                StartDecl(TDeclKind::None);
                section_ = Rest;
                return;
            }
            if (upper == "INITIALIZATION"_w || upper == "FINALIZATION"_w) {
                StartDecl(TDeclKind::None);
                section_ = Rest;
                topCode_ = true;
                initSection_ = Result.Kind == TModuleKind::Unit;
                return;
            }
        }
        if (((initSection_ && topCode_ && frames_.empty()) || (!frames_.empty() && frames_.front().UnitInit)) &&
            !(keyword && upper == "END"_w)) {
            if (!IsSym(t, ';')) {
                if (frames_.empty())
                    Result.HasInitCode = true;
                else
                    sawInitToken_ = true;
            }
            InitToken(t, word && !t.Escaped ? upper : std::string(t.Text));
        }

        if ((t.Kind == TPascalTokenKind::Number || t.Kind == TPascalTokenKind::String) && !InCode() &&
            decl_.Phase == TPhase::Expr && decl_.Depth == 0) {
            if (decl_.Words.empty() && t.Kind == TPascalTokenKind::String)
                decl_.CharString = t.Text.size() == 1 || t.Text == "''"_w;
            AddWord(t.Kind == TPascalTokenKind::Number ? std::string(t.Text) : std::string("'"));
        }
        if (word && !keyword) {
            Identifier(t, upper);
            return;
        }
        if (keyword) {
            Keyword(upper);
            return;
        }
        if (t.Kind == TPascalTokenKind::Symbol)
            Symbol(t);
    }

    // ---- identifiers ----
    void Identifier(const TPascalToken& t, const std::string& upper)
    {
        if (asAt_ != 0 && InCode()) {
            // The type after `as` (referred to as any name).
            if (asAt_ == ~std::size_t{0})
                asWithType_ = upper;
            else if (asAt_ == callees_.size() && callees_.back().empty())
                callees_.back() = '=' + upper;
            asAt_ = 0;
        }
        if (InCode()) {
            if (upper == "RESULT"_w) {
                // A value of the function's result type: "=TYPE" stands for one.
                // In a procedure nested in a function, the function's.
                chain_.clear();
                for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
                    if (it->Kind == TFrameKind::Routine && it->Function) {
                        if (!it->ResultType.empty())
                            chain_ = '=' + it->ResultType;
                        break;
                    }
            } else if (upper == "SELF"_w) {
                chain_ = upper;
            }
            else
                Reference(upper);
            return;
        }
        switch (decl_.Phase) {
        case TPhase::Start:
            if (decl_.Kind == TDeclKind::Exports) {
                Reference(upper);
                return;
            }
            if (decl_.Kind == TDeclKind::None && !InStruct()) {
                // Outside any declaration list: a directive after a heading, or stray text.
                pending_.push_back(upper);
                return;
            }
            if (pending_.empty() || (prevKind_ == TPascalTokenKind::Symbol && prev_ == ","_w)) {
                if (pending_.size() < 4096)
                    pending_.push_back(upper);
                return;
            }
            if (decl_.Kind == TDeclKind::Property && propertyName_ && pending_.size() == 1) {
                // `property CharCase default ecLowerCase;`: published again, then directives
                // and what they name.
                propertyName_ = false;
                const std::string name = pending_.front();
                pending_.clear();
                Republished(name);
                pending_.push_back(upper);
                return;
            }
            // Two words in a row: the first was no declared name.
            FlushPending();
            pending_.push_back(upper);
            return;
        case TPhase::Expr:
            if (decl_.EnumDepth >= 0 && decl_.Depth == decl_.EnumDepth && decl_.EnumItem) {
                decl_.EnumItem = false;
                ++decl_.EnumCount;
                DeclareLocal(upper);
                if (Result.EnumValues.size() < 100000)
                    Result.EnumValues.insert(upper);
                if (section_ == Interface && routines_ == 0) {
                    Result.Globals.insert(upper);
                    Result.Members.insert(upper);
                }
                return;
            }
            if (upper == "HELPER"_w && !decl_.Words.empty() && decl_.Words.back() == "TYPE"_w) {
                // type helper for T
                decl_.StructWord = "TYPE";
                decl_.StructIsRecord = false;
                decl_.Phase = TPhase::Struct;
                decl_.StructState = 3;
                decl_.StructHelper = true;
                return;
            }
            if (decl_.Depth == 0)
                AddWord(upper);
            if (decl_.Kind == TDeclKind::Property && IsDirectiveWord(upper))
                return;
            Reference(upper);
            return;
        case TPhase::Routine:
            RoutineWord(t, upper);
            return;
        case TPhase::Struct:
            if (StructWord(upper))
                return;
            if (decl_.Phase != TPhase::Struct) {
                Identifier(t, upper); // the first member of the body just opened
                return;
            }
            if (decl_.StructState == 6 && parentsDepth_ == 1 && !parentDone_) {
                if (prev_ == "("_w || (prev_ == "SPECIALIZE"_w && prev2_ == "("_w))
                    decl_.StructParent = upper;
                else if (prev_ == "."_w && !decl_.StructParent.empty() && decl_.StructParent.size() < 256)
                    decl_.StructParent += '.' + upper; // Unit.TParent
            }
            Reference(upper);
            return;
        }
    }

    // ---- routine headings ----
    void BeginRoutine(bool isOperator)
    {
        FlushPending();
        headingParams_.clear();
        headingTypes_.clear();
        const TDeclKind kind = decl_.Kind;
        decl_ = TDecl();
        decl_.Kind = kind;
        decl_.Phase = TPhase::Routine;
        decl_.Operator = isOperator;
    }

    void RoutineWord(const TPascalToken& t, const std::string& upper)
    {
        (void)t;
        if (decl_.ParamDepth > 0) {
            ParamWord(upper);
            return;
        }
        if (decl_.Operator && decl_.RoutineName.empty()) {
            decl_.RoutineName = upper;
            return;
        }
        if (afterResultColon_) {
            if (decl_.ResultType.empty() || prev_ == "."_w)
                decl_.ResultType = upper;
            Reference(upper);
            return;
        }
        if (decl_.RoutineName.empty() || (prevKind_ == TPascalTokenKind::Symbol && prev_ == "."_w)) {
            if (!decl_.RoutineName.empty()) {
                decl_.Method = true;
                decl_.MethodClass = decl_.RoutineName;
                RefName(decl_.RoutineName); // the class a method belongs to
            }
            decl_.RoutineName = upper;
            return;
        }
        if (decl_.Operator) {
            // operator + (a, b: T) r: T: the result's name.
            return;
        }
        Reference(upper);
    }

    void ParamWord(const std::string& upper)
    {
        if (paramType_ && paramArray_ && decl_.ParamDepth == 1 && paramTypeName_.empty() && prev_ == "OF"_w) {
            paramTypeName_ = "[]" + upper; // array of T
            Reference(upper);
            return;
        }
        if (paramType_) {
            if (decl_.ParamDepth == 1 && ((paramTypeName_.empty() && prev_ == ":"_w) || (!paramTypeName_.empty() && prev_ == "."_w)))
                paramTypeName_ = upper;
            Reference(upper);
            return;
        }
        if (upper == "CONSTREF"_w)
            return;
        if (decl_.ParamDepth == 1 && paramNames_.size() < 256)
            paramNames_.push_back(upper);
        // A parameter's name.
    }

    // The parameters of one group (a, b: T) end: their names stand for T in the routine.
    void EndParams()
    {
        if (headingParams_.size() < 4096) {
            headingParams_.insert(paramNames_.begin(), paramNames_.end());
            for (const std::string& name : paramNames_)
                headingTypes_[name] = paramTypeName_;
        }
        if (!paramTypeName_.empty() && decl_.ParamTypes.size() < 16)
            decl_.ParamTypes.push_back(paramTypeName_);
        if (!paramTypeName_.empty())
            for (const std::string& name : paramNames_) {
                auto& t = Result.NameTypes[name];
                if (t.size() < 64)
                    t.insert(paramTypeName_);
            }
        paramNames_.clear();
        paramTypeName_.clear();
        paramArray_ = false;
    }

    void EndRoutineHeading()
    {
        const std::string name = decl_.RoutineName;
        const std::string methodClass = decl_.MethodClass;
        const std::string resultType = decl_.ResultType;
        const bool method = decl_.Method;
        const bool isOperator = decl_.Operator;
        const bool hasResult = afterResultColon_;
        if (TFrame* st = TopStruct(); st && decl_.Constructor && !decl_.Method && !decl_.RoutineName.empty() &&
                                      st->Info.Constructors.size() < 4096)
            st->Info.Constructors.insert(decl_.RoutineName);
        afterResultColon_ = false;
        paramType_ = false;
        lastRoutine_ = !method && !isOperator && section_ == Interface && AtUnitLevel() ? name : std::string();
        if (!method && !isOperator && !name.empty()) {
            // A routine of the file hides none of a used unit's: an overload may be taken there.
            routineName_ = true;
            Declare(name);
            routineName_ = false;
            if (section_ == Interface && AtUnitLevel())
                Result.Routines.insert(name);
        }
        if (isOperator && section_ == Interface && routines_ == 0) {
            Result.Operators |= OperatorBits(name);
            Result.OperatorTypes.insert(decl_.ParamTypes.begin(), decl_.ParamTypes.end());
            if (!resultType.empty())
                Result.OperatorTypes.insert(resultType);
            if (TFrame* st = TopStruct(); st && !st->Class.empty())
                Result.OperatorTypes.insert(st->Class);
            std::string signature = std::to_string(OperatorBits(name)) + ':';
            for (const std::string& type : decl_.ParamTypes)
                signature += type + ',';
            if (TopStruct())
                Result.ClassOperators.insert(signature);
            Result.OperatorSignatures.insert(signature + '>' + resultType);
        }
        if (!resultType.empty() && !name.empty() && !method) {
            if (TFrame* st = TopStruct())
                st->Info.MemberTypes.emplace(name, resultType);
            else {
                Result.NameTypes[name].insert(resultType);
                if (section_ == Interface && AtUnitLevel())
                    Result.ExportedTypes[name].insert(resultType);
            }
        }
        if (isOperator && InStruct() && section_ == Interface && routines_ == 0)
            Result.Operators |= OperatorBits(name);
        if (InStruct() && classConstructor_ && section_ != Heading) {
            Result.HasInitCode = true;
            initTokensLost_ = true;
        }
        classConstructor_ = false;
        const TDeclKind kind = decl_.Kind;
        decl_ = TDecl();
        decl_.Kind = InStruct() ? TDeclKind::Var : TDeclKind::None;
        (void)kind;
        // A body follows in the implementation or a program, unless `forward` or `external` says
        // otherwise.
        if (section_ == Rest && !InStruct()) {
            TFrame frame = Frame(TFrameKind::Routine);
            frame.Name = name;
            if (method)
                frame.Class = methodClass;
            frame.ResultType = resultType;
            frame.Function = hasResult;
            frame.Locals = std::move(headingParams_);
            frame.LocalTypes = std::move(headingTypes_);
            frame.Saved = decl_;
            Push(std::move(frame));
        }
    }

    // ---- structures ----
    // After CLASS/OBJECT/INTERFACE/RECORD in an expression: true when the word was taken.
    bool StructWord(const std::string& upper)
    {
        switch (decl_.StructState) {
        case 1: // right after the keyword
            if (upper == "SEALED"_w || upper == "ABSTRACT"_w)
                return true;
            if (upper == "HELPER"_w) {
                decl_.StructState = 3;
                decl_.StructHelper = true;
                return true;
            }
            OpenStruct();
            return false;
        case 2: // after the parents' list
            if (upper == "HELPER"_w) {
                decl_.StructState = 3;
                decl_.StructHelper = true;
                return true;
            }
            OpenStruct();
            return false;
        case 3: // helper: waits for FOR
            return true;
        case 4: // helper for TYPE: the type, then the body
            RefName(upper);
            decl_.StructState = 5;
            return true;
        case 5:
            if (prevKind_ == TPascalTokenKind::Symbol && prev_ == "."_w) {
                RefMember(upper);
                return true;
            }
            OpenStruct();
            return false;
        default:
            return false;
        }
    }

    void OpenStruct()
    {
        TFrame frame = Frame(TFrameKind::Struct);
        frame.Record = decl_.StructIsRecord;
        if (decl_.Kind == TDeclKind::Type && decl_.Declared.size() == 1)
            frame.Class = decl_.Declared[0];
        frame.Info.Parent = decl_.StructParent;
        frame.Info.Helper = decl_.StructHelper;
        frame.Info.Exported = section_ == Interface && routines_ == 0;
        frame.Interface = decl_.StructWord == "INTERFACE"_w || decl_.StructWord == "DISPINTERFACE"_w;
        decl_.StructState = 0;
        decl_.Phase = TPhase::Expr;
        frame.Saved = decl_;
        Push(std::move(frame));
        FlushPending();
        decl_ = TDecl();
        decl_.Kind = TDeclKind::Var;
    }

    void CloseStruct()
    {
        TFrame f = Frame(TFrameKind::Struct);
        FlushPending();
        if (decl_.Phase == TPhase::Expr)
            EndDecl();
        Pop(&f);
        variantCase_ = false;
        if (!f.Class.empty()) {
            if (f.Info.Helper && f.Info.Exported)
                Result.HelperMembers.insert(f.Info.Members.begin(), f.Info.Members.end());
            auto [it, added] = Result.Structs.try_emplace(f.Class, std::move(f.Info));
            if (!added) {
                // The same name declared again (in another branch or scope): both count.
                it->second.Members.insert(f.Info.Members.begin(), f.Info.Members.end());
                it->second.MemberTypes.insert(f.Info.MemberTypes.begin(), f.Info.MemberTypes.end());
                it->second.IndexedMembers.insert(f.Info.IndexedMembers.begin(), f.Info.IndexedMembers.end());
                it->second.Constructors.insert(f.Info.Constructors.begin(), f.Info.Constructors.end());
            }
        }
        decl_ = std::move(f.Saved);
        if (f.Record)
            decl_.Parts = std::move(f.FieldKeys);
    }

    // ---- keywords ----
    void Keyword(const std::string& w)
    {
        if (decl_.Phase == TPhase::Routine && decl_.Operator && decl_.RoutineName.empty() && decl_.ParamDepth == 0) {
            // operator in (...), operator mod (...): a reserved word names it.
            decl_.RoutineName = w;
            return;
        }
        KeywordOperator(w);
        if (w == "OF"_w && variantCase_ && !InCode()) {
            FlushPending();
            variantCase_ = false;
            decl_ = TDecl();
            decl_.Kind = TDeclKind::Var;
            if (TFrame* st = TopStruct(); st && st->Labels.size() < 4096)
                st->Labels.push_back(st->Variant);
            return;
        }
        if (w == "END"_w) {
            End();
            return;
        }
        if (InCode()) {
            CodeKeyword(w);
            return;
        }
        if (decl_.Phase == TPhase::Expr) {
            ExprKeyword(w);
            return;
        }
        if (decl_.Phase == TPhase::Routine) {
            if (decl_.ParamDepth > 0) {
                if (paramType_) {
                    AddWord(w);
                    // S: string; A: array of T: their types, as the names of types are kept.
                    if (decl_.ParamDepth == 1 && paramTypeName_.empty() && prev_ == ":"_w) {
                        if (w == "STRING"_w)
                            paramTypeName_ = w;
                        else if (w == "ARRAY"_w)
                            paramArray_ = true;
                    } else if (decl_.ParamDepth == 1 && paramTypeName_.empty() && paramArray_ && prev_ == "OF"_w &&
                               w == "STRING"_w) {
                        paramTypeName_ = "[]STRING"; // array of string
                    }
                }
                return;
            }
            // function F: string: a string's index is a character.
            if (afterResultColon_ && w == "STRING"_w && decl_.ResultType.empty())
                decl_.ResultType = w;
            return;
        }
        if (decl_.Phase == TPhase::Struct) {
            // class(specialize TList<T>): the parent is the generic's.
            if (decl_.StructState == 6 && w == "SPECIALIZE"_w)
                return;
            if (decl_.StructState == 3 && w == "FOR"_w) {
                decl_.StructState = 4;
                return;
            }
            if (decl_.StructState == 1 && w == "OF"_w) {
                // class of X
                decl_.StructState = 0;
                decl_.Phase = TPhase::Expr;
                return;
            }
            OpenStruct();
            // fall through to the member list
        }
        DeclKeyword(w);
    }

    void DeclKeyword(const std::string& w)
    {
        // `class` qualifies the word right after it only (class var, class procedure).
        const bool classModifier = classModifier_;
        classModifier_ = false;
        if (w == "CONST"_w || w == "RESOURCESTRING"_w) {
            StartDecl(TDeclKind::Const);
        } else if (w == "TYPE"_w) {
            StartDecl(TDeclKind::Type);
        } else if (w == "VAR"_w || w == "THREADVAR"_w) {
            StartDecl(TDeclKind::Var);
        } else if (w == "LABEL"_w) {
            StartDecl(TDeclKind::Label);
        } else if (w == "EXPORTS"_w) {
            StartDecl(TDeclKind::Exports);
        } else if (w == "PROPERTY"_w) {
            StartDecl(TDeclKind::Property);
            propertyName_ = true;
        } else if (w == "PROCEDURE"_w || w == "FUNCTION"_w || w == "CONSTRUCTOR"_w || w == "DESTRUCTOR"_w) {
            classConstructor_ = classModifier && (w == "CONSTRUCTOR"_w || w == "DESTRUCTOR"_w);
            BeginRoutine(false);
            decl_.Constructor = w == "CONSTRUCTOR"_w && !classConstructor_;
        } else if (w == "OPERATOR"_w) {
            BeginRoutine(true);
        } else if (w == "CLASS"_w) {
            FlushPending();
            classModifier_ = true;
        } else if (w == "BEGIN"_w || w == "ASM"_w) {
            FlushPending();
            decl_ = TDecl();
            TFrame* top = Top();
            if (top && top->Kind == TFrameKind::Routine && !top->Body) {
                top->Body = true;
                PushFrame(TFrameKind::Body);
                // Without bodies, what the routine's code refers to is not wanted: up to the
                // end of the body nothing is read.
                if (!bodies_)
                    skipDepth_ = 1;
            } else if (frames_.empty()) {
                // The main block of a program, or a unit's initialization.
                TFrame frame = Frame(TFrameKind::Block);
                frame.UnitInit = Result.Kind == TModuleKind::Unit;
                section_ = Rest;
                Push(std::move(frame));
            } else {
                PushFrame(TFrameKind::Block);
            }
        } else if (w == "CASE"_w && InStruct()) {
            // The variant part of a record: `case Tag: T of` then labels and field lists.
            FlushPending();
            variantCase_ = true;
        } else if (w == "GENERIC"_w || w == "INLINE"_w || w == "PACKED"_w || w == "OUT"_w) {
            // nothing
        } else {
            FlushPending();
        }
    }

    void ExprKeyword(const std::string& w)
    {
        if (decl_.Depth == 0)
            AddWord(w);
        if (decl_.Depth == 0 && (w == "CLASS"_w || w == "OBJECT"_w || w == "INTERFACE"_w || w == "DISPINTERFACE"_w || w == "RECORD"_w)) {
            const bool afterOf = prev_ == "OF"_w && prevKind_ == TPascalTokenKind::Identifier;
            if (afterOf || (w == "CLASS"_w && decl_.Kind == TDeclKind::Var && !InStruct() && false))
                return;
            if (w == "CLASS"_w && decl_.Words.size() > 1 && decl_.Words[decl_.Words.size() - 2] == "OF"_w)
                return;
            decl_.StructWord = w;
            decl_.StructIsRecord = w == "RECORD"_w || w == "OBJECT"_w;
            if (w == "RECORD"_w) {
                decl_.StructState = 1; // HELPER may follow, else the fields
                decl_.Phase = TPhase::Struct;
                return;
            }
            decl_.StructState = 1;
            decl_.Phase = TPhase::Struct;
            return;
        }
        if (w == "PROCEDURE"_w || w == "FUNCTION"_w) {
            procType_ = true;
            return;
        }
        if (decl_.EnumDepth < 0 && w == "OF"_w && decl_.Depth == 0) {
            return;
        }
    }

    void CodeKeyword(const std::string& w)
    {
        if (OpensBlock(w)) {
            PushFrame(TFrameKind::Block);
        } else if (withHead_ && w != "DO"_w) {
            // with X as T do: a T; with (X as T) do as well; anything else is not followed.
            if (w == "AS"_w && !withComplex_ && callees_.size() == withDepth_ && !chain_.empty())
                asAt_ = ~std::size_t{0};
            else if (w == "AS"_w && !withComplex_ && callees_.size() == withDepth_ + 1 && callees_.back().empty())
                asAt_ = callees_.size();
            else
                withComplex_ = true;
        } else if (w == "AS"_w && !callees_.empty() && callees_.back().empty()) {
            // (X as T).Member: a T.
            asAt_ = callees_.size();
        }
        if (w == "WITH"_w) {
            WithSeen();
            withHeadTokens_.clear();
            skipHeadToken_ = true;
            withHead_ = true;
            withComplex_ = false;
            withDepth_ = callees_.size();
        } else if (w == "INHERITED"_w) {
            inherited_ = true;
            return;
        } else if (w == "FOR"_w) {
            forIn_ = true;
        } else if (w == "DO"_w) {
            forIn_ = false;
            if (forInAt_ != 0)
                ForInCollection();
            if (withHead_) {
                WithTarget();
                if (!withScopes_.empty())
                    withScopes_.back().Do = true;
            }
            withHead_ = false;
        } else if (w == "IN"_w && forIn_) {
            // The collection follows, up to the `do` (ForInCollection).
            forInAt_ = callees_.size() + 1;
            Refs().Operators |= opHidden;
            forIn_ = false;
        }
        if (inherited_) {
            InheritedAlone();
        }
    }

    // `inherited;` with no name: the method of the same name in the ancestors.
    void InheritedAlone()
    {
        inherited_ = false;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->Kind == TFrameKind::Routine) {
                if (it->Name.empty())
                    return;
                const std::string& self = SelfClass();
                if (self.empty() || memberScopes_ > 0)
                    RefMember(it->Name);
                else
                    Refs().InheritedNames.insert(Key(self, it->Name));
                return;
            }
    }

    void End()
    {
        if (inherited_)
            InheritedAlone();
        if (decl_.Phase == TPhase::Struct && decl_.StructState != 6)
            OpenStruct(); // CLASS END, RECORD END: an empty body
        FlushPending();
        TFrame* top = Top();
        if (!top) {
            // The module's final END (or one too many).
            if (decl_.Phase == TPhase::Expr)
                EndDecl();
            topCode_ = false;
            return;
        }
        if (top->Kind == TFrameKind::Struct) {
            CloseStruct();
            return;
        }
        if (decl_.Phase != TPhase::Start && top->Kind == TFrameKind::Routine) {
            // A declaration left open in a routine's declarations: drop it.
            decl_ = TDecl();
        }
        // What the frame closed was (a plain block where it was one past the frames kept).
        const TFrameKind kind = overflow_ == 0 ? top->Kind : TFrameKind::Block;
        const bool unitInit = overflow_ == 0 && top->UnitInit;
        Pop();
        if (kind == TFrameKind::Body) {
            // The routine's body ends: back to the declarations around the routine.
            TFrame* r = Top();
            if (r && r->Kind == TFrameKind::Routine) {
                TDecl saved = std::move(r->Saved);
                Pop();
                decl_ = std::move(saved);
                decl_.Kind = TDeclKind::None;
            }
        } else if (unitInit) {
            if (sawInitToken_)
                Result.HasInitCode = true;
        }
    }

    // ---- symbols ----
    void Symbol(const TPascalToken& t)
    {
        const char c = t.Text[0];
        if (InCode()) {
            Operator(t);
            if (c == '[') {
                // Name[...]: an element of an array, or a default array property; "NAME[]" in a
                // chain, looked up through the type of what is indexed where that is known.
                // After a reserved word (`in [...]`, `of [...]`): a set.
                const bool indexes = (prevKind_ == TPascalTokenKind::Identifier && (prevEscaped_ || !IsPascalReservedWord(prev_))) ||
                                     prev_ == ")"_w || prev_ == "]"_w || prev_ == "^"_w;
                const bool chained = indexes && !chain_.empty() && chain_.size() < 256;
                if (indexes && !chained)
                    RefMember("[DEFAULT]");
                if (callees_.size() < MaxFrames)
                    callees_.push_back(chained ? chain_ + '[' : std::string("["));
                chain_.clear();
                return;
            }
            // with A + B do: what it names is no chain.
            if (withHead_ && callees_.size() == withDepth_ && std::string_view("+-*/=<>@").find(c) != std::string_view::npos)
                withComplex_ = true;
            if (c == ',' && withHead_ && callees_.size() == withDepth_) {
                // with A, B do
                WithTarget();
                chain_.clear();
                return;
            }
            if (c == ',' && !callees_.empty() && !callees_.back().empty() &&
                (callees_.back().back() == '[' || callees_.back().back() == ',') && callees_.back().size() < 512) {
                // Name[A, B]: one more dimension.
                callees_.back() += ',';
                return;
            }
            if (c == ']' && !callees_.empty() && !callees_.back().empty() &&
                (callees_.back().back() == '[' || callees_.back().back() == ',')) {
                std::string& entry = callees_.back();
                std::size_t dims = 1;
                while (entry.back() == ',') {
                    entry.pop_back();
                    ++dims;
                }
                entry.pop_back(); // '['
                chain_.clear();
                if (!entry.empty()) {
                    chain_ = std::move(entry);
                    for (std::size_t d = 0; d < dims; ++d)
                        chain_ += "[]";
                }
                callees_.pop_back();
                if (!chain_.empty() && !Chained(chain_))
                    RefMember("[DEFAULT]");
                return;
            }
            if (inherited_ && c != '.')
                InheritedAlone();
            // Name(...).Member: a call's result or a typecast, "NAME()" in a chain.
            if (c == '(') {
                // After a reserved word (begin (X as T).Y): no call.
                const bool called = prevKind_ == TPascalTokenKind::Identifier && (prevEscaped_ || !IsPascalReservedWord(prev_));
                if (callees_.size() < MaxFrames)
                    callees_.push_back(called ? chain_ : std::string());
                chain_.clear();
                return;
            }
            if (c == ')' && !callees_.empty()) {
                const std::string& callee = callees_.back();
                chain_ = callee.empty() || callee.back() == '[' || callee.back() == ',' ? std::string() : callee + "()";
                callees_.pop_back();
                return;
            }
            // P^.Member: what a pointer points to, "P^" in a chain.
            if (c == '^' && !chain_.empty() && chain_.size() < 256 &&
                ((prevKind_ == TPascalTokenKind::Identifier && (prevEscaped_ || !IsPascalReservedWord(prev_))) ||
                 prev_ == ")"_w || prev_ == "]"_w || prev_ == "^"_w)) {
                chain_ += '^';
                return;
            }
            if (c != '.')
                chain_.clear();
            return;
        }
        switch (decl_.Phase) {
        case TPhase::Start:
            StartSymbol(t);
            return;
        case TPhase::Expr:
            ExprSymbol(t);
            return;
        case TPhase::Routine:
            RoutineSymbol(t);
            return;
        case TPhase::Struct:
            if (decl_.StructState == 1 && c == ';') {
                // A forward declaration: CLASS; INTERFACE;
                decl_.StructState = 0;
                decl_.Phase = TPhase::Expr;
                ExprSymbol(t);
                return;
            }
            if (decl_.StructState == 1 && c == '(') {
                parentsDepth_ = 1;
                decl_.StructState = 6;
                parentDone_ = false;
                return;
            }
            if (decl_.StructState == 6) {
                if (c == '(')
                    ++parentsDepth_;
                else if (c == ',')
                    parentDone_ = true;
                else if (c == ')' && --parentsDepth_ == 0)
                    decl_.StructState = 2;
                return;
            }
            if (decl_.StructState == 2 && c == ';') {
                // class(TParent); with no body
                decl_.StructState = 0;
                decl_.Phase = TPhase::Expr;
                ExprSymbol(t);
                return;
            }
            if (decl_.StructState == 3 || decl_.StructState == 4)
                return;
            OpenStruct();
            StartSymbol(t);
            return;
        }
    }

    // A variant's field list closes; so do the variant parts inside it.
    void CloseVariant(TFrame& st)
    {
        --st.Variant;
        while (!st.Labels.empty() && st.Labels.back() > st.Variant)
            st.Labels.pop_back();
        decl_ = TDecl();
        decl_.Kind = TDeclKind::Var;
    }

    void StartSymbol(const TPascalToken& t)
    {
        const char c = t.Text[0];
        if (propertyName_ && decl_.Kind == TDeclKind::Property) {
            // After the property's name.
            propertyName_ = false;
            if (!pending_.empty()) {
                const std::string name = pending_.back();
                pending_.pop_back();
                FlushPending();
                if (c == ';') {
                    Republished(name);
                    EndDecl();
                    return;
                }
                Declare(name);
                decl_.Declared.push_back(name);
                decl_.Phase = TPhase::Expr;
                decl_.Names = true;
                decl_.Indexed = c == '[';
                if (TFrame* st = TopStruct(); st && decl_.Indexed && st->Info.IndexedMembers.size() < 100000)
                    st->Info.IndexedMembers.insert(name);
                lastPropertyIndexed_ = false;
                ExprSymbol(t);
                return;
            }
        }
        if (TFrame* st = TopStruct()) {
            if (!st->Labels.empty() && st->Labels.back() == st->Variant) {
                // A variant part's labels: values, then a field list in parentheses.
                if (c == '(') {
                    FlushPending();
                    ++st->Variant;
                    decl_ = TDecl();
                    decl_.Kind = TDeclKind::Var;
                    return;
                }
                if (c == ':' || c == ',') {
                    FlushPending();
                    return;
                }
            }
            if (c == ')' && st->Variant > 0) {
                FlushPending();
                CloseVariant(*st);
                return;
            }
        }
        if ((c == ':' || c == '=' || (c == '<' && decl_.Kind == TDeclKind::Type)) && !pending_.empty() &&
            decl_.Kind != TDeclKind::None && decl_.Kind != TDeclKind::Label) {
            for (const std::string& name : pending_) {
                Declare(name);
                decl_.Declared.push_back(name);
            }
            pending_.clear();
            decl_.Phase = TPhase::Expr;
            decl_.Names = true;
            decl_.TypedConst = c == ':' && decl_.Kind == TDeclKind::Const;
            if (c == '<') {
                decl_.Depth = 0;
                genericParams_ = true;
            }
            return;
        }
        if (c == ',' && !pending_.empty())
            return;
        if (c == ';' && decl_.Kind == TDeclKind::Label) {
            pending_.clear();
            return;
        }
        FlushPending();
        if (c == ';')
            return;
        if (c == '(' || c == '[')
            ++decl_.Depth;
        Operator(t);
    }

    void ExprSymbol(const TPascalToken& t)
    {
        const char c = t.Text[0];
        Operator(t);
        if (genericParams_) {
            // TName<T, U> = ...: the parameters' names, up to the `=`.
            if (c == '=') {
                genericParams_ = false;
                decl_.Words.clear();
                return;
            }
            return;
        }
        if (c == '(' || c == '[') {
            if (c == '(' && decl_.Depth == 0 && !procType_ &&
                (decl_.Kind == TDeclKind::Type || decl_.Kind == TDeclKind::Var) &&
                (decl_.Words.empty() || decl_.Words.back() == "OF"_w)) {
                decl_.EnumDepth = 1;
                decl_.EnumItem = true;
            }
            if (decl_.Depth == 0)
                AddWord(std::string(1, c));
            ++decl_.Depth;
            return;
        }
        if (c == ')' || c == ']') {
            if (decl_.Depth > 0) {
                --decl_.Depth;
                if (decl_.Depth == 0)
                    AddWord(std::string(1, c));
                return;
            }
            // A variant part's field list closes: the declaration ends with it.
            if (c == ')' && InStruct() && frames_.back().Variant > 0) {
                EndDecl();
                CloseVariant(frames_.back());
                return;
            }
            return;
        }
        if (decl_.EnumDepth >= 0 && decl_.Depth == decl_.EnumDepth && c == ',') {
            decl_.EnumItem = true;
            return;
        }
        // (A = 1, B = 5): values of their own, so the count is not the highest.
        if (decl_.EnumDepth >= 0 && decl_.Depth == decl_.EnumDepth && (c == '=' || c == ':'))
            decl_.EnumValued = true;
        // array [A, B] of T: the comma tells the dimensions.
        if (c == ',' && decl_.Depth == 1 && !decl_.Words.empty() && decl_.Words.back() == "["_w) {
            AddWord(",");
            return;
        }
        if (c == ';' && decl_.Depth == 0) {
            procType_ = false;
            EndDecl();
            return;
        }
        if (c == '=' && (decl_.TypedConst || decl_.Kind == TDeclKind::Var) && decl_.Depth == 0 &&
            decl_.ValueAt > decl_.Words.size())
            decl_.ValueAt = decl_.Words.size();
        if (decl_.Depth == 0 && decl_.Words.size() < MaxWords && c != ':' && c != '=')
            AddWord(std::string(1, c));
        if (c == '.')
            return;
        chain_.clear();
    }

    void RoutineSymbol(const TPascalToken& t)
    {
        const char c = t.Text[0];
        if (decl_.Operator && decl_.ParamDepth == 0 &&
            (decl_.RoutineName.empty() || (decl_.RoutineName == "*"_w && c == '*' && prev_ == "*"_w))) {
            // operator + (...), operator := (...), operator ** (...)
            decl_.RoutineName += c;
            return;
        }
        if (decl_.ParamDepth > 0) {
            if (c == '(' || c == '[') {
                ++decl_.ParamDepth;
                return;
            }
            if (c == ')' || c == ']') {
                if (--decl_.ParamDepth == 0) {
                    paramType_ = false;
                    EndParams();
                }
                return;
            }
            if (decl_.ParamDepth == 1) {
                if (c == ':' || c == '=')
                    paramType_ = true;
                else if (c == ';') {
                    paramType_ = false;
                    EndParams();
                }
            }
            if (paramType_)
                Operator(t);
            return;
        }
        if (c == '(') {
            decl_.ParamDepth = 1;
            paramType_ = false;
            return;
        }
        if (c == '<') {
            genericDepth_ = 1;
            return;
        }
        if (c == ':') {
            afterResultColon_ = true;
            return;
        }
        if (c == ';') {
            EndRoutineHeading();
            return;
        }
    }

    std::string_view text_;
    const TSymbolIncludeLoader& load_;
    std::size_t line_ = 1, lineOffset_ = 0;

    TSection section_ = Heading;
    bool headingDone_ = false, readingName_ = false, headingParens_ = false;
    bool clause_ = false, expectName_ = false, inContains_ = false;
    std::size_t nameLine_ = 0;
    bool topCode_ = false, initSection_ = false, sawInitToken_ = false;
    bool bodies_ = true;       // routines' bodies are read (else passed over: SkippedBodyEnds)
    std::size_t skipDepth_ = 0; // blocks open in the body passed over
    bool initTokensLost_ = false; // InitTokens cannot tell: too many, or a class constructor

    std::vector<TFrame> frames_;
    std::size_t overflow_ = 0;
    int structs_ = 0, routines_ = 0, memberScopes_ = 0;
    TDecl decl_;
    std::vector<std::string> pending_;
    std::string chain_;

    bool inherited_ = false, forIn_ = false, withHead_ = false;
    std::size_t forInAt_ = 0; // after a for's `in`: the depth of parentheses it stands at, plus one
    bool withComplex_ = false; // what the `with` names is more than a chain (A + B)
    std::vector<std::string> withHeadTokens_; // the tokens of what the `with` names so far
    bool skipHeadToken_ = false; // the token being read is no part of what a `with` names
    // After `as`: the level of parentheses whose value is a cast (~0 in a `with`'s head); the
    // type a `with`'s X as T names.
    std::size_t asAt_ = 0;
    std::string asWithType_;
    std::size_t withDepth_ = 0; // callees_ open where the `with` stands
    bool classModifier_ = false, classConstructor_ = false;
    bool propertyName_ = false, lastPropertyIndexed_ = false;
    std::string lastProperty_; // the property whose directives follow
    bool variantCase_ = false;
    bool afterResultColon_ = false, paramType_ = false, procType_ = false, genericParams_ = false;
    int parentsDepth_ = 0, genericDepth_ = 0;
    bool parentDone_ = false, routineName_ = false;
    std::string lastRoutine_; // the unit's routine whose directives follow
    std::vector<std::string> callees_; // per open parenthesis in code: the chain before it
    std::unordered_map<std::string, std::string> headingTypes_; // parameter name -> type name
    TNameSet fileNames_, headingParams_;
    std::vector<std::string> paramNames_;
    std::string paramTypeName_;
    bool paramArray_ = false; // a parameter's type is an array: its element's name follows `of`

    TPascalTokenKind prevKind_ = TPascalTokenKind::End, prev2Kind_ = TPascalTokenKind::End;
    std::string prev_, prev2_;
    std::string upper_; // the token being read, upper-cased
    std::string key_;   // the key being looked up or added (Key, WithKey)
    bool prevEscaped_ = false;
    // The `with` statements open: the frame holding their targets, how long its targets were
    // before, the depth of frames the statement stands at, whether the frame was a member scope
    // already, and whether its `do` and the statement's first token have come.
    struct TWithScope {
        std::size_t Frame, TargetsLength, Depth;
        bool WasScope, Do, Started;
        bool Forever = false;
    };
    std::vector<TWithScope> withScopes_;
    int inOperand_ = 0; // after `in` (1), after its `[` (2), after a name on its right (3)
    std::string inLeft_; // the name before that `in`, "?" for something else
    std::string inRight_; // a name alone after it, as InLefts records it (inOperand_ 3)
};

} // namespace

std::optional<std::int64_t> PascalWholeNumber(std::string_view text)
{
    int base = 10;
    if (!text.empty() && (text[0] == '$' || text[0] == '%' || text[0] == '&')) {
        base = text[0] == '$' ? 16 : text[0] == '%' ? 2 : 8;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 99;
        if (digit >= base || value > (std::numeric_limits<std::int64_t>::max() - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

bool IsPascalReservedWord(std::string_view upper)
{
    return IsReserved(upper);
}

TModuleSymbols ReadModuleSymbols(std::string_view text, const std::string& fileName, const TDefines& defines,
                                 const TSymbolIncludeLoader& load, std::string_view mode, TSymbolReading reading)
{
    TSymbolReader reader(PascalSourceText(text), load, reading == TSymbolReading::Whole);
    ReadPascalUses(text, fileName, defines, reader, mode);
    reader.Finish();
    TModuleSymbols& read = reader.Result;
    const auto filter = [](const TNameSet& names) {
        TNameFilter f{};
        for (const std::string& name : names) {
            const TNameBits bits = NameBits(name);
            f[bits.A >> 6] |= std::uint64_t{1} << (bits.A & 63);
            f[bits.B >> 6] |= std::uint64_t{1} << (bits.B & 63);
        }
        return f;
    };
    read.GlobalsFilter = filter(read.Globals);
    read.MembersFilter = filter(read.Members);
    return std::move(read);
}
