// The conditionals scripts of Lazarus compiler options: a small Pascal-like language of
// if/then/else, begin/end and assignments to string variables.
#include "projects/LazarusConditionals.h"

#include "core/Strings.h"
#include "projects/MacroExpansion.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// End doubles as the default kind, so a token that nothing filled in reads as the end of the
// script.
enum class TTok { End, Ident, Str, Num, Sym };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text; // identifiers upper-cased; symbols as written
    long long Num = 0;
};

// Cuts the script into tokens on demand. It holds only a view, so the text must outlive the lexer.
// At the end of the text Next returns End however often it is called.
class TLexer {
public:
    explicit TLexer(std::string_view text) : t_(text) {}
    TToken Next()
    {
        SkipBlanks();
        TToken tok;
        if (i_ >= t_.size())
            return tok;
        char c = t_[i_];
        if (IsAlpha(c)) {
            std::size_t start = i_;
            while (i_ < t_.size() && (IsAlpha(t_[i_]) || (t_[i_] >= '0' && t_[i_] <= '9')))
                ++i_;
            tok.Kind = TTok::Ident;
            // Upper-casing here makes keywords and variable names independent of letter case;
            // IsWord and the keys of vars_ rely on it.
            tok.Text = UpperCase(t_.substr(start, i_ - start));
        } else if (c >= '0' && c <= '9') {
            std::size_t start = i_;
            while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9')
                ++i_;
            tok.Kind = TTok::Num;
            // At most 18 digits are converted, which always fits a long long. The lexer still
            // moves past the whole run, so a 20-digit literal yields its first 18 digits and
            // leaves no stray token behind.
            tok.Num = std::strtoll(std::string(t_.substr(start, std::min<std::size_t>(i_ - start, 18))).c_str(), nullptr, 10);
        } else if (c == '\'') {
            tok.Kind = TTok::Str;
            ++i_;
            // A doubled quote stands for one quote: 'it''s' gives it's. A string left open runs to
            // the end of the text without an error.
            while (i_ < t_.size()) {
                if (t_[i_] == '\'') {
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == '\'') {
                        tok.Text += '\'';
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                tok.Text += t_[i_++];
            }
        } else {
            tok.Kind = TTok::Sym;
            // Two-character symbols are tried first, otherwise := would come out as : and =. At
            // the last character compare sees a single byte and matches none of them.
            static const char* twos[] = {":=", "+=", "<>", "<=", ">="};
            for (const char* two : twos)
                if (t_.compare(i_, 2, two) == 0) {
                    tok.Text = two;
                    i_ += 2;
                    return tok;
                }
            // An unknown character is not rejected here: it becomes a symbol, and the parser stops
            // when no rule accepts it.
            tok.Text = std::string(1, c);
            ++i_;
        }
        return tok;
    }

private:
    static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    // Loops because blanks and comments may follow each other in any order. Comments do not nest,
    // and a { or (* left open swallows the rest of the script.
    void SkipBlanks()
    {
        while (i_ < t_.size()) {
            char c = t_[i_];
            // The cast matters where char is signed: bytes above 127 would be negative there and
            // pass for blanks.
            if (static_cast<unsigned char>(c) <= ' ') {
                ++i_;
            } else if (c == '{') {
                std::size_t end = t_.find('}', i_);
                i_ = end == std::string_view::npos ? t_.size() : end + 1;
            } else if (t_.compare(i_, 2, "(*") == 0) {
                // The search starts behind the opening pair, so that the star in (*) is not also
                // taken as part of the closing one.
                std::size_t end = t_.find("*)", i_ + 2);
                i_ = end == std::string_view::npos ? t_.size() : end + 2;
            } else if (t_.compare(i_, 2, "//") == 0) {
                std::size_t end = t_.find('\n', i_);
                i_ = end == std::string_view::npos ? t_.size() : end + 1;
            } else {
                break;
            }
        }
    }
    std::string_view t_;
    std::size_t i_ = 0;
};

/// A value of a script: undefined, a string or a number.
struct TScriptValue {
    // Kind says which field counts. N stays 0 for anything but a number, and subtraction and unary
    // minus rely on that.
    enum { Undef, Str, Num } Kind = Undef;
    std::string S;
    long long N = 0;
    std::string AsString() const { return Kind == Str ? S : Kind == Num ? std::to_string(N) : std::string(); }
    // A number is true unless it is 0; a string is true only when it spells true in any letter
    // case, so the string '1' is false, as is an undefined value.
    bool AsBool() const
    {
        if (Kind == Num)
            return N != 0;
        return Kind == Str && UpperCase(S) == "TRUE";
    }
    static TScriptValue Number(long long n) { TScriptValue v; v.Kind = Num; v.N = n; return v; }
    static TScriptValue String(std::string s) { TScriptValue v; v.Kind = Str; v.S = std::move(s); return v; }
};

/// Thrown when the script cannot be read further.
struct TStop {};

// A recursive descent parser that evaluates while it reads, with one token of lookahead in tok_.
// Each rule starts with tok_ on its first token and leaves it on the first token after it. From
// loosest to tightest, the operators sit in Expression, Simple, Term and Factor.
class TScript {
public:
    TScript(std::string_view text, const std::map<std::string, std::string>& macros, TExpansionBudget& budget)
        : lex_(text), budget_(budget)
    {
        for (const auto& [name, value] : macros) {
            char* end = nullptr;
            long long n = std::strtoll(value.c_str(), &end, 10);
            // A macro is a number only if strtoll consumes its whole text: 3 becomes a number,
            // 3.2.2 stays a string because reading ends at the dot. The empty check is needed
            // since an empty text would also end at its terminator.
            vars_[name].Value = !value.empty() && *end == 0 ? TScriptValue::Number(n) : TScriptValue::String(value);
        }
        Advance();
    }

    void Run()
    {
        // This ends because Statement either consumes at least one token or throws.
        while (tok_.Kind != TTok::End)
            Statement(true, 0);
    }

    // Strings are moved out of vars_, so this is to be called once, after Run. A variable last set
    // from an undefined value comes back as an empty string.
    std::map<std::string, std::string> Assigned()
    {
        std::map<std::string, std::string> out;
        for (const auto& name : assigned_) {
            TScriptValue& value = vars_.at(name).Value;
            out[name] = value.Kind == TScriptValue::Str ? std::move(value.S) : value.AsString();
        }
        return out;
    }

private:
    // Nesting deeper than this is no real script: reading stops there.
    static constexpr int kMaxDepth = 200;

    void Advance() { tok_ = lex_.Next(); }
    bool IsSym(const char* s) const { return tok_.Kind == TTok::Sym && tok_.Text == s; }
    bool IsWord(const char* w) const { return tok_.Kind == TTok::Ident && tok_.Text == w; }
    void Expect(bool ok)
    {
        if (!ok)
            throw TStop{};
    }

    // With `run` false the statement is still parsed and its expressions evaluated, to bring tok_
    // past it, but nothing is assigned.
    void Statement(bool run, int depth)
    {
        // Bounds the recursion. One pair of parentheses costs four levels (Expression, Simple,
        // Term, Factor), so a top-level assignment can nest 48 of them: the innermost Factor is
        // then at 196, and one more pair would reach 200.
        Expect(depth < kMaxDepth);
        if (IsSym(";")) {
            Advance();
        } else if (IsWord("BEGIN")) {
            Advance();
            while (!IsWord("END")) {
                Expect(tok_.Kind != TTok::End);
                Statement(run, depth + 1);
            }
            Advance();
            if (IsSym(";"))
                Advance();
        } else if (IsWord("IF")) {
            Advance();
            bool cond = Expression(depth + 1).AsBool();
            Expect(IsWord("THEN"));
            Advance();
            Statement(run && cond, depth + 1);
            // The branch before has already taken its own semicolon, so an else after a semicolon
            // still belongs to this if. With nested ifs it goes to the nearest one.
            if (IsWord("ELSE")) {
                Advance();
                Statement(run && !cond, depth + 1);
            }
        } else if (tok_.Kind == TTok::Ident) {
            std::string name = tok_.Text;
            Advance();
            Expect(IsSym(":=") || IsSym("+="));
            bool append = IsSym("+=");
            Advance();
            // Evaluated before the variable is looked up or created, so X := X + 'a' reads the old
            // X.
            TScriptValue value = Expression(depth + 1);
            if (run) {
                TVariable& v = vars_[name];
                TScriptValue& var = v.Value;
                // Only number += number adds: 2 += 3 gives 5, but 2 += 'a' gives '2a'. An
                // undefined variable counts as an empty string here, so += 5 leaves the string
                // '5'.
                if (append && var.Kind == TScriptValue::Num && value.Kind == TScriptValue::Num)
                    var.N += value.N;
                else if (append)
                    Concatenate(var, value);
                else
                    var = std::move(value);
                if (!v.Assigned) {
                    v.Assigned = true;
                    assigned_.push_back(name);
                }
            }
            if (IsSym(";"))
                Advance();
        } else {
            throw TStop{};
        }
    }

    // Takes at most one relation, and and/or bind tighter than it, as in Pascal. Thus a = 'x' and
    // b = 'y' reads as a = ('x' and b), and the second = is left over and stops the script; each
    // comparison needs its own parentheses.
    TScriptValue Expression(int depth)
    {
        Expect(depth < kMaxDepth);
        TScriptValue left = Simple(depth + 1);
        static const char* relations[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* r : relations)
            if (IsSym(r)) {
                std::string op = r;
                Advance();
                TScriptValue right = Simple(depth + 1);
                // Nothing compares with an undefined variable: = and <> are both false.
                if (left.Kind == TScriptValue::Undef || right.Kind == TScriptValue::Undef)
                    return TScriptValue::Number(0);
                // Two numbers compare by value, any other pair as text: 10 < '9' is true because
                // '1' sorts before '9'.
                int c;
                if (left.Kind == TScriptValue::Num && right.Kind == TScriptValue::Num)
                    c = left.N < right.N ? -1 : left.N > right.N ? 1 : 0;
                else
                    c = left.AsString().compare(right.AsString()); // byte for byte, letter case counts
                bool b = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
                return TScriptValue::Number(b);
            }
        return left;
    }

    // Works from left to right, so the operand kinds met so far decide what + does: 1 + 2 + 'a'
    // gives '3a', while 'a' + 1 + 2 gives 'a12'.
    TScriptValue Simple(int depth)
    {
        TScriptValue left = Term(depth + 1);
        for (;;) {
            if (IsSym("+")) {
                Advance();
                TScriptValue right = Term(depth + 1);
                if (left.Kind == TScriptValue::Num && right.Kind == TScriptValue::Num)
                    left.N += right.N;
                else
                    Concatenate(left, right);
            } else if (IsSym("-")) {
                Advance();
                TScriptValue right = Term(depth + 1);
                left = TScriptValue::Number(left.N - right.N);
            } else if (IsWord("OR") || IsWord("XOR")) {
                bool isOr = IsWord("OR");
                Advance();
                // The right operand is parsed before the values are combined; skipping it when the
                // left one decides would leave its tokens unread.
                TScriptValue right = Term(depth + 1);
                left = TScriptValue::Number(isOr ? (left.AsBool() || right.AsBool()) : (left.AsBool() != right.AsBool()));
            } else {
                return left;
            }
        }
    }

    TScriptValue Term(int depth)
    {
        TScriptValue left = Factor(depth + 1);
        while (IsWord("AND")) {
            Advance();
            TScriptValue right = Factor(depth + 1);
            left = TScriptValue::Number(left.AsBool() && right.AsBool());
        }
        return left;
    }

    TScriptValue Factor(int depth)
    {
        Expect(depth < kMaxDepth);
        // Applies to the next factor alone: not a = 'x' means (not a) = 'x'.
        if (IsWord("NOT")) {
            Advance();
            return TScriptValue::Number(!Factor(depth + 1).AsBool());
        }
        if (IsSym("-")) {
            Advance();
            return TScriptValue::Number(-Factor(depth + 1).N);
        }
        if (IsSym("(")) {
            Advance();
            TScriptValue v = Expression(depth + 1);
            Expect(IsSym(")"));
            Advance();
            return v;
        }
        if (tok_.Kind == TTok::Str) {
            TScriptValue v = TScriptValue::String(std::move(tok_.Text));
            Advance();
            return v;
        }
        if (tok_.Kind == TTok::Num) {
            TScriptValue v = TScriptValue::Number(tok_.Num);
            Advance();
            return v;
        }
        Expect(tok_.Kind == TTok::Ident);
        std::string name = tok_.Text;
        Advance();
        // Tested before the variables, so a macro of one of these names is never read.
        if (name == "TRUE" || name == "FALSE")
            return TScriptValue::Number(name == "TRUE");
        if (!IsSym("("))
            return Variable(name);
        Advance();
        std::vector<TScriptValue> args;
        std::string firstName; // defined(X) names a variable, it does not read it
        while (!IsSym(")")) {
            Expect(tok_.Kind != TTok::End);
            // The name must be saved before Expression moves past it. The argument is still
            // evaluated like any other, including its charge to the budget.
            if (args.empty() && tok_.Kind == TTok::Ident)
                firstName = tok_.Text;
            args.push_back(Expression(depth + 1));
            if (IsSym(","))
                Advance();
        }
        Advance();
        if (name == "DEFINED" || name == "UNDEFINED") {
            auto it = vars_.find(firstName);
            // A variable that exists but was assigned an undefined value still counts as
            // undefined.
            bool defined = it != vars_.end() && it->second.Value.Kind != TScriptValue::Undef;
            return TScriptValue::Number(name == "DEFINED" ? defined : !defined);
        }
        std::string arg = args.empty() ? std::string() : args[0].AsString();
        if (name == "GETIDEVALUE") {
            std::string key = UpperCase(arg);
            // Keys other than OS and CPU are used directly as variable names, so values set by the
            // script itself are found too.
            return Variable(key == "OS" ? "TARGETOS" : key == "CPU" ? "TARGETCPU" : key);
        }
        if (name == "LOWERCASE")
            return TScriptValue::String(LowerCase(arg));
        if (name == "UPPERCASE")
            return TScriptValue::String(UpperCase(arg));
        return TScriptValue{}; // GetEnv and the rest: nothing known here
    }

    /// A copy of the variable's value, charged to the budget: reading a long string again and
    /// again costs as much as making it.
    TScriptValue Variable(const std::string& name)
    {
        auto it = vars_.find(name);
        if (it == vars_.end())
            return TScriptValue{};
        if (it->second.Value.Kind == TScriptValue::Str)
            budget_.Charge(it->second.Value.S.size(), it->second.Value.S.size());
        return it->second.Value;
    }

    /// `left` + `right` as strings, appended in place to `left`.
    void Concatenate(TScriptValue& left, const TScriptValue& right)
    {
        if (left.Kind != TScriptValue::Str)
            left = TScriptValue::String(left.AsString());
        // A string on the right is used in place through `add`; only a number or an undefined
        // value needs the temporary text.
        const std::string tail = right.Kind == TScriptValue::Str ? std::string() : right.AsString();
        const std::string& add = right.Kind == TScriptValue::Str ? right.S : tail;
        // Charged before appending, so that passing the bound throws before the string grows.
        budget_.Charge(left.S.size() + add.size(), add.size());
        left.S += add;
    }

    struct TVariable {
        TScriptValue Value;
        /// Set by the script (not only given as a macro): its value is returned.
        bool Assigned = false;
    };

    TLexer lex_;
    TToken tok_;
    TExpansionBudget& budget_;
    std::unordered_map<std::string, TVariable> vars_;
    // Names in order of first assignment, each once; every one of them has an entry in vars_.
    std::vector<std::string> assigned_;
};

} // namespace

std::map<std::string, std::string> RunLazarusConditionals(std::string_view script,
                                                          const std::map<std::string, std::string>& macros,
                                                          bool* failed, TExpansionBudget* budget)
{
    // Declared before the script object, which keeps a reference to whichever budget is used.
    TExpansionBudget own;
    TScript run(script, macros, budget ? *budget : own);
    if (failed)
        *failed = false;
    try {
        // Only TStop ends here as a partial result; an exception from the budget passes through to
        // the caller, and no values are returned.
        run.Run();
    } catch (const TStop&) {
        if (failed)
            *failed = true;
    }
    return run.Assigned();
}
