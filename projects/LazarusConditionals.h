#pragma once
#include <map>
#include <string>
#include <string_view>

class TExpansionBudget;

/// A Lazarus conditionals script ("if TargetOS='linux' then UnitPath += 'x';"): runs it with
/// the macros `macros` (names upper-cased) and returns the values it gave to its variables
/// (names upper-cased: UNITPATH, INCPATH, CUSTOMOPTIONS, USAGECUSTOMOPTIONS ...). A script it
/// cannot read stops where it fails; what was set so far stays. Strings compare byte for byte;
/// a comparison with an undefined variable is false. The strings it makes are charged to
/// `budget` (its own when none is given): past a bound it throws TProjectBoundError.
std::map<std::string, std::string> RunLazarusConditionals(std::string_view script,
                                                          const std::map<std::string, std::string>& macros,
                                                          bool* failed = nullptr, TExpansionBudget* budget = nullptr);
