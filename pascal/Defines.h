#pragma once
#include <map>
#include <string>
#include <string_view>

/// Symbols of conditional compilation. Names ignore ASCII letter case; a symbol may carry a
/// value ("FPC_FULLVERSION" = "30202"); a symbol defined without one has an empty value.
class TDefines {
public:
    void Define(std::string_view name, std::string_view value = {});
    void Undefine(std::string_view name);
    bool IsDefined(std::string_view name) const;
    /// The value of a defined symbol (empty when it has none), or null when it is not defined.
    const std::string* ValueOf(std::string_view name) const;
    /// Adds one setting line, "NAME" or "NAME=VALUE" (a line of defines.dat or a -d option);
    /// blanks around both parts are ignored, an empty line adds nothing.
    void AddSetting(std::string_view line);
    /// Every symbol, upper-cased name to value, in name order.
    const std::map<std::string, std::string>& All() const { return symbols_; }

private:
    std::map<std::string, std::string> symbols_;
};
