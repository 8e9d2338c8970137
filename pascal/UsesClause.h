#pragma once
#include "pascal/PascalReader.h"
#include "pascal/PascalTokenizer.h"

#include <cstdint>
#include <string>

/// Reads a uses clause (or the contains clause of a package) token by token: names separated by
/// commas up to the semicolon, each perhaps dotted (`System.SysUtils`) and followed by
/// `in 'path'`. Each name goes to IPascalEvents::Unit once the token after it shows it complete.
/// A token that fits nowhere ends the clause, its names told, and is left to the caller.
class TUsesClause {
public:
    explicit TUsesClause(IPascalEvents& events) : events_(events) {}

    /// After USES or CONTAINS: a clause's names follow.
    void Begin() { state_ = ExpectName; }
    /// True while a clause is being read.
    bool Open() const { return state_ != Closed; }
    /// Takes the next token (directives and text not read left out). True when the clause took
    /// it, its closing semicolon included; false when no clause is open or the token has ended
    /// one, which the caller then reads as text outside clauses.
    bool Take(const TPascalToken& t);
    /// The end of the text: a name the clause was reading is told.
    void Finish();

private:
    enum TState : std::uint8_t { Closed, ExpectName, AfterName, AfterDot, ExpectPath, AfterPath };
    void Emit(bool withPath);
    static bool IsSymbol(const TPascalToken& t, char c) { return t.Kind == TPascalTokenKind::Symbol && t.Text[0] == c; }

    IPascalEvents& events_;
    TState state_ = Closed;
    std::string name_;
    std::string path_;
};

// Inline in the reader's loop: nearly every token of a module's heading and clauses comes here.
[[gnu::always_inline]] inline bool TUsesClause::Take(const TPascalToken& t)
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
