/*
 * Stores symbols under upper-cased names; each method folds the name it is given, so callers may
 * pass any letter case.
 */
#include "pascal/Defines.h"
#include "core/Strings.h"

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
    // Only the first = splits, so "A=B=C" gives A the value "B=C". "X := 1" leaves "X :", loses
    // the colon and is trimmed to X.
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
