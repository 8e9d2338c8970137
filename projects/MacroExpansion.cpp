/*
 * Replaces $(NAME) in a text, in one pass from left to right, with what a lookup supplies,
 * charging each piece to the budget, if one is given, before appending it, so that an oversized
 * value throws before it grows.
 */
#include "projects/MacroExpansion.h"

void TExpansionBudget::Charge(std::size_t valueSize, std::size_t bytes)
{
    if (valueSize > kMaxExpandedValue)
        throw TProjectBoundError("a value expands to more than " + std::to_string(kMaxExpandedValue >> 20) + " MB");
    // The sum is kept across calls and never goes down, so many small values can reach the limit
    // too.
    spent_ += bytes;
    if (spent_ > kMaxExpansionWork)
        throw TProjectBoundError("values expand to more than " + std::to_string(kMaxExpansionWork >> 20) + " MB in all");
}

std::string ExpandMacros(std::string_view text, const std::function<bool(std::string_view, std::string&)>& lookup,
                         std::vector<std::string>* unknown, TExpansionBudget* budget)
{
    std::string out;
    auto append = [&](std::string_view part) {
        if (budget)
            budget->Charge(out.size() + part.size(), part.size());
        out.append(part);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find("$(", i);
        if (open == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        std::size_t close = text.find(')', open + 2);
        if (close == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        append(text.substr(i, open - i));
        // In "a$(X)b" open is 1 and close is 4, so the name is the one character at 3; an unknown
        // macro puts back the four from 1.
        std::string_view name = text.substr(open + 2, close - open - 2);
        std::string value;
        if (lookup(name, value)) {
            append(value); // a value is not expanded again: no macro can expand itself forever
        } else {
            append(text.substr(open, close + 1 - open));
            if (unknown)
                unknown->emplace_back(name);
        }
        i = close + 1;
    }
    return out;
}
