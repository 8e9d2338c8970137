#include "pascal/PascalReader.h"
#include "core/Strings.h"
#include "pascal/PascalExpression.h"
#include "pascal/PascalTokenizer.h"

#include <memory>
#include <optional>
#include <set>

namespace {

/// A file's text for the tokenizer: up to its first NUL byte, without a UTF-8 byte order mark.
std::string_view SourceText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view TrimFront(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    return s;
}

/// The leading word of `s` (letters, digits, underscores) and what follows it.
std::string_view LeadingName(std::string_view s, std::string_view& rest)
{
    std::size_t n = 0;
    while (n < s.size() && IsNameChar(s[n]))
        ++n;
    rest = s.substr(n);
    return s.substr(0, n);
}

} // namespace

// ---- TDefines --------------------------------------------------------------------------------

void TDefines::Define(std::string_view name, std::string_view value)
{
    symbols_[UpperCase(name)] = std::string(value);
}

void TDefines::Undefine(std::string_view name)
{
    symbols_.erase(UpperCase(name));
}

bool TDefines::IsDefined(std::string_view name) const
{
    return ValueOf(name) != nullptr;
}

const std::string* TDefines::ValueOf(std::string_view name) const
{
    auto it = symbols_.find(UpperCase(name));
    return it == symbols_.end() ? nullptr : &it->second;
}

void TDefines::AddSetting(std::string_view line)
{
    std::string_view name = line, value;
    if (std::size_t eq = line.find('='); eq != std::string_view::npos) {
        name = line.substr(0, eq);
        value = line.substr(eq + 1);
        // NAME:=VALUE, as a {$DEFINE} writes it.
        if (!name.empty() && name.back() == ':')
            name.remove_suffix(1);
    }
    name = TrimView(name);
    if (!name.empty())
        Define(name, TrimView(value));
}

// ---- The reader ------------------------------------------------------------------------------

namespace {

// Includes nested deeper than this are not read (a file including itself).
constexpr std::size_t MaxIncludeDepth = 64;
// Bounds on the includes one file may read in all: a file including itself twice would
// otherwise read 2^64 files.
constexpr std::size_t MaxIncludeLoads = 10000;
constexpr std::size_t MaxIncludeBytes = std::size_t(256) << 20;

constexpr std::string_view FeaturePrefix = "FPC_HAS_FEATURE_";

// The build's defines with the changes the file being read makes to them.
class TSymbols {
public:
    explicit TSymbols(const TDefines& base) : base_(base) {}

    const std::string* ValueOf(std::string_view name)
    {
        key_.assign(name);
        for (char& c : key_)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (!changes_.empty()) {
            auto it = changes_.find(key_);
            if (it != changes_.end())
                return it->second ? &*it->second : nullptr;
        }
        // The compiler defines these once it has loaded the system unit.
        if (hideFeatures_ && key_.size() > FeaturePrefix.size() && key_[8] == 'F' &&
            std::string_view(key_).substr(0, FeaturePrefix.size()) == FeaturePrefix)
            return nullptr;
        auto it = base_.All().find(key_);
        return it == base_.All().end() ? nullptr : &it->second;
    }
    bool IsDefined(std::string_view name) { return ValueOf(name) != nullptr; }
    /// `macro`: the value is a macro of the file, whose text may name a further symbol.
    void Define(std::string_view name, std::string_view value, bool macro = false)
    {
        std::string key = UpperCase(name);
        if (macro)
            macros_.insert(key);
        else if (!macros_.empty())
            macros_.erase(key);
        changes_[std::move(key)] = std::string(value);
    }
    void Undefine(std::string_view name) { changes_[UpperCase(name)] = std::nullopt; }
    bool IsMacro(std::string_view name) const { return !macros_.empty() && macros_.count(UpperCase(name)) != 0; }
    void HideFeatures(bool hide) { hideFeatures_ = hide; }

private:
    const TDefines& base_;
    std::map<std::string, std::optional<std::string>> changes_;
    std::set<std::string> macros_;
    std::string key_;
    bool hideFeatures_ = false;
};

struct TFrame {
    std::string bytes; // empty for the file itself, whose text the caller holds
    std::string path;
    TPascalTokenizer tokens;
};

// One level of conditional compilation.
struct TCondition {
    bool parentActive; // the text around the {$IF} is read
    bool active;       // the current branch is read
    bool taken;        // some branch has been read already
};

// The syntax modes of Free Pascal, as {$MODE} and -M name them.
enum class TMode { Fpc, ObjFpc, Delphi, DelphiUnicode, Tp, MacPas, Iso, ExtendedPascal, Unknown };

TMode ModeNamed(std::string_view name)
{
    static constexpr std::pair<std::string_view, TMode> Names[] = {
        {"DEFAULT", TMode::Fpc}, {"FPC", TMode::Fpc}, {"OBJFPC", TMode::ObjFpc}, {"DELPHI", TMode::Delphi},
        {"DELPHIUNICODE", TMode::DelphiUnicode}, {"TP", TMode::Tp}, {"MACPAS", TMode::MacPas}, {"ISO", TMode::Iso},
        {"EXTENDEDPASCAL", TMode::ExtendedPascal},
    };
    for (const auto& [upper, mode] : Names)
        if (SameKeyword(name, upper))
            return mode;
    return TMode::Unknown;
}

// The symbol each mode defines; FPC mode has none.
const char* ModeSymbol(TMode mode)
{
    switch (mode) {
    case TMode::ObjFpc: return "FPC_OBJFPC";
    case TMode::Delphi: case TMode::DelphiUnicode: return "FPC_DELPHI";
    case TMode::Tp: return "FPC_TP";
    case TMode::MacPas: return "FPC_MACPAS";
    case TMode::Iso: return "FPC_ISO";
    case TMode::ExtendedPascal: return "FPC_EXTENDEDPASCAL";
    default: return nullptr;
    }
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

class TUsesReader {
public:
    TUsesReader(const TDefines& defines, IPascalEvents& events, std::string_view mode)
        : symbols_(defines), events_(events)
    {
        lookup_ = [this](std::string_view name) { return symbols_.ValueOf(name); };
        fpc_ = symbols_.IsDefined("FPC");
        scope_.Declared = [this](std::string_view name) { return Declared(name); };
        scope_.Option = [this](char letter) { return switches_[letter - 'A']; };
        scope_.Macro = [this](std::string_view name) { return symbols_.IsMacro(name); };
        switches_['I' - 'A'] = true;
        switches_['X' - 'A'] = true;
        if (!fpc_) {
            // Delphi: no modes, comments never nest, long strings.
            switches_['H' - 'A'] = true;
            systemLoaded_ = true;
            return;
        }
        // Free Pascal 3.2.2 starts every mode with these (measured with {$IFOPT}).
        switches_['G' - 'A'] = true;
        switches_['J' - 'A'] = true;
        symbols_.HideFeatures(true);
        // The compiler's own default, unless the build's defines name a mode.
        TMode named = TMode::Fpc;
        for (TMode m : {TMode::Delphi, TMode::ObjFpc, TMode::Tp, TMode::MacPas, TMode::Iso, TMode::ExtendedPascal})
            if (symbols_.IsDefined(ModeSymbol(m))) {
                symbols_.Undefine(ModeSymbol(m));
                named = m == TMode::Delphi && symbols_.IsDefined("FPC_UNICODESTRINGS") ? TMode::DelphiUnicode : m;
            }
        TMode start = ModeNamed(mode);
        if (start == TMode::Unknown)
            start = named;
        mode_ = start;
        SetMode(start, true);
    }

    void Read(std::string_view text, const std::string& fileName)
    {
        auto main = std::make_unique<TFrame>();
        main->path = fileName;
        main->tokens = TPascalTokenizer(SourceText(text));
        // Most files end with their module's `end.`: nothing follows it to be left unread, and
        // the scan need not stop at every `end` to look for the dot.
        findEnd_ = !EndsWithEndDot(SourceText(text));
        frames_.push_back(std::move(main));
        while (!stopped_) {
            const TPascalToken t = frames_.back()->tokens.Next(nested_, Wanted());
            if (t.Kind == TPascalTokenKind::End) {
                if (frames_.size() == 1)
                    break;
                frames_.pop_back();
                continue;
            }
            if (t.Kind == TPascalTokenKind::Directive) {
                Directive(t.Text);
                continue;
            }
            if (Active())
                Token(t);
        }
        if (state_ == AfterDot || state_ == ExpectPath)
            state_ = AfterName;
        if (state_ == AfterName || state_ == AfterPath)
            EmitUnit();
    }

private:
    enum TState { Body, ExpectName, AfterName, AfterDot, ExpectPath, AfterPath };
    // Where the module's heading stands: the compiler loads the system unit at the first token
    // after `program X;` (or at a program's first token when it has no heading), and at a
    // unit's `interface`; global directives are taken up to that token, in a unit up to the
    // token after `interface`.
    enum TPhase { Start, ProgramHeading, ProgramBody, UnitHeading, UnitInterface, AfterInterface, Started };

    bool Active() const { return conditions_.empty() || conditions_.back().active; }

    // The tokens that can change anything now. Outside a clause and a form's heading, past the
    // module's heading, only directives and the keywords BodyToken looks for do; in a branch
    // not read, only directives.
    TTokenFilter Wanted() const
    {
        if (!Active())
            return {false, 0, {}};
        if (state_ != Body || form_ != 0 || phase_ != Started || ending_ || ended_)
            return {};
        // USES, CLASS, CONTAINS, IMPLEMENTATION, and END.
        return {false, 1u << 4 | 1u << 5 | (package_ ? 1u << 8 : 0) | (implementation_ ? 0 : 1u << 14),
                implementation_ ? "uc" : "uci", findEnd_};
    }

    static bool IsSymbol(const TPascalToken& t, char c)
    {
        return t.Kind == TPascalTokenKind::Symbol && t.Text[0] == c;
    }
    static bool IsKeyword(const TPascalToken& t, std::string_view upper)
    {
        return t.Kind == TPascalTokenKind::Identifier && !t.Escaped && SameKeyword(t.Text, upper);
    }

    void EmitUnit()
    {
        events_.Unit(name_, state_ == AfterPath ? std::string_view(path_) : std::string_view());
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
                // MACPAS mode takes no {$MODE} once a unit has begun.
                if (macPas_)
                    modeAllowed_ = false;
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
        if (phase_ != Started)
            Heading(t);
        Clause(t);
    }

    // The uses clause: names separated by commas up to the semicolon, each perhaps dotted and
    // followed by `in 'path'`. A token that fits nowhere ends the clause and is read as body text.
    void Clause(const TPascalToken& t)
    {
        switch (state_) {
        case Body:
            break;
        case ExpectName:
            if (t.Kind == TPascalTokenKind::Identifier) {
                name_.assign(t.Text);
                state_ = AfterName;
                return;
            }
            state_ = Body;
            break;
        case AfterDot:
            if (t.Kind == TPascalTokenKind::Identifier) {
                name_ += '.';
                name_ += t.Text;
                state_ = AfterName;
                return;
            }
            state_ = AfterName;
            EmitUnit();
            state_ = Body;
            break;
        case AfterName:
            if (IsSymbol(t, '.')) {
                state_ = AfterDot;
                return;
            }
            if (IsKeyword(t, "IN")) {
                state_ = ExpectPath;
                return;
            }
            [[fallthrough]];
        case AfterPath:
            EmitUnit();
            if (IsSymbol(t, ',')) {
                state_ = ExpectName;
                return;
            }
            state_ = Body;
            if (IsSymbol(t, ';'))
                return;
            break;
        case ExpectPath:
            if (t.Kind == TPascalTokenKind::String) {
                path_ = UnquotePascalString(t.Text);
                state_ = AfterPath;
                return;
            }
            state_ = AfterName;
            EmitUnit();
            state_ = Body;
            break;
        }
        BodyToken(t);
    }

    void BodyToken(const TPascalToken& t)
    {
        const bool first = first_;
        first_ = false;
        int form = 0;
        if (t.Kind == TPascalTokenKind::Identifier && !t.Escaped) {
            const std::string_view w = t.Text;
            switch (w.size()) {
            case 3:
                if (SameKeyword(w, "END"))
                    ending_ = FollowedByDot();
                break;
            case 4:
                if (SameKeyword(w, "USES"))
                    state_ = ExpectName;
                break;
            case 5:
                if (SameKeyword(w, "CLASS"))
                    form = 1;
                else if (form_ == 2 && SameKeyword(w, "TFORM"))
                    form = 3;
                break;
            case 7:
                if (first && SameKeyword(w, "PACKAGE"))
                    package_ = true;
                break;
            case 8:
                if (package_ && SameKeyword(w, "CONTAINS"))
                    state_ = ExpectName;
                break;
            case 14:
                if (!implementation_ && SameKeyword(w, "IMPLEMENTATION")) {
                    implementation_ = true;
                    events_.Implementation();
                }
                break;
            }
        } else if (t.Kind == TPascalTokenKind::Identifier && form_ == 2 && SameKeyword(t.Text, "TFORM")) {
            form = 3;
        } else if (form_ == 1 && IsSymbol(t, '(')) {
            form = 2;
        } else if (form_ == 3 && IsSymbol(t, ')')) {
            events_.Form();
        }
        form_ = form;
    }

    // True when the word END, then blanks perhaps, stand before the dot at `dot` of `text`.
    static bool EndBefore(std::string_view text, std::size_t dot)
    {
        if (dot == 0 || (static_cast<unsigned char>(text[dot - 1]) > ' ' && (text[dot - 1] | 0x20) != 'd'))
            return false;
        std::size_t n = dot;
        while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ')
            --n;
        return n >= 3 && SameKeyword(text.substr(n - 3, 3), "END") &&
               (n == 3 || (!IsNameChar(text[n - 4]) && text[n - 4] != '&' && static_cast<unsigned char>(text[n - 4]) < 0x80));
    }

    // True when `text` ends with END and a dot, blanks after them only. An earlier `end.` in
    // such a file is not looked for: the text between the two is read as before.
    static bool EndsWithEndDot(std::string_view text)
    {
        std::size_t last = text.size();
        while (last > 0 && static_cast<unsigned char>(text[last - 1]) <= ' ')
            --last;
        return last > 0 && text[last - 1] == '.' && EndBefore(text, last - 1);
    }

    // `end` followed by a dot ends the module: nowhere else in Pascal can the two meet.
    bool FollowedByDot() const
    {
        TPascalTokenizer ahead = frames_.back()->tokens;
        const TPascalToken t = ahead.Next(nested_);
        return IsSymbol(t, '.');
    }

    // ---- directives ----

    void Directive(std::string_view body)
    {
        std::string_view rest;
        const std::string_view name = LeadingName(body, rest);
        if (name.empty() || name.size() > 15)
            return;
        char word[16];
        for (std::size_t i = 0; i < name.size(); ++i)
            word[i] = static_cast<char>(name[i] & 0xDF);
        const std::string_view w(word, name.size());
        const bool active = Active();
        // The conditionals of MACPAS mode, and those it lacks.
        const bool mac = fpc_ && macPas_;

        if (w == "IFDEF" || w == "IFNDEF") {
            bool on = false;
            if (active) {
                std::string_view after;
                on = symbols_.IsDefined(LeadingName(TrimView(rest), after)) == (w == "IFDEF");
            }
            conditions_.push_back({active, on, on});
        } else if (w == "IF" || (mac && w == "IFC")) {
            const bool on = active && EvaluatePascalCondition(rest, lookup_, Scope());
            conditions_.push_back({active, on, on});
        } else if (w == "IFOPT" && !mac) {
            const bool on = active && SwitchIs(TrimView(rest));
            conditions_.push_back({active, on, on});
        } else if (w == "ELSEIF" || (mac && w == "ELIFC")) {
            if (conditions_.empty())
                return;
            TCondition& c = conditions_.back();
            c.active = c.parentActive && !c.taken && EvaluatePascalCondition(rest, lookup_, Scope());
            c.taken = c.taken || c.active;
        } else if (w == "ELSE" || (mac && w == "ELSEC")) {
            if (conditions_.empty())
                return;
            TCondition& c = conditions_.back();
            c.active = c.parentActive && !c.taken;
            c.taken = true;
        } else if (w == "ENDIF" || (w == "IFEND" && !mac) || (mac && w == "ENDC")) {
            if (!conditions_.empty())
                conditions_.pop_back();
        } else if (!active) {
            return;
        } else if (w.size() == 1 && !rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            SetSwitches(body);
        } else if (w == "I" || (w == "INCLUDE" && !mac)) {
            Include(TrimView(rest));
        } else if (w == "DEFINE" || (mac && w == "DEFINEC")) {
            std::string_view after;
            const std::string_view symbol = LeadingName(TrimFront(rest), after);
            if (symbol.empty())
                return;
            after = TrimFront(after);
            // {$DEFINE NAME := VALUE}: a macro, when macros are on; the value is what follows
            // the blanks after := up to the end of the directive.
            std::string_view value;
            const bool macro = macros_ && after.substr(0, 2) == ":=";
            if (macro)
                value = TrimFront(after.substr(2));
            symbols_.Define(symbol, value, macro);
        } else if (w == "UNDEF" || w == "UNDEFINE" || (mac && w == "UNDEFC")) {
            std::string_view after;
            const std::string_view symbol = LeadingName(TrimView(rest), after);
            if (!symbol.empty())
                symbols_.Undefine(symbol);
        } else if (mac && w == "SETC") {
            // {$SETC NAME := expression}, also with a plain =.
            std::string_view after;
            const std::string_view symbol = LeadingName(TrimView(rest), after);
            after = TrimView(after);
            if (!after.empty() && after[0] == ':')
                after.remove_prefix(1);
            if (symbol.empty() || after.empty() || after[0] != '=')
                return;
            symbols_.Define(symbol, EvaluatePascalValue(after.substr(1), lookup_, Scope()));
        } else if (const char letter = SwitchLetter(w)) {
            // {$RANGECHECKS ON}: the long name of a switch.
            if (const int state = OnOff(rest); state >= 0)
                switches_[letter - 'A'] = state == 1;
        } else if (w.size() == 2 && w[0] == 'Z' && name[1] >= '0' && name[1] <= '9') {
            // {$Z4}: enumerations of four bytes, what {$IFOPT Z+} asks.
            switches_['Z' - 'A'] = name[1] == '4';
        } else if (w == "PACKENUM" || w == "MINENUMSIZE") {
            std::string_view after;
            const std::string_view size = LeadingName(TrimView(rest), after);
            if (!size.empty() && size[0] >= '0' && size[0] <= '9')
                switches_['Z' - 'A'] = size == "4";
        } else if (w == "MACRO") {
            if (const int state = OnOff(rest); state >= 0)
                macros_ = state == 1;
        } else if (!fpc_) {
            return;
        } else if (w == "MODE") {
            std::string_view after;
            const TMode mode = ModeNamed(LeadingName(TrimView(rest), after));
            // One {$MODE} a file, among its global directives; in MACPAS mode {$MODE MACPAS}
            // may come again.
            if (!global_)
                return;
            if (!modeAllowed_ && !(macPas_ && mode == TMode::MacPas))
                return;
            modeAllowed_ = false;
            if (mode != TMode::Unknown)
                SetMode(mode, false);
        } else if (w == "MODESWITCH") {
            if (global_)
                ModeSwitch(TrimView(rest));
        } else if (w == "UNITPATH" || w == "INCLUDEPATH") {
            if (global_)
                Folders(TrimView(rest), w == "UNITPATH");
        }
    }

    const TConditionScope& Scope()
    {
        scope_.MacPas = macPas_;
        return scope_;
    }

    // +, -, ON or OFF after a directive's name: 1 for on, 0 for off, -1 for neither.
    static int OnOff(std::string_view rest)
    {
        rest = TrimView(rest);
        std::string_view after;
        const std::string_view state = LeadingName(rest, after);
        if (SameKeyword(state, "ON") || rest.substr(0, 1) == "+")
            return 1;
        if (SameKeyword(state, "OFF") || rest.substr(0, 1) == "-")
            return 0;
        return -1;
    }

    static char SwitchLetter(std::string_view name)
    {
        static constexpr std::pair<std::string_view, char> Names[] = {
            {"ASSERTIONS", 'C'}, {"BOOLEVAL", 'B'}, {"DEBUGINFO", 'D'}, {"EXTENDEDSYNTAX", 'X'},
            {"IOCHECKS", 'I'}, {"LOCALSYMBOLS", 'L'}, {"LONGSTRINGS", 'H'}, {"OPENSTRINGS", 'P'},
            {"OPTIMIZATION", 'O'}, {"OVERFLOWCHECKS", 'Q'}, {"RANGECHECKS", 'R'}, {"STACKFRAMES", 'W'},
            {"TYPEDADDRESS", 'T'}, {"TYPEINFO", 'M'}, {"VARSTRINGCHECKS", 'V'}, {"WRITEABLECONST", 'J'},
        };
        for (const auto& [longName, letter] : Names)
            if (name == longName)
                return letter;
        return 0;
    }

    // {$R+,Q-}: single-letter switches, as {$IFOPT} asks them.
    void SetSwitches(std::string_view body)
    {
        std::size_t i = 0;
        while (i + 1 < body.size()) {
            const char letter = static_cast<char>(body[i] & 0xDF);
            const char sign = body[i + 1];
            if (letter < 'A' || letter > 'Z' || (sign != '+' && sign != '-'))
                return;
            switches_[letter - 'A'] = sign == '+';
            i += 2;
            while (i < body.size() && (body[i] == ',' || static_cast<unsigned char>(body[i]) <= ' '))
                ++i;
        }
    }

    bool SwitchIs(std::string_view option) const
    {
        if (option.size() < 2 || (option[1] != '+' && option[1] != '-'))
            return false;
        const char letter = static_cast<char>(option[0] & 0xDF);
        if (letter < 'A' || letter > 'Z')
            return false;
        return switches_[letter - 'A'] == (option[1] == '+');
    }

    // What a mode sets, as Free Pascal 3.2.2 sets it at -M and at {$MODE}: the mode's symbol,
    // comment nesting, the string type, and the switches {$IFOPT} sees: H+ with the Delphi
    // modes only, V+ from the first Delphi or TP mode on (a later mode keeps it), Z+ (four-byte
    // enumerations) except in the Delphi, TP and MACPAS modes.
    void SetMode(TMode mode, bool start)
    {
        if (!start) {
            if (const char* old = ModeSymbol(mode_))
                symbols_.Undefine(old);
        }
        if (const char* symbol = ModeSymbol(mode))
            symbols_.Define(symbol, {});
        mode_ = mode;
        const bool delphi = mode == TMode::Delphi || mode == TMode::DelphiUnicode;
        nested_ = mode == TMode::Fpc || mode == TMode::ObjFpc;
        ansiStrings_ = delphi;
        unicodeStrings_ = mode == TMode::DelphiUnicode;
        // At the start the build's own defines come after the mode and keep a UNICODE they name.
        StringSwitches(!start);
        if (delphi || mode == TMode::Tp)
            switches_['V' - 'A'] = true;
        switches_['Z' - 'A'] = !(delphi || mode == TMode::Tp || mode == TMode::MacPas);
        const bool mac = mode == TMode::MacPas;
        if (mac != macPas_ || (start && mac)) {
            macPas_ = mac;
            events_.MacPasMode(mac);
        }
    }

    // H+ and the symbols of UNICODESTRINGS follow the ANSISTRINGS and UNICODESTRINGS switches.
    void StringSwitches(bool undefine)
    {
        if (ansiStrings_ || unicodeStrings_) {
            switches_['H' - 'A'] = true;
            if (unicodeStrings_) {
                symbols_.Define("FPC_UNICODESTRINGS", {});
                symbols_.Define("UNICODE", {});
            }
        } else {
            switches_['H' - 'A'] = false;
            if (undefine) {
                symbols_.Undefine("FPC_UNICODESTRINGS");
                symbols_.Undefine("UNICODE");
            }
        }
    }

    // {$MODESWITCH NAME}, NAME+, NAME-, NAME ON, NAME OFF.
    void ModeSwitch(std::string_view argument)
    {
        std::string_view rest;
        const std::string_view name = LeadingName(argument, rest);
        const int state = OnOff(rest);
        const bool on = state != 0;
        if (SameKeyword(name, "NESTEDCOMMENTS")) {
            nested_ = on;
        } else if (SameKeyword(name, "UNICODESTRINGS")) {
            unicodeStrings_ = on;
            if (on)
                ansiStrings_ = false;
            StringSwitches(true);
        } else if (SameKeyword(name, "ANSISTRINGS")) {
            ansiStrings_ = on;
            if (on)
                unicodeStrings_ = false;
            StringSwitches(true);
        }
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
            case IntegerSize:
                return !fpc_ || mode_ == TMode::ObjFpc || mode_ == TMode::Delphi || mode_ == TMode::DelphiUnicode ? 4 : 2;
            case CharSize: return !fpc_ || unicodeStrings_ ? 2 : 1;
            case StringSize: return switches_['H' - 'A'] ? pointerSize_ : 256;
            case ExtendedSize:
                return symbols_.IsDefined("FPC_HAS_TYPE_EXTENDED") || (!fpc_ && pointerSize_ == 4) ? 10 : 8;
            case VariantSize: return pointerSize_ == 8 ? 24 : 16;
            case HandleSize: return fpc_ && symbols_.IsDefined("UNIX") ? 4 : pointerSize_;
            default: return n.size;
            }
        }
        return -1;
    }

    void Include(std::string_view argument)
    {
        std::string name;
        if (!argument.empty() && argument[0] == '\'') {
            std::string_view inner = argument.substr(1);
            name = inner.substr(0, inner.find('\''));
        } else {
            std::size_t n = 0;
            while (n < argument.size() && static_cast<unsigned char>(argument[n]) > ' ')
                ++n;
            name = argument.substr(0, n);
        }
        name = std::string(TrimView(name));
        // {$I %DATE%}, {$I %FPCTARGET%}: text the compiler makes up, no file.
        if (name.empty() || name[0] == '%')
            return;
        if (name[0] == '*') {
            // {$I *.inc}: the star stands for the name of the file being read, without its extension.
            const std::string& includer = frames_.back()->path;
            const std::size_t folder = includer.find_last_of("/\\");
            std::string stem = includer.substr(folder == std::string::npos ? 0 : folder + 1);
            if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
                stem.erase(dot);
            name = stem + name.substr(1);
        }
        auto frame = std::make_unique<TFrame>();
        const bool bounded = frames_.size() > MaxIncludeDepth || loads_ >= MaxIncludeLoads || bytes_ >= MaxIncludeBytes;
        if (bounded || !events_.LoadInclude(name, frames_.back()->path, frame->path, frame->bytes)) {
            // The status names the file as it was first looked for, .inc added to a bare name.
            const std::size_t slash = name.find_last_of("/\\");
            if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
                name += ".inc";
            events_.Status("Can't load file : " + name);
            return;
        }
        ++loads_;
        bytes_ += frame->bytes.size();
        frame->tokens = TPascalTokenizer(SourceText(frame->bytes));
        frames_.push_back(std::move(frame));
    }

    TSymbols symbols_;
    IPascalEvents& events_;
    TSymbolLookup lookup_;
    TConditionScope scope_;
    std::vector<std::unique_ptr<TFrame>> frames_;
    std::vector<TCondition> conditions_;
    bool switches_[26] = {};
    bool fpc_ = false;
    int pointerSize_ = 0; // 8 or 4 once declared() or SizeOf asks

    // The syntax mode and its switches.
    TMode mode_ = TMode::Fpc;
    bool nested_ = false;
    bool macPas_ = false;
    bool ansiStrings_ = false;
    bool unicodeStrings_ = false;
    bool macros_ = false;
    bool modeAllowed_ = true;

    // Where the module stands.
    TPhase phase_ = Start;
    bool global_ = true;
    bool systemLoaded_ = false;
    bool findEnd_ = true;
    bool ending_ = false;
    bool ended_ = false;
    bool stopped_ = false;

    std::size_t loads_ = 0;
    std::size_t bytes_ = 0;

    TState state_ = Body;
    std::string name_;
    std::string path_;
    bool first_ = true;
    bool package_ = false;
    bool implementation_ = false;
    int form_ = 0;
};

} // namespace

void ReadPascalUses(std::string_view text, const std::string& fileName, const TDefines& defines,
                    IPascalEvents& events, std::string_view mode)
{
    TUsesReader reader(defines, events, mode);
    reader.Read(text, fileName);
}
