#pragma once
#include <functional>
#include <string>
#include <string_view>

/// The value of a conditional symbol: its value text (empty when defined without one), or null
/// when the symbol is not defined.
using TSymbolLookup = std::function<const std::string*(std::string_view name)>;

/// What an expression may ask of the compiler besides its conditional symbols.
struct TConditionScope {
    /// The size in bytes of `name` as SizeOf gives it, for a name the compiler has declared at
    /// this point; 0 for a declared name whose size is not known; -1 when nothing of that name
    /// is declared. Left empty, nothing is declared.
    std::function<int(std::string_view name)> Declared;
    /// The state of a one-letter switch ('A' to 'Z'), for option(X). Left empty, all are off.
    std::function<bool(char letter)> Option;
    /// True for a symbol whose value is a macro of the file ({$DEFINE X := Y} with macros on):
    /// a value naming a further symbol is then replaced by that one's value in turn. The values
    /// of the build's symbols and of {$SETC} are taken as they stand. Left empty, all are.
    std::function<bool(std::string_view name)> Macro;
    /// MACPAS mode: `undefined X` and option(X) are known there.
    bool MacPas = false;
};

/// Evaluates the expression of {$IF ...} / {$ELSEIF ...} as Free Pascal 3.2.2 does:
/// defined(X), declared(X), SizeOf(X), ord(...), not, and, or, xor, parentheses, whole and real
/// numbers ($hex, %binary, &octal too), + - * / div mod shl shr, = <> < > <= >=, `X in [1, 2]`,
/// true, false, and symbols that carry a value (FPC_FULLVERSION >= 30000). A boolean is the number 0 or 1: `and`, `or`, `xor` between two
/// such are logical, between other whole numbers bitwise; `or` after a true and `and` after a
/// false value leave the rest unevaluated. A word that is no symbol stands for its own name in
/// capitals, a symbol's value is read in capitals too, so strings compare ignoring letter case.
/// The expression ends at the first token that cannot continue it. The result is true only for
/// the value 1; a type mismatch (a string where a number belongs, a symbol defined without a
/// value, a number other than 0 or 1 as the result) and an expression that cannot be parsed are
/// false. Works with explicit stacks: any depth of parentheses, memory in proportion to the
/// expression's length.
bool EvaluatePascalCondition(std::string_view expression, const TSymbolLookup& lookup,
                             const TConditionScope& scope = {});

/// The value {$SETC NAME := expression} gives NAME: "TRUE" or "FALSE" for a boolean, the
/// digits of a whole number, the text of a string; empty when the expression has no value.
std::string EvaluatePascalValue(std::string_view expression, const TSymbolLookup& lookup,
                                const TConditionScope& scope = {});
