#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TExpansionBudget;

/// The properties of an MSBuild project file as it is read: names ignore letter case; the
/// global ones (the configuration and the platform chosen) cannot be set by the file.
class TMsBuildProperties {
public:
    /// Sets a global property: the file's own values for it are ignored.
    void SetGlobal(const std::string& name, const std::string& value);
    /// Sets a property unless it is a global one.
    void Set(const std::string& name, const std::string& value);
    /// The value of the property `name`, or null when none is set.
    const std::string* Get(std::string_view name) const;
    /// `text` with its $(NAME)s expanded: an undefined property is empty in a condition (no
    /// `unknown` given); in a value it stays as written and is added to `unknown`, except the
    /// property `self` being set, which is empty before it has a value.
    std::string Expand(std::string_view text, std::vector<std::string>* unknown, std::string_view self = {}) const;
    /// Every expansion is charged to `budget` (none when null).
    void SetBudget(TExpansionBudget* budget) { budget_ = budget; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> globals_;
    TExpansionBudget* budget_ = nullptr;
};

/// A condition of MSBuild: 'a'=='b', 'a'!='b' (letter case ignored), and, or, !, parentheses,
/// Exists('path') (relative to `folder`), HasTrailingSlash('path'), true, false. An empty
/// condition holds; what cannot be read counts as false. `props` and `folder` must outlive it.
class TMsBuildCondition {
public:
    TMsBuildCondition(std::string_view text, const TMsBuildProperties& props, const std::string& folder);
    /// True when the condition holds; reads it once.
    bool Evaluate();

private:
    struct Stop {};
    static constexpr int kMaxDepth = 100;

    void Skip();
    bool Word(const char* w);
    bool Sym(const char* s);
    bool Or(int depth);
    bool And(int depth);
    bool Not(int depth);
    static bool Same(const std::string& a, const std::string& b);
    std::string Operand();

    std::string_view t_;
    std::size_t i_ = 0;
    const TMsBuildProperties& props_;
    const std::string& folder_;
};
