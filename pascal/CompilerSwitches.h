#pragma once
#include "pascal/FileSymbols.h"

#include <string_view>

/// The syntax modes of Free Pascal, as {$MODE} and -M name them.
enum class TSyntaxMode { Fpc, ObjFpc, Delphi, DelphiUnicode, Tp, MacPas, Iso, ExtendedPascal, Unknown };

/// The mode `name` names in any letter case ("objfpc", "DELPHI", "default" for FPC); Unknown
/// for any other name.
TSyntaxMode SyntaxModeNamed(std::string_view name);
/// The symbol a mode defines ("FPC_OBJFPC"); null for FPC mode, which defines none.
const char* SyntaxModeSymbol(TSyntaxMode mode);

/// What a directive did to the switches.
enum class TSwitchChange {
    None,    ///< not a directive of switches or modes: the caller reads it
    Taken,   ///< a switch or mode directive, taken (or ignored where it is misplaced)
    MacPas,  ///< as Taken, and MACPAS mode was turned on or off
};

/// The compiler's switches and syntax mode while one file is read: the one-letter switches
/// {$IFOPT} and option() ask, the syntax mode with what it sets (its symbol, comment nesting,
/// the string type), and {$MACRO}. Free Pascal 3.2.2's rules, measured with {$IFOPT}; Delphi
/// has no modes, comments that never nest and long strings. The mode's symbols are defined in
/// the file's symbols, which must outlive this.
class TCompilerSwitches {
public:
    /// The switches at the start of a file. Free Pascal (`fpc`) starts in `mode`, as -M names
    /// it, or for an unknown or empty name in the mode the build's defines name (FPC_OBJFPC,
    /// FPC_DELPHI, ...; the symbol is taken off and set again by the mode), else in FPC mode.
    TCompilerSwitches(TFileSymbols& symbols, bool fpc, std::string_view mode);

    /// The one-letter switch `letter` ('A' to 'Z').
    bool Letter(char letter) const { return letters_[letter - 'A']; }
    /// {$IFOPT R+}: true when the switch has the state asked; false for a malformed option.
    bool IfOpt(std::string_view option) const;
    /// Takes a directive of switches or modes: {$R+,Q-}, {$RANGECHECKS ON} and the other long
    /// names, {$Z4}, {$PACKENUM n}, {$MINENUMSIZE n}, {$MACRO ON}, and with Free Pascal {$MODE}
    /// and {$MODESWITCH}. `word` is the directive's name in capitals, `body` its whole text
    /// (what follows the $). `global`: the directive stands where global directives are taken
    /// (before the module's heading ends); {$MODE} and {$MODESWITCH} elsewhere are ignored, as is
    /// a second {$MODE} (except {$MODE MACPAS} in MACPAS mode).
    TSwitchChange Directive(std::string_view word, std::string_view body, bool global);
    /// The module's `unit` keyword: MACPAS mode takes no {$MODE} after it.
    void UnitBegins();

    TSyntaxMode Mode() const { return mode_; }
    bool MacPas() const { return macPas_; }
    /// Comments nest: braces inside { } and (* inside (* *) open further levels.
    bool NestedComments() const { return nested_; }
    /// Strings are UnicodeStrings (Delphi Unicode mode or {$MODESWITCH UNICODESTRINGS}).
    bool UnicodeStrings() const { return unicodeStrings_; }
    /// {$MACRO ON}: {$DEFINE X := Y} defines a macro.
    bool Macros() const { return macros_; }

private:
    void SetMode(TSyntaxMode mode, bool start);
    void StringSwitches(bool undefine);
    void ModeSwitch(std::string_view argument);
    void SetLetters(std::string_view body);

    TFileSymbols& symbols_;
    bool letters_[26] = {};
    bool fpc_;
    TSyntaxMode mode_ = TSyntaxMode::Fpc;
    bool nested_ = false;
    bool macPas_ = false;
    bool ansiStrings_ = false;
    bool unicodeStrings_ = false;
    bool macros_ = false;
    bool modeAllowed_ = true;
};
