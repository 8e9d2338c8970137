#include "pascal/UsesClause.h"

namespace {

bool IsSymbol(const TPascalToken& t, char c)
{
    return t.Kind == TPascalTokenKind::Symbol && t.Text[0] == c;
}

} // namespace

void TUsesClause::Emit(bool withPath)
{
    events_.Unit(name_, withPath ? std::string_view(path_) : std::string_view());
}

bool TUsesClause::Take(const TPascalToken& t)
{
    switch (state_) {
    case Closed:
        return false;
    case ExpectName:
        if (t.Kind == TPascalTokenKind::Identifier) {
            name_.assign(t.Text);
            state_ = AfterName;
            return true;
        }
        state_ = Closed;
        return false;
    case AfterDot:
        if (t.Kind == TPascalTokenKind::Identifier) {
            name_ += '.';
            name_ += t.Text;
            state_ = AfterName;
            return true;
        }
        Emit(false);
        state_ = Closed;
        return false;
    case AfterName:
        if (IsSymbol(t, '.')) {
            state_ = AfterDot;
            return true;
        }
        if (t.Kind == TPascalTokenKind::Identifier && !t.Escaped && SameKeyword(t.Text, "IN")) {
            state_ = ExpectPath;
            return true;
        }
        [[fallthrough]];
    case AfterPath:
        Emit(state_ == AfterPath);
        if (IsSymbol(t, ',')) {
            state_ = ExpectName;
            return true;
        }
        state_ = Closed;
        return IsSymbol(t, ';');
    case ExpectPath:
        if (t.Kind == TPascalTokenKind::String) {
            path_ = UnquotePascalString(t.Text);
            state_ = AfterPath;
            return true;
        }
        Emit(false);
        state_ = Closed;
        return false;
    }
    return false;
}

void TUsesClause::Finish()
{
    if (state_ == AfterName || state_ == AfterDot || state_ == ExpectPath)
        Emit(false);
    else if (state_ == AfterPath)
        Emit(true);
    state_ = Closed;
}
