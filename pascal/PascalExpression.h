#pragma once
#include <functional>
#include <string>
#include <string_view>

/// The value of a conditional symbol: its value text (empty when defined without one), or null
/// when the symbol is not defined.
using TSymbolLookup = std::function<const std::string*(std::string_view name)>;

/// Evaluates the expression of {$IF ...} / {$ELSEIF ...}: defined(X), declared(X), not, and,
/// or, xor, parentheses, numbers (decimals too), strings, + - * / div mod shl shr,
/// = <> < > <= >=, true, false, and symbols that carry a value (FPC_FULLVERSION >= 30000).
/// Pascal's operator precedence. An undefined symbol, declared(X), an unknown function and any
/// comparison of a number with a non-number count as false; an expression that cannot be
/// parsed is false as a whole. Works with explicit stacks: any depth of parentheses, memory in
/// proportion to the expression's length.
bool EvaluatePascalCondition(std::string_view expression, const TSymbolLookup& lookup);
