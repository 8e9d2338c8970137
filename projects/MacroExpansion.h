#pragma once
#include "core/Errors.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The most bytes one expanded value (a property, a macro's use, a script's string) may hold.
inline constexpr std::size_t kMaxExpandedValue = 1u << 20;
/// The most bytes of expanded values the reading of one project file may produce in all.
inline constexpr std::size_t kMaxExpansionWork = 16u << 20;

/// Thrown where the reading of a project file goes past a bound; what() is the reason, which the
/// reader of the file turns into InvalidProjectFile.
class TProjectBoundError : public TQmError {
public:
    using TQmError::TQmError;
};

/// What the reading of one project file may still expand: values that refer to themselves twice
/// double at each step, so every value made is charged here before it is made.
class TExpansionBudget {
public:
    /// Charges `bytes` more output to a value that will then hold `valueSize` bytes. Throws
    /// TProjectBoundError past kMaxExpandedValue or kMaxExpansionWork.
    void Charge(std::size_t valueSize, std::size_t bytes);

private:
    std::size_t spent_ = 0;
};

/// Expands the macros $(NAME) of `text` (names ignore letter case). `lookup` gives a macro's
/// value, or false for an unknown one; an unknown macro stays as written and its name is added
/// to `unknown`. The output is charged to `budget` when one is given.
std::string ExpandMacros(std::string_view text, const std::function<bool(std::string_view, std::string&)>& lookup,
                         std::vector<std::string>* unknown, TExpansionBudget* budget = nullptr);
