// The conditionals scripts of Lazarus compiler options: a small Pascal-like language of
// if/then/else, begin/end and assignments to string variables.
#include "projects/ProjectXml.h"

#include "core/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace {

enum class TTok { End, Ident, Str, Num, Sym };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text; // identifiers upper-cased; symbols as written
    long long Num = 0;
};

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
            tok.Text = UpperCase(t_.substr(start, i_ - start));
        } else if (c >= '0' && c <= '9') {
            std::size_t start = i_;
            while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9')
                ++i_;
            tok.Kind = TTok::Num;
            tok.Num = std::strtoll(std::string(t_.substr(start, std::min<std::size_t>(i_ - start, 18))).c_str(), nullptr, 10);
        } else if (c == '\'') {
            tok.Kind = TTok::Str;
            ++i_;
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
            static const char* twos[] = {":=", "+=", "<>", "<=", ">="};
            for (const char* two : twos)
                if (t_.compare(i_, 2, two) == 0) {
                    tok.Text = two;
                    i_ += 2;
                    return tok;
                }
            tok.Text = std::string(1, c);
            ++i_;
        }
        return tok;
    }

private:
    static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    void SkipBlanks()
    {
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (static_cast<unsigned char>(c) <= ' ') {
                ++i_;
            } else if (c == '{') {
                std::size_t end = t_.find('}', i_);
                i_ = end == std::string_view::npos ? t_.size() : end + 1;
            } else if (t_.compare(i_, 2, "(*") == 0) {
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

struct TValue {
    enum { Undef, Str, Num } Kind = Undef;
    std::string S;
    long long N = 0;
    std::string AsString() const { return Kind == Str ? S : Kind == Num ? std::to_string(N) : std::string(); }
    bool AsBool() const
    {
        if (Kind == Num)
            return N != 0;
        return Kind == Str && UpperCase(S) == "TRUE";
    }
    static TValue Number(long long n) { TValue v; v.Kind = Num; v.N = n; return v; }
    static TValue String(std::string s) { TValue v; v.Kind = Str; v.S = std::move(s); return v; }
};

/// Thrown when the script cannot be read further.
struct TStop {};

class TScript {
public:
    TScript(std::string_view text, const std::map<std::string, std::string>& macros, TExpansionBudget& budget)
        : lex_(text), budget_(budget)
    {
        for (const auto& [name, value] : macros) {
            char* end = nullptr;
            long long n = std::strtoll(value.c_str(), &end, 10);
            vars_[name].Value = !value.empty() && *end == 0 ? TValue::Number(n) : TValue::String(value);
        }
        Advance();
    }

    void Run()
    {
        while (tok_.Kind != TTok::End)
            Statement(true, 0);
    }

    std::map<std::string, std::string> Assigned()
    {
        std::map<std::string, std::string> out;
        for (const auto& name : assigned_) {
            TValue& value = vars_.at(name).Value;
            out[name] = value.Kind == TValue::Str ? std::move(value.S) : value.AsString();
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

    void Statement(bool run, int depth)
    {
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
            TValue value = Expression(depth + 1);
            if (run) {
                TVariable& v = vars_[name];
                TValue& var = v.Value;
                if (append && var.Kind == TValue::Num && value.Kind == TValue::Num)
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

    TValue Expression(int depth)
    {
        Expect(depth < kMaxDepth);
        TValue left = Simple(depth + 1);
        static const char* relations[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* r : relations)
            if (IsSym(r)) {
                std::string op = r;
                Advance();
                TValue right = Simple(depth + 1);
                // Nothing compares with an undefined variable: = and <> are both false.
                if (left.Kind == TValue::Undef || right.Kind == TValue::Undef)
                    return TValue::Number(0);
                int c;
                if (left.Kind == TValue::Num && right.Kind == TValue::Num)
                    c = left.N < right.N ? -1 : left.N > right.N ? 1 : 0;
                else
                    c = left.AsString().compare(right.AsString()); // byte for byte, letter case counts
                bool b = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
                return TValue::Number(b);
            }
        return left;
    }

    TValue Simple(int depth)
    {
        TValue left = Term(depth + 1);
        for (;;) {
            if (IsSym("+")) {
                Advance();
                TValue right = Term(depth + 1);
                if (left.Kind == TValue::Num && right.Kind == TValue::Num)
                    left.N += right.N;
                else
                    Concatenate(left, right);
            } else if (IsSym("-")) {
                Advance();
                TValue right = Term(depth + 1);
                left = TValue::Number(left.N - right.N);
            } else if (IsWord("OR") || IsWord("XOR")) {
                bool isOr = IsWord("OR");
                Advance();
                TValue right = Term(depth + 1);
                left = TValue::Number(isOr ? (left.AsBool() || right.AsBool()) : (left.AsBool() != right.AsBool()));
            } else {
                return left;
            }
        }
    }

    TValue Term(int depth)
    {
        TValue left = Factor(depth + 1);
        while (IsWord("AND")) {
            Advance();
            TValue right = Factor(depth + 1);
            left = TValue::Number(left.AsBool() && right.AsBool());
        }
        return left;
    }

    TValue Factor(int depth)
    {
        Expect(depth < kMaxDepth);
        if (IsWord("NOT")) {
            Advance();
            return TValue::Number(!Factor(depth + 1).AsBool());
        }
        if (IsSym("-")) {
            Advance();
            return TValue::Number(-Factor(depth + 1).N);
        }
        if (IsSym("(")) {
            Advance();
            TValue v = Expression(depth + 1);
            Expect(IsSym(")"));
            Advance();
            return v;
        }
        if (tok_.Kind == TTok::Str) {
            TValue v = TValue::String(std::move(tok_.Text));
            Advance();
            return v;
        }
        if (tok_.Kind == TTok::Num) {
            TValue v = TValue::Number(tok_.Num);
            Advance();
            return v;
        }
        Expect(tok_.Kind == TTok::Ident);
        std::string name = tok_.Text;
        Advance();
        if (name == "TRUE" || name == "FALSE")
            return TValue::Number(name == "TRUE");
        if (!IsSym("("))
            return Variable(name);
        Advance();
        std::vector<TValue> args;
        std::string firstName; // defined(X) names a variable, it does not read it
        while (!IsSym(")")) {
            Expect(tok_.Kind != TTok::End);
            if (args.empty() && tok_.Kind == TTok::Ident)
                firstName = tok_.Text;
            args.push_back(Expression(depth + 1));
            if (IsSym(","))
                Advance();
        }
        Advance();
        if (name == "DEFINED" || name == "UNDEFINED") {
            auto it = vars_.find(firstName);
            bool defined = it != vars_.end() && it->second.Value.Kind != TValue::Undef;
            return TValue::Number(name == "DEFINED" ? defined : !defined);
        }
        std::string arg = args.empty() ? std::string() : args[0].AsString();
        if (name == "GETIDEVALUE") {
            std::string key = UpperCase(arg);
            return Variable(key == "OS" ? "TARGETOS" : key == "CPU" ? "TARGETCPU" : key);
        }
        if (name == "LOWERCASE")
            return TValue::String(LowerCase(arg));
        if (name == "UPPERCASE")
            return TValue::String(UpperCase(arg));
        return TValue{}; // GetEnv and the rest: nothing known here
    }

    /// A copy of the variable's value, charged to the budget: reading a long string again and
    /// again costs as much as making it.
    TValue Variable(const std::string& name)
    {
        auto it = vars_.find(name);
        if (it == vars_.end())
            return TValue{};
        if (it->second.Value.Kind == TValue::Str)
            budget_.Charge(it->second.Value.S.size(), it->second.Value.S.size());
        return it->second.Value;
    }

    /// `left` + `right` as strings, appended in place to `left`.
    void Concatenate(TValue& left, const TValue& right)
    {
        if (left.Kind != TValue::Str)
            left = TValue::String(left.AsString());
        const std::string tail = right.Kind == TValue::Str ? std::string() : right.AsString();
        const std::string& add = right.Kind == TValue::Str ? right.S : tail;
        budget_.Charge(left.S.size() + add.size(), add.size());
        left.S += add;
    }

    struct TVariable {
        TValue Value;
        /// Set by the script (not only given as a macro): its value is returned.
        bool Assigned = false;
    };

    TLexer lex_;
    TToken tok_;
    TExpansionBudget& budget_;
    std::unordered_map<std::string, TVariable> vars_;
    std::vector<std::string> assigned_;
};

} // namespace

std::map<std::string, std::string> RunLazarusConditionals(std::string_view script,
                                                          const std::map<std::string, std::string>& macros,
                                                          bool* failed, TExpansionBudget* budget)
{
    TExpansionBudget own;
    TScript run(script, macros, budget ? *budget : own);
    if (failed)
        *failed = false;
    try {
        run.Run();
    } catch (const TStop&) {
        if (failed)
            *failed = true;
    }
    return run.Assigned();
}
