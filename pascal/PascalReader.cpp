#include "pascal/PascalReader.h"
#include "core/Strings.h"
#include "pascal/PascalExpression.h"
#include "pascal/PascalTokenizer.h"

#include <memory>
#include <optional>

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
        auto it = base_.All().find(key_);
        return it == base_.All().end() ? nullptr : &it->second;
    }
    bool IsDefined(std::string_view name) { return ValueOf(name) != nullptr; }
    void Define(std::string_view name, std::string_view value) { changes_[UpperCase(name)] = std::string(value); }
    void Undefine(std::string_view name) { changes_[UpperCase(name)] = std::nullopt; }

private:
    const TDefines& base_;
    std::map<std::string, std::optional<std::string>> changes_;
    std::string key_;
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

const char* const ModeSymbols[] = {"FPC_OBJFPC", "FPC_DELPHI", "FPC_TP", "FPC_MACPAS", "FPC_ISO",
                                   "FPC_EXTENDEDPASCAL", "FPC_GPC"};

class TUsesReader {
public:
    TUsesReader(const TDefines& defines, IPascalEvents& events) : symbols_(defines), events_(events)
    {
        lookup_ = [this](std::string_view name) { return symbols_.ValueOf(name); };
        fpc_ = symbols_.IsDefined("FPC");
        nested_ = fpc_;
        for (const char* mode : {"FPC_DELPHI", "FPC_TP", "FPC_MACPAS", "FPC_ISO", "FPC_EXTENDEDPASCAL"})
            if (symbols_.IsDefined(mode))
                nested_ = false;
        switches_['I' - 'A'] = true;
        switches_['X' - 'A'] = true;
        switches_['H' - 'A'] = !fpc_ || symbols_.IsDefined("FPC_DELPHI");
    }

    void Read(std::string_view text, const std::string& fileName)
    {
        auto main = std::make_unique<TFrame>();
        main->path = fileName;
        main->tokens = TPascalTokenizer(SourceText(text));
        frames_.push_back(std::move(main));
        for (;;) {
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

    bool Active() const { return conditions_.empty() || conditions_.back().active; }

    // The tokens that can change anything now. Outside a clause and a form's heading, past the
    // first word, only directives and the keywords BodyToken looks for do; in a branch not
    // read, only directives.
    TTokenFilter Wanted() const
    {
        if (!Active())
            return {false, 0, {}};
        if (state_ != Body || form_ != 0 || first_)
            return {};
        // USES, CLASS, CONTAINS, IMPLEMENTATION.
        return {false, 1u << 4 | 1u << 5 | (package_ ? 1u << 8 : 0) | (implementation_ ? 0 : 1u << 14),
                implementation_ ? "uc" : "uci"};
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

    // The uses clause: names separated by commas up to the semicolon, each perhaps dotted and
    // followed by `in 'path'`. A token that fits nowhere ends the clause and is read as body text.
    void Token(const TPascalToken& t)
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

        if (w == "IFDEF" || w == "IFNDEF") {
            bool on = false;
            if (active) {
                std::string_view after;
                on = symbols_.IsDefined(LeadingName(TrimView(rest), after)) == (w == "IFDEF");
            }
            conditions_.push_back({active, on, on});
        } else if (w == "IF" || w == "IFC") {
            const bool on = active && EvaluatePascalCondition(rest, lookup_);
            conditions_.push_back({active, on, on});
        } else if (w == "IFOPT") {
            const bool on = active && SwitchIs(TrimView(rest));
            conditions_.push_back({active, on, on});
        } else if (w == "ELSEIF" || w == "ELIFC") {
            if (conditions_.empty())
                return;
            TCondition& c = conditions_.back();
            c.active = c.parentActive && !c.taken && EvaluatePascalCondition(rest, lookup_);
            c.taken = c.taken || c.active;
        } else if (w == "ELSE" || w == "ELSEC") {
            if (conditions_.empty())
                return;
            TCondition& c = conditions_.back();
            c.active = c.parentActive && !c.taken;
            c.taken = true;
        } else if (w == "ENDIF" || w == "IFEND" || w == "ENDC") {
            if (!conditions_.empty())
                conditions_.pop_back();
        } else if (!active) {
            return;
        } else if (w.size() == 1 && !rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            SetSwitches(body);
        } else if (w == "I" || w == "INCLUDE") {
            Include(TrimView(rest));
        } else if (w == "DEFINE") {
            std::string_view after;
            const std::string_view symbol = LeadingName(TrimView(rest), after);
            if (symbol.empty())
                return;
            after = TrimView(after);
            // {$DEFINE NAME := VALUE}: a macro of Free Pascal.
            symbols_.Define(symbol, after.substr(0, 2) == ":=" ? TrimView(after.substr(2)) : std::string_view());
        } else if (w == "UNDEF" || w == "UNDEFINE") {
            std::string_view after;
            const std::string_view symbol = LeadingName(TrimView(rest), after);
            if (!symbol.empty())
                symbols_.Undefine(symbol);
        } else if (const char letter = SwitchLetter(w)) {
            // {$RANGECHECKS ON}: the long name of a switch.
            std::string_view after;
            const std::string_view state = LeadingName(TrimView(rest), after);
            const std::string_view sign = TrimView(rest).substr(0, 1);
            if (SameKeyword(state, "ON") || sign == "+")
                switches_[letter - 'A'] = true;
            else if (SameKeyword(state, "OFF") || sign == "-")
                switches_[letter - 'A'] = false;
        } else if (w == "MODE") {
            std::string_view after;
            Mode(LeadingName(TrimView(rest), after));
        }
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

    // {$MODE} of Free Pascal sets one of the FPC_ mode symbols; Delphi knows no such directive.
    void Mode(std::string_view mode)
    {
        if (!fpc_)
            return;
        const std::string m = UpperCase(mode);
        if (m != "DEFAULT" && m != "FPC" && m != "OBJFPC" && m != "DELPHI" && m != "DELPHIUNICODE" && m != "TP" &&
            m != "MACPAS" && m != "ISO" && m != "EXTENDEDPASCAL" && m != "GPC")
            return;
        for (const char* s : ModeSymbols)
            if (symbols_.IsDefined(s))
                symbols_.Undefine(s);
        if (unicodeMode_) {
            symbols_.Undefine("UNICODE");
            symbols_.Undefine("FPC_UNICODESTRINGS");
            unicodeMode_ = false;
        }
        nested_ = m == "DEFAULT" || m == "FPC" || m == "OBJFPC";
        switches_['H' - 'A'] = m == "DELPHI" || m == "DELPHIUNICODE";
        if (m == "DELPHIUNICODE") {
            symbols_.Define("FPC_DELPHI", {});
            symbols_.Define("UNICODE", {});
            symbols_.Define("FPC_UNICODESTRINGS", {});
            unicodeMode_ = true;
        } else if (m != "FPC" && m != "DEFAULT") {
            symbols_.Define("FPC_" + m, {});
        }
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
        const std::size_t slash = name.find_last_of("/\\");
        if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
            name += ".inc";
        if (frames_.size() > MaxIncludeDepth || loads_ >= MaxIncludeLoads || bytes_ >= MaxIncludeBytes) {
            events_.Status("Can't load file : " + name);
            return;
        }
        auto frame = std::make_unique<TFrame>();
        if (!events_.LoadInclude(name, frames_.back()->path, frame->path, frame->bytes)) {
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
    std::vector<std::unique_ptr<TFrame>> frames_;
    std::vector<TCondition> conditions_;
    bool switches_[26] = {};
    bool fpc_ = false;
    bool nested_ = false;
    bool unicodeMode_ = false;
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
    (void)mode;
    TUsesReader reader(defines, events);
    reader.Read(text, fileName);
}
