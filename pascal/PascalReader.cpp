#include "pascal/PascalReader.h"
#include "core/Strings.h"
#include "pascal/BodyKeywords.h"
#include "pascal/CompilerSwitches.h"
#include "pascal/ConditionalStack.h"
#include "pascal/FileSymbols.h"
#include "pascal/IncludeStack.h"
#include "pascal/PascalExpression.h"
#include "pascal/PascalTokenizer.h"
#include "pascal/UsesClause.h"

#include <algorithm>

namespace {

std::string_view TrimFront(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    return s;
}

bool IsSymbol(const TPascalToken& t, char c)
{
    return t.Kind == TPascalTokenKind::Symbol && t.Text[0] == c;
}

bool IsKeyword(const TPascalToken& t, std::string_view upper)
{
    return t.Kind == TPascalTokenKind::Identifier && !t.Escaped && SameKeyword(t.Text, upper);
}

// Names of the system unit that declared() finds and SizeOf measures. Sizes: a number of
// bytes, or one of these codes for what depends on the target or the mode.
enum : short { PointerSize = -1, IntegerSize = -2, CharSize = -3, StringSize = -4, ExtendedSize = -5,
                     VariantSize = -6, HandleSize = -7, NoSize = 0 };
enum : unsigned char { InFpc = 1, InDelphi = 2, InBoth = 3 };

struct TSystemName {
    std::string_view name; // capitals
    short size;
    unsigned char compilers;
};

constexpr TSystemName SystemNames[] = {
    {"ANSICHAR", 1, InBoth}, {"ANSISTRING", PointerSize, InBoth}, {"BOOLEAN", 1, InBoth}, {"BYTE", 1, InBoth},
    {"BYTEBOOL", 1, InBoth}, {"CARDINAL", 4, InBoth}, {"CHAR", CharSize, InBoth}, {"CODEPOINTER", PointerSize, InFpc},
    {"COMP", 8, InBoth}, {"COMPILERVERSION", NoSize, InDelphi}, {"CURRENCY", 8, InBoth}, {"DOUBLE", 8, InBoth},
    {"DWORD", 4, InFpc}, {"EXTENDED", ExtendedSize, InBoth}, {"HRESULT", 4, InBoth}, {"IINTERFACE", PointerSize, InBoth},
    {"INT16", 2, InBoth}, {"INT32", 4, InBoth}, {"INT64", 8, InBoth}, {"INT8", 1, InBoth},
    {"INTEGER", IntegerSize, InBoth}, {"IUNKNOWN", PointerSize, InBoth}, {"LONGBOOL", 4, InBoth}, {"LONGINT", 4, InBoth},
    {"LONGWORD", 4, InBoth}, {"NATIVEINT", PointerSize, InBoth}, {"NATIVEUINT", PointerSize, InBoth},
    {"OLEVARIANT", VariantSize, InBoth}, {"PANSICHAR", PointerSize, InBoth}, {"PBYTE", PointerSize, InBoth},
    {"PCHAR", PointerSize, InBoth}, {"PINTEGER", PointerSize, InBoth}, {"POINTER", PointerSize, InBoth},
    {"PTRINT", PointerSize, InFpc}, {"PTRUINT", PointerSize, InFpc}, {"PWIDECHAR", PointerSize, InBoth},
    {"QWORD", 8, InFpc}, {"RAWBYTESTRING", PointerSize, InBoth}, {"REAL", 8, InBoth}, {"RTLVERSION", NoSize, InDelphi},
    {"SHORTINT", 1, InBoth}, {"SHORTSTRING", 256, InBoth}, {"SINGLE", 4, InBoth}, {"SIZEINT", PointerSize, InFpc},
    {"SIZEUINT", PointerSize, InFpc}, {"SMALLINT", 2, InBoth}, {"STRING", StringSize, InBoth},
    {"TCLASS", PointerSize, InBoth}, {"TDATETIME", 8, InBoth}, {"TGUID", 16, InBoth}, {"THANDLE", HandleSize, InBoth},
    {"TINTERFACEDOBJECT", PointerSize, InBoth}, {"TOBJECT", PointerSize, InBoth}, {"UINT16", 2, InBoth},
    {"UINT32", 4, InBoth}, {"UINT64", 8, InBoth}, {"UINT8", 1, InBoth}, {"UNICODECHAR", 2, InFpc},
    {"UNICODESTRING", PointerSize, InBoth}, {"UTF8STRING", PointerSize, InBoth}, {"VARIANT", VariantSize, InBoth},
    {"WIDECHAR", 2, InBoth}, {"WIDESTRING", PointerSize, InBoth}, {"WORD", 2, InBoth}, {"WORDBOOL", 2, InBoth},
};

// Reads one file: the directives through the include stack, the conditional stack, the
// symbols and the switches; the text that is read through the module's heading, the uses
// clauses and the body keywords.
class TPascalFileReader {
public:
    TPascalFileReader(const TDefines& defines, IPascalEvents& events, std::string_view mode)
        : symbols_(defines), events_(events), fpc_(symbols_.IsDefined("FPC")),
          switches_(symbols_, fpc_, mode), clause_(events), text_(events.WantsText())
    {
        lookup_ = [this](std::string_view name) { return symbols_.ValueOf(name); };
        load_ = [this](std::string_view name, const std::string& includer, std::string& path, std::string& bytes) {
            return events_.LoadInclude(name, includer, path, bytes);
        };
        scope_.Declared = [this](std::string_view name) { return Declared(name); };
        scope_.Option = [this](char letter) { return switches_.Letter(letter); };
        scope_.Macro = [this](std::string_view name) { return symbols_.IsMacro(name); };
        if (!fpc_) {
            systemLoaded_ = true;
            return;
        }
        symbols_.HideFeatures(true);
        if (switches_.MacPas())
            events_.MacPasMode(true);
    }

    void Read(std::string_view text, const std::string& fileName)
    {
        includes_.Start(text, fileName);
        // Most files end with their module's `end.`: nothing follows it to be left unread, and
        // the scan need not stop at every `end` to look for the dot.
        bodyFilters_ = BodyFilters(!EndsWithEndDot(PascalSourceText(text)));
        while (!stopped_) {
            const TPascalToken t = includes_.Tokens().Next(switches_.NestedComments(), Wanted());
            if (t.Kind == TPascalTokenKind::End) {
                if (!includes_.Leave())
                    break;
                continue;
            }
            if (t.Kind == TPascalTokenKind::Directive) {
                Directive(t.Text);
                continue;
            }
            if (conditions_.Active())
                Token(t);
        }
        clause_.Finish();
    }

private:
    // Where the module's heading stands: the compiler loads the system unit at the first token
    // after `program X;` (or at a program's first token when it has no heading), and at a
    // unit's `interface`; global directives are taken up to that token, in a unit up to the
    // token after `interface`.
    enum TPhase { Start, ProgramHeading, ProgramBody, UnitHeading, UnitInterface, AfterInterface, Started };

    // The tokens that can change anything now. Outside a clause and a form's heading, past the
    // module's heading, only directives and the body keywords that open something do; in a
    // branch not read, only directives.
    TTokenFilter Wanted() const
    {
        if (!conditions_.Active())
            return {false, 0, {}};
        if (text_ || clause_.Open() || form_ != 0 || phase_ != Started || ending_ || ended_)
            return {};
        return (*bodyFilters_)[package_][implementation_].Filter();
    }

    using TBodyFilters = TBodyKeywordFilter[2][2]; // by package_, implementation_

    // The filters of the text outside clauses, made once: a package's contains clause and the
    // implementation keyword matter until seen; END where the file does not end with `end.`.
    static const TBodyFilters* BodyFilters(bool findEnd)
    {
        struct TAll {
            TBodyFilters ByEnd[2];
            TAll()
            {
                for (int end = 0; end < 2; ++end)
                    for (int package = 0; package < 2; ++package)
                        for (int implementation = 0; implementation < 2; ++implementation) {
                            TBodyKeywordSet wanted = TBodyKeywordSet().With(TBodyKeyword::Uses).With(TBodyKeyword::Class);
                            if (package)
                                wanted = wanted.With(TBodyKeyword::Contains);
                            if (!implementation)
                                wanted = wanted.With(TBodyKeyword::Implementation);
                            if (end)
                                wanted = wanted.With(TBodyKeyword::End);
                            ByEnd[end][package][implementation] = TBodyKeywordFilter(wanted);
                        }
            }
        };
        static const TAll all;
        return &all.ByEnd[findEnd];
    }

    void LoadSystem()
    {
        systemLoaded_ = true;
        symbols_.HideFeatures(false);
    }

    // Follows the module's heading to the points where the system unit is loaded and global
    // directives end.
    void Heading(const TPascalToken& t)
    {
        switch (phase_) {
        case Start:
            if (IsKeyword(t, "UNIT")) {
                phase_ = UnitHeading;
                switches_.UnitBegins();
            } else if (IsKeyword(t, "PROGRAM") || IsKeyword(t, "LIBRARY")) {
                phase_ = ProgramHeading;
            } else {
                Begin();
            }
            break;
        case ProgramHeading:
            if (IsSymbol(t, ';'))
                phase_ = ProgramBody;
            break;
        case ProgramBody:
            Begin();
            break;
        case UnitHeading:
            if (IsSymbol(t, ';'))
                phase_ = UnitInterface;
            break;
        case UnitInterface:
            LoadSystem();
            phase_ = AfterInterface;
            break;
        case AfterInterface:
            global_ = false;
            phase_ = Started;
            break;
        case Started:
            break;
        }
    }

    void Begin()
    {
        global_ = false;
        LoadSystem();
        phase_ = Started;
    }

    void Token(const TPascalToken& t)
    {
        if (ending_) {
            // The dot after the final `end`.
            ending_ = false;
            ended_ = true;
            return;
        }
        if (ended_) {
            // The first token after the module's final `end.` ends the reading: the compiler
            // takes the directives before it and stops there.
            stopped_ = true;
            return;
        }
        if (text_)
            events_.Text(t, includes_.Depth());
        if (phase_ != Started)
            Heading(t);
        if (!clause_.Take(t))
            BodyToken(t);
    }

    // Text outside the uses clauses: the keywords that open a clause, the implementation
    // section, the module's end, and a form's `class(TForm)`.
    void BodyToken(const TPascalToken& t)
    {
        const bool first = first_;
        first_ = false;
        int form = 0;
        if (t.Kind == TPascalTokenKind::Identifier) {
            // An escaped word is no keyword, but &TForm still names the class.
            const TBodyKeyword keyword = BodyKeywordOf(t.Text);
            if (t.Escaped) {
                if (keyword == TBodyKeyword::TForm && form_ == 2)
                    form = 3;
            } else {
                switch (keyword) {
                case TBodyKeyword::None: break;
                case TBodyKeyword::End: ending_ = FollowedByDot(); break;
                case TBodyKeyword::Uses: clause_.Begin(); break;
                case TBodyKeyword::Class: form = 1; break;
                case TBodyKeyword::TForm:
                    if (form_ == 2)
                        form = 3;
                    break;
                case TBodyKeyword::Package:
                    if (first)
                        package_ = true;
                    break;
                case TBodyKeyword::Contains:
                    if (package_)
                        clause_.Begin();
                    break;
                case TBodyKeyword::Implementation:
                    if (!implementation_) {
                        implementation_ = true;
                        events_.Implementation();
                    }
                    break;
                }
            }
        } else if (form_ == 1 && IsSymbol(t, '(')) {
            form = 2;
        } else if (form_ == 3 && IsSymbol(t, ')')) {
            events_.Form();
        }
        form_ = form;
    }

    // `end` followed by a dot ends the module: nowhere else in Pascal can the two meet.
    bool FollowedByDot()
    {
        TPascalTokenizer ahead = includes_.Tokens();
        const TPascalToken t = ahead.Next(switches_.NestedComments());
        return IsSymbol(t, '.');
    }

    // ---- directives ----

    void Directive(std::string_view body)
    {
        std::string_view rest;
        const std::string_view name = LeadingWord(body, rest);
        if (name.empty() || name.size() > 15)
            return;
        char word[16];
        for (std::size_t i = 0; i < name.size(); ++i)
            word[i] = static_cast<char>(name[i] & 0xDF);
        const std::string_view w(word, name.size());
        const bool active = conditions_.Active();
        // The directives of MACPAS mode, and those it lacks.
        const bool mac = fpc_ && switches_.MacPas();

        switch (ConditionalDirectiveOf(w, mac)) {
        case TConditionalDirective::IfDef:
        case TConditionalDirective::IfNDef: {
            bool on = false;
            if (active) {
                std::string_view after;
                on = symbols_.IsDefined(LeadingWord(TrimView(rest), after)) == (w == "IFDEF");
            }
            conditions_.Open(on);
            return;
        }
        case TConditionalDirective::If:
            conditions_.Open(active && EvaluatePascalCondition(rest, lookup_, Scope()));
            return;
        case TConditionalDirective::IfOpt:
            conditions_.Open(active && switches_.IfOpt(TrimView(rest)));
            return;
        case TConditionalDirective::ElseIf:
            conditions_.ElseIf(conditions_.Deciding() && EvaluatePascalCondition(rest, lookup_, Scope()));
            return;
        case TConditionalDirective::Else:
            conditions_.Else();
            return;
        case TConditionalDirective::EndIf:
            conditions_.End();
            return;
        case TConditionalDirective::None:
            break;
        }
        if (!active)
            return;
        switch (switches_.Directive(w, body, global_)) {
        case TSwitchChange::Taken:
            return;
        case TSwitchChange::MacPas:
            events_.MacPasMode(switches_.MacPas());
            return;
        case TSwitchChange::None:
            break;
        }
        if (w == "I" || (w == "INCLUDE" && !mac)) {
            std::string missing;
            if (!includes_.Include(TrimView(rest), load_, missing))
                events_.Status("Can't load file : " + missing);
        } else if (w == "DEFINE" || (mac && w == "DEFINEC")) {
            std::string_view after;
            const std::string_view symbol = LeadingWord(TrimFront(rest), after);
            if (symbol.empty())
                return;
            after = TrimFront(after);
            // {$DEFINE NAME := VALUE}: a macro, when macros are on; the value is what follows
            // the blanks after := up to the end of the directive.
            std::string_view value;
            const bool macro = switches_.Macros() && after.substr(0, 2) == ":=";
            if (macro)
                value = TrimFront(after.substr(2));
            symbols_.Define(symbol, value, macro);
        } else if (w == "UNDEF" || w == "UNDEFINE" || (mac && w == "UNDEFC")) {
            std::string_view after;
            const std::string_view symbol = LeadingWord(TrimView(rest), after);
            if (!symbol.empty())
                symbols_.Undefine(symbol);
        } else if (mac && w == "SETC") {
            // {$SETC NAME := expression}, also with a plain =.
            std::string_view after;
            const std::string_view symbol = LeadingWord(TrimView(rest), after);
            after = TrimView(after);
            if (!after.empty() && after[0] == ':')
                after.remove_prefix(1);
            if (symbol.empty() || after.empty() || after[0] != '=')
                return;
            symbols_.Define(symbol, EvaluatePascalValue(after.substr(1), lookup_, Scope()));
        } else if (fpc_ && (w == "UNITPATH" || w == "INCLUDEPATH")) {
            if (global_)
                Folders(TrimView(rest), w == "UNITPATH");
        }
    }

    const TConditionScope& Scope()
    {
        scope_.MacPas = switches_.MacPas();
        return scope_;
    }

    // {$UNITPATH a;b}: folders split at semicolons (and colons where the compiler runs on
    // Unix), blanks around each taken off, and a quoted one unquoted.
    void Folders(std::string_view list, bool units)
    {
        const bool colons = symbols_.IsDefined("UNIX");
        while (!list.empty()) {
            std::size_t end = 0;
            while (end < list.size() && list[end] != ';' && !(colons && list[end] == ':'))
                ++end;
            std::string_view folder = TrimView(list.substr(0, end));
            list.remove_prefix(std::min(list.size(), end + 1));
            std::string unquoted;
            if (!folder.empty() && folder[0] == '\'') {
                const std::size_t close = ClosingQuote(folder);
                if (close != std::string_view::npos) {
                    unquoted = UnquotePascalString(folder.substr(1, close - 1));
                    folder = unquoted;
                }
            }
            if (folder.empty())
                continue;
            if (units)
                events_.UnitPath(folder);
            else
                events_.IncludePath(folder);
        }
    }

    // The place of the quote that closes the string starting at text[0], or npos.
    static std::size_t ClosingQuote(std::string_view text)
    {
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] != '\'')
                continue;
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                ++i;
                continue;
            }
            return i;
        }
        return std::string_view::npos;
    }

    // What declared(X) and SizeOf(X) find: the names of the system unit, once it is loaded.
    int Declared(std::string_view name)
    {
        if (!systemLoaded_ || name.size() > 20)
            return -1;
        if (pointerSize_ == 0)
            pointerSize_ = symbols_.IsDefined("CPU64") || symbols_.IsDefined("CPU64BITS") ? 8 : 4;
        char upper[21];
        for (std::size_t i = 0; i < name.size(); ++i)
            upper[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        const std::string_view key(upper, name.size());
        const unsigned char compiler = fpc_ ? InFpc : InDelphi;
        for (const TSystemName& n : SystemNames) {
            if (n.name != key)
                continue;
            if (!(n.compilers & compiler))
                return -1;
            switch (n.size) {
            case PointerSize: return pointerSize_;
            // The objpas unit of the OBJFPC and Delphi modes makes Integer a LongInt.
            case IntegerSize: {
                const TSyntaxMode mode = switches_.Mode();
                return !fpc_ || mode == TSyntaxMode::ObjFpc || mode == TSyntaxMode::Delphi || mode == TSyntaxMode::DelphiUnicode ? 4 : 2;
            }
            case CharSize: return !fpc_ || switches_.UnicodeStrings() ? 2 : 1;
            case StringSize: return switches_.Letter('H') ? pointerSize_ : 256;
            case ExtendedSize:
                return symbols_.IsDefined("FPC_HAS_TYPE_EXTENDED") || (!fpc_ && pointerSize_ == 4) ? 10 : 8;
            case VariantSize: return pointerSize_ == 8 ? 24 : 16;
            case HandleSize: return fpc_ && symbols_.IsDefined("UNIX") ? 4 : pointerSize_;
            default: return n.size;
            }
        }
        return -1;
    }

    TFileSymbols symbols_;
    IPascalEvents& events_;
    const bool fpc_;
    TCompilerSwitches switches_;
    TUsesClause clause_;
    TIncludeStack includes_;
    TConditionalStack conditions_;
    TSymbolLookup lookup_;
    TIncludeLoader load_;
    TConditionScope scope_;
    const TBodyFilters* bodyFilters_ = nullptr;
    const bool text_; // every token is told (IPascalEvents::WantsText)
    int pointerSize_ = 0; // 8 or 4 once declared() or SizeOf asks

    // Where the module stands.
    TPhase phase_ = Start;
    bool global_ = true;
    bool systemLoaded_ = false;
    bool ending_ = false;
    bool ended_ = false;
    bool stopped_ = false;

    bool first_ = true;
    bool package_ = false;
    bool implementation_ = false;
    int form_ = 0;
};

} // namespace

void ReadPascalUses(std::string_view text, const std::string& fileName, const TDefines& defines,
                    IPascalEvents& events, std::string_view mode)
{
    TPascalFileReader reader(defines, events, mode);
    reader.Read(text, fileName);
}
