#include "pascal/CompilerSwitches.h"
#include "core/Strings.h"
#include "pascal/PascalTokenizer.h"

#include <utility>

namespace {

// +, -, ON or OFF after a directive's name: 1 for on, 0 for off, -1 for neither.
int OnOff(std::string_view rest)
{
    rest = TrimView(rest);
    std::string_view after;
    const std::string_view state = LeadingWord(rest, after);
    if (SameKeyword(state, "ON") || rest.substr(0, 1) == "+")
        return 1;
    if (SameKeyword(state, "OFF") || rest.substr(0, 1) == "-")
        return 0;
    return -1;
}

// The one-letter switch a long switch name stands for, or 0.
char SwitchLetter(std::string_view name)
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

} // namespace

TSyntaxMode SyntaxModeNamed(std::string_view name)
{
    static constexpr std::pair<std::string_view, TSyntaxMode> Names[] = {
        {"DEFAULT", TSyntaxMode::Fpc}, {"FPC", TSyntaxMode::Fpc}, {"OBJFPC", TSyntaxMode::ObjFpc},
        {"DELPHI", TSyntaxMode::Delphi}, {"DELPHIUNICODE", TSyntaxMode::DelphiUnicode}, {"TP", TSyntaxMode::Tp},
        {"MACPAS", TSyntaxMode::MacPas}, {"ISO", TSyntaxMode::Iso}, {"EXTENDEDPASCAL", TSyntaxMode::ExtendedPascal},
    };
    for (const auto& [upper, mode] : Names)
        if (SameKeyword(name, upper))
            return mode;
    return TSyntaxMode::Unknown;
}

const char* SyntaxModeSymbol(TSyntaxMode mode)
{
    switch (mode) {
    case TSyntaxMode::ObjFpc: return "FPC_OBJFPC";
    case TSyntaxMode::Delphi: case TSyntaxMode::DelphiUnicode: return "FPC_DELPHI";
    case TSyntaxMode::Tp: return "FPC_TP";
    case TSyntaxMode::MacPas: return "FPC_MACPAS";
    case TSyntaxMode::Iso: return "FPC_ISO";
    case TSyntaxMode::ExtendedPascal: return "FPC_EXTENDEDPASCAL";
    default: return nullptr;
    }
}

TCompilerSwitches::TCompilerSwitches(TFileSymbols& symbols, bool fpc, std::string_view mode)
    : symbols_(symbols), fpc_(fpc)
{
    letters_['I' - 'A'] = true;
    letters_['X' - 'A'] = true;
    if (!fpc_) {
        letters_['H' - 'A'] = true;
        return;
    }
    // Free Pascal 3.2.2 starts every mode with these.
    letters_['G' - 'A'] = true;
    letters_['J' - 'A'] = true;
    TSyntaxMode named = TSyntaxMode::Fpc;
    for (TSyntaxMode m : {TSyntaxMode::Delphi, TSyntaxMode::ObjFpc, TSyntaxMode::Tp, TSyntaxMode::MacPas,
                          TSyntaxMode::Iso, TSyntaxMode::ExtendedPascal})
        if (symbols_.IsDefined(SyntaxModeSymbol(m))) {
            symbols_.Undefine(SyntaxModeSymbol(m));
            named = m == TSyntaxMode::Delphi && symbols_.IsDefined("FPC_UNICODESTRINGS") ? TSyntaxMode::DelphiUnicode : m;
        }
    TSyntaxMode start = SyntaxModeNamed(mode);
    if (start == TSyntaxMode::Unknown)
        start = named;
    mode_ = start;
    SetMode(start, true);
}

bool TCompilerSwitches::IfOpt(std::string_view option) const
{
    if (option.size() < 2 || (option[1] != '+' && option[1] != '-'))
        return false;
    const char letter = static_cast<char>(option[0] & 0xDF);
    if (letter < 'A' || letter > 'Z')
        return false;
    return letters_[letter - 'A'] == (option[1] == '+');
}

TSwitchChange TCompilerSwitches::Directive(std::string_view w, std::string_view body, bool global)
{
    const std::string_view rest = body.substr(w.size());
    if (w.size() == 1 && !rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        SetLetters(body);
    } else if (const char letter = SwitchLetter(w)) {
        if (const int state = OnOff(rest); state >= 0)
            letters_[letter - 'A'] = state == 1;
    } else if (w.size() == 2 && w[0] == 'Z' && body[1] >= '0' && body[1] <= '9') {
        // {$Z4}: enumerations of four bytes, what {$IFOPT Z+} asks.
        letters_['Z' - 'A'] = body[1] == '4';
    } else if (w == "PACKENUM" || w == "MINENUMSIZE") {
        std::string_view after;
        const std::string_view size = LeadingWord(TrimView(rest), after);
        if (!size.empty() && size[0] >= '0' && size[0] <= '9')
            letters_['Z' - 'A'] = size == "4";
    } else if (w == "MACRO") {
        if (const int state = OnOff(rest); state >= 0)
            macros_ = state == 1;
    } else if (!fpc_) {
        return TSwitchChange::None;
    } else if (w == "MODE") {
        std::string_view after;
        const TSyntaxMode mode = SyntaxModeNamed(LeadingWord(TrimView(rest), after));
        // One {$MODE} a file, among its global directives; in MACPAS mode {$MODE MACPAS}
        // may come again.
        if (!global)
            return TSwitchChange::Taken;
        if (!modeAllowed_ && !(macPas_ && mode == TSyntaxMode::MacPas))
            return TSwitchChange::Taken;
        modeAllowed_ = false;
        if (mode != TSyntaxMode::Unknown) {
            const bool mac = macPas_;
            SetMode(mode, false);
            if (macPas_ != mac)
                return TSwitchChange::MacPas;
        }
    } else if (w == "MODESWITCH") {
        if (global)
            ModeSwitch(TrimView(rest));
    } else {
        return TSwitchChange::None;
    }
    return TSwitchChange::Taken;
}

void TCompilerSwitches::UnitBegins()
{
    if (macPas_)
        modeAllowed_ = false;
}

// {$R+,Q-}: single-letter switches.
void TCompilerSwitches::SetLetters(std::string_view body)
{
    std::size_t i = 0;
    while (i + 1 < body.size()) {
        const char letter = static_cast<char>(body[i] & 0xDF);
        const char sign = body[i + 1];
        if (letter < 'A' || letter > 'Z' || (sign != '+' && sign != '-'))
            return;
        letters_[letter - 'A'] = sign == '+';
        i += 2;
        while (i < body.size() && (body[i] == ',' || static_cast<unsigned char>(body[i]) <= ' '))
            ++i;
    }
}

// What a mode sets, as Free Pascal 3.2.2 sets it at -M and at {$MODE}: the mode's symbol,
// comment nesting, the string type, and the switches {$IFOPT} sees: H+ with the Delphi
// modes only, V+ from the first Delphi or TP mode on (a later mode keeps it), Z+ (four-byte
// enumerations) except in the Delphi, TP and MACPAS modes.
void TCompilerSwitches::SetMode(TSyntaxMode mode, bool start)
{
    if (!start) {
        if (const char* old = SyntaxModeSymbol(mode_))
            symbols_.Undefine(old);
    }
    if (const char* symbol = SyntaxModeSymbol(mode))
        symbols_.Define(symbol, {});
    mode_ = mode;
    const bool delphi = mode == TSyntaxMode::Delphi || mode == TSyntaxMode::DelphiUnicode;
    nested_ = mode == TSyntaxMode::Fpc || mode == TSyntaxMode::ObjFpc;
    ansiStrings_ = delphi;
    unicodeStrings_ = mode == TSyntaxMode::DelphiUnicode;
    // At the start the build's own defines come after the mode and keep a UNICODE they name.
    StringSwitches(!start);
    if (delphi || mode == TSyntaxMode::Tp)
        letters_['V' - 'A'] = true;
    letters_['Z' - 'A'] = !(delphi || mode == TSyntaxMode::Tp || mode == TSyntaxMode::MacPas);
    macPas_ = mode == TSyntaxMode::MacPas;
}

// H+ and the symbols of UNICODESTRINGS follow the ANSISTRINGS and UNICODESTRINGS switches.
void TCompilerSwitches::StringSwitches(bool undefine)
{
    if (ansiStrings_ || unicodeStrings_) {
        letters_['H' - 'A'] = true;
        if (unicodeStrings_) {
            symbols_.Define("FPC_UNICODESTRINGS", {});
            symbols_.Define("UNICODE", {});
        }
    } else {
        letters_['H' - 'A'] = false;
        if (undefine) {
            symbols_.Undefine("FPC_UNICODESTRINGS");
            symbols_.Undefine("UNICODE");
        }
    }
}

// {$MODESWITCH NAME}, NAME+, NAME-, NAME ON, NAME OFF.
void TCompilerSwitches::ModeSwitch(std::string_view argument)
{
    std::string_view rest;
    const std::string_view name = LeadingWord(argument, rest);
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
