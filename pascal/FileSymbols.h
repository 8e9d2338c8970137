#pragma once
#include "pascal/Defines.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

/// The conditional symbols while one file is read: the build's defines with the changes the
/// file makes to them ({$DEFINE}, {$UNDEF}, {$SETC}, its mode). Names ignore ASCII letter case.
/// The build's defines are referred to, not copied: they must outlive this.
class TFileSymbols {
public:
    explicit TFileSymbols(const TDefines& base) : base_(base) {}

    /// The value of a defined symbol (empty when it has none), or null when it is not defined.
    /// The pointer holds until the next change.
    const std::string* ValueOf(std::string_view name);
    bool IsDefined(std::string_view name) { return ValueOf(name) != nullptr; }
    /// Defines `name` for the rest of the file. `macro`: the value is a macro of the file
    /// ({$DEFINE X := Y}), whose text may name a further symbol.
    void Define(std::string_view name, std::string_view value, bool macro = false);
    void Undefine(std::string_view name);
    /// True when the value of `name` was defined as a macro of the file.
    bool IsMacro(std::string_view name) const;
    /// Hides the build's FPC_HAS_FEATURE_ symbols, as Free Pascal does until it has loaded the
    /// system unit; the file's own definitions of them stay visible.
    void HideFeatures(bool hide) { hideFeatures_ = hide; }

private:
    const TDefines& base_;
    std::map<std::string, std::optional<std::string>> changes_; // null: undefined by the file
    std::set<std::string> macros_;
    std::string key_;
    bool hideFeatures_ = false;
};
