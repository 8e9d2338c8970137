/*
 * Stores properties under upper-cased names and evaluates the conditions that test them. The
 * condition parser is a recursive descent over one text with a shared position: Evaluate calls Or,
 * which goes through And and Not down to Operand, where quoted text is expanded from the
 * properties. Text it cannot parse throws Stop, which Evaluate turns into false. The position is
 * not rewound, so one object evaluates once.
 */
#include "projects/MsBuildProperties.h"

#include "core/FileLocator.h"
#include "core/Strings.h"
#include "projects/MacroExpansion.h"

#include <cctype>
#include <cstring>
#include <filesystem>

void TMsBuildProperties::SetGlobal(const std::string& name, const std::string& value)
{
    values_[UpperCase(name)] = value;
    globals_.insert(UpperCase(name));
}

void TMsBuildProperties::Set(const std::string& name, const std::string& value)
{
    // A global value wins over a later Set, whatever the letter case of the name.
    if (!globals_.count(UpperCase(name)))
        values_[UpperCase(name)] = value;
}

const std::string* TMsBuildProperties::Get(std::string_view name) const
{
    auto it = values_.find(UpperCase(name));
    return it == values_.end() ? nullptr : &it->second;
}

std::string TMsBuildProperties::Expand(std::string_view text, std::vector<std::string>* unknown, std::string_view self) const
{
    return ExpandMacros(
        text,
        [&](std::string_view name, std::string& value) {
            if (const std::string* v = Get(name)) {
                value = *v;
                return true;
            }
            // A property naming itself before it has a value adds nothing.
            if (unknown && UpperCase(name) != UpperCase(self))
                return false;
            // Without an unknown list, an unset property becomes empty; with one, only the
            // property's own name does: for self P, "$(P);X" gives ";X".
            value.clear();
            return true;
        },
        unknown, budget_);
}

TMsBuildCondition::TMsBuildCondition(std::string_view text, const TMsBuildProperties& props, const std::string& folder)
    : t_(text), props_(props), folder_(folder)
{
}

bool TMsBuildCondition::Evaluate()
{
    if (TrimView(t_).empty())
        return true;
    try {
        bool v = Or(0);
        Skip();
        return i_ == t_.size() && v;
    } catch (const Stop&) {
        return false;
    }
}

void TMsBuildCondition::Skip()
{
    while (i_ < t_.size() && static_cast<unsigned char>(t_[i_]) <= ' ')
        ++i_;
}

bool TMsBuildCondition::Word(const char* w)
{
    Skip();
    std::size_t n = std::strlen(w);
    if (i_ + n <= t_.size() && UpperCase(t_.substr(i_, n)) == w &&
        (i_ + n == t_.size() || !std::isalnum(static_cast<unsigned char>(t_[i_ + n])))) {
        i_ += n;
        return true;
    }
    return false;
}

bool TMsBuildCondition::Sym(const char* s)
{
    Skip();
    if (t_.compare(i_, std::strlen(s), s) == 0) {
        i_ += std::strlen(s);
        return true;
    }
    return false;
}

bool TMsBuildCondition::Or(int depth)
{
    if (depth > kMaxDepth)
        throw Stop{};
    bool v = And(depth + 1);
    // The right side is parsed before v is tested, even when v is already true; skipped, it would
    // stay as leftover text and make Evaluate return false.
    while (Word("OR"))
        v = And(depth + 1) || v;
    return v;
}

bool TMsBuildCondition::And(int depth)
{
    bool v = Not(depth + 1);
    while (Word("AND"))
        v = Not(depth + 1) && v;
    return v;
}

bool TMsBuildCondition::Not(int depth)
{
    // Each nested parenthesis adds three levels and each ! adds one, so this check bounds the
    // recursion.
    if (depth > kMaxDepth)
        throw Stop{};
    // The negation covers a whole comparison: !'a'=='b' is true.
    if (Sym("!"))
        return !Not(depth + 1);
    if (Sym("(")) {
        bool v = Or(depth + 1);
        if (!Sym(")"))
            throw Stop{};
        return v;
    }
    std::string left = Operand();
    if (Sym("=="))
        return Same(left, Operand());
    if (Sym("!="))
        return !Same(left, Operand());
    const std::string upper = UpperCase(left);
    if (upper == "TRUE" || upper == "FALSE")
        return upper == "TRUE";
    throw Stop{};
}

bool TMsBuildCondition::Same(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

std::string TMsBuildCondition::Operand()
{
    Skip();
    if (i_ < t_.size() && t_[i_] == '\'') {
        std::size_t close = t_.find('\'', i_ + 1);
        if (close == std::string_view::npos)
            throw Stop{};
        // The closing quote is found before expansion, so a quote inside a property's value cannot
        // end the operand.
        std::string v = props_.Expand(t_.substr(i_ + 1, close - i_ - 1), nullptr);
        i_ = close + 1;
        return v;
    }
    for (const char* fn : {"EXISTS", "HASTRAILINGSLASH"}) {
        std::size_t save = i_;
        if (Word(fn) && Sym("(")) {
            std::string arg = Operand();
            if (!Sym(")"))
                throw Stop{};
            if (std::strcmp(fn, "EXISTS") == 0) {
                std::error_code ec;
                return !arg.empty() && std::filesystem::exists(AbsoluteIn(folder_, arg), ec) ? "true" : "false";
            }
            return !arg.empty() && (arg.back() == '\\' || arg.back() == '/') ? "true" : "false";
        }
        // Word may have moved past a name with no parenthesis after it; going back lets it be read
        // as a bare word.
        i_ = save;
    }
    std::size_t start = i_;
    while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '_' || t_[i_] == '.'))
        ++i_;
    // Bare words are not expanded: an unquoted $(X) stops here, as $ is not a word character.
    if (start == i_)
        throw Stop{};
    return std::string(t_.substr(start, i_ - start));
}
