#include "pascal/PascalExpression.h"
#include "pascal/PascalTokenizer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct TValue {
    enum Kind { Bool, Number, Text } kind = Bool;
    bool flag = false;
    double number = 0;
    std::string_view text;

    static TValue False() { return {}; }
    static TValue OfBool(bool b) { return {Bool, b, 0, {}}; }
    static TValue OfNumber(double d) { return {Number, false, d, {}}; }
    bool Truth() const { return kind == Bool ? flag : kind == Number ? number != 0 : false; }
};

enum class TOp {
    LParen, Not, Negate, // prefix
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, In, // comparisons
    Plus, Minus, Or, Xor, // adding
    Times, Divide, Div, Mod, And, Shl, Shr, // multiplying
};

int Precedence(TOp op)
{
    switch (op) {
    case TOp::LParen: return 0;
    case TOp::Equal: case TOp::NotEqual: case TOp::Less: case TOp::Greater:
    case TOp::LessEqual: case TOp::GreaterEqual: case TOp::In: return 1;
    case TOp::Plus: case TOp::Minus: case TOp::Or: case TOp::Xor: return 2;
    case TOp::Not: case TOp::Negate: return 4;
    default: return 3;
    }
}

bool IsPrefix(TOp op) { return op == TOp::Not || op == TOp::Negate; }

bool WholeNumber(double d) { return std::isfinite(d) && std::fabs(d) < 9.2e18 && d == std::trunc(d); }

// A number as the compiler writes it: decimal (with a fraction or exponent) or $hex.
bool ParseNumber(std::string_view s, double& out)
{
    if (s.empty())
        return false;
    if (s[0] == '$') {
        std::uint64_t v = 0;
        auto [ptr, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
        if (ec != std::errc() || ptr != s.data() + s.size() || s.size() == 1)
            return false;
        out = static_cast<double>(v);
        return true;
    }
    if (s[0] < '0' || s[0] > '9')
        return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

TValue ValueOfText(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    text = text.substr(b, e - b);
    if (text.empty())
        return TValue::False();
    double d = 0;
    if (ParseNumber(text, d))
        return TValue::OfNumber(d);
    if (text[0] == '-' && ParseNumber(text.substr(1), d))
        return TValue::OfNumber(-d);
    if (SameKeyword(text, "TRUE"))
        return TValue::OfBool(true);
    if (SameKeyword(text, "FALSE"))
        return TValue::False();
    TValue v;
    v.kind = TValue::Text;
    v.text = text.size() >= 2 && text.front() == '\'' && text.back() == '\'' ? text.substr(1, text.size() - 2) : text;
    return v;
}

TValue Compare(TOp op, const TValue& a, const TValue& b)
{
    if (a.kind != b.kind || op == TOp::In)
        return TValue::False();
    int c = 0;
    if (a.kind == TValue::Number)
        c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    else if (a.kind == TValue::Bool)
        c = int(a.flag) - int(b.flag);
    else
        c = a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
    switch (op) {
    case TOp::Equal: return TValue::OfBool(c == 0);
    case TOp::NotEqual: return TValue::OfBool(c != 0);
    case TOp::Less: return TValue::OfBool(c < 0);
    case TOp::Greater: return TValue::OfBool(c > 0);
    case TOp::LessEqual: return TValue::OfBool(c <= 0);
    default: return TValue::OfBool(c >= 0);
    }
}

TValue Apply(TOp op, const TValue& a, const TValue& b)
{
    const bool numbers = a.kind == TValue::Number && b.kind == TValue::Number;
    const bool integers = numbers && WholeNumber(a.number) && WholeNumber(b.number);
    const auto ia = integers ? static_cast<std::int64_t>(a.number) : 0;
    const auto ib = integers ? static_cast<std::int64_t>(b.number) : 0;
    switch (op) {
    case TOp::And:
    case TOp::Or:
    case TOp::Xor:
        if (integers) {
            const std::int64_t r = op == TOp::And ? (ia & ib) : op == TOp::Or ? (ia | ib) : (ia ^ ib);
            return TValue::OfNumber(static_cast<double>(r));
        }
        if (op == TOp::And)
            return TValue::OfBool(a.Truth() && b.Truth());
        if (op == TOp::Or)
            return TValue::OfBool(a.Truth() || b.Truth());
        return TValue::OfBool(a.Truth() != b.Truth());
    case TOp::Plus: return numbers ? TValue::OfNumber(a.number + b.number) : TValue::False();
    case TOp::Minus: return numbers ? TValue::OfNumber(a.number - b.number) : TValue::False();
    case TOp::Times: return numbers ? TValue::OfNumber(a.number * b.number) : TValue::False();
    case TOp::Divide: return numbers && b.number != 0 ? TValue::OfNumber(a.number / b.number) : TValue::False();
    case TOp::Div: return integers && ib != 0 && !(ib == -1) ? TValue::OfNumber(static_cast<double>(ia / ib)) : TValue::False();
    case TOp::Mod: return integers && ib != 0 && !(ib == -1) ? TValue::OfNumber(static_cast<double>(ia % ib)) : TValue::False();
    case TOp::Shl: return integers && ib >= 0 && ib < 63 && ia >= 0 && ia < (std::int64_t(1) << (62 - ib)) ? TValue::OfNumber(static_cast<double>(ia << ib)) : TValue::False();
    case TOp::Shr: return integers && ib >= 0 && ib < 63 && ia >= 0 ? TValue::OfNumber(static_cast<double>(ia >> ib)) : TValue::False();
    default: return Compare(op, a, b);
    }
}

// The expression as tokens, read one at a time.
class TExpressionLexer {
public:
    explicit TExpressionLexer(std::string_view text) : text_(text) {}

    enum Kind { End, Word, Number, String, Symbol, Bad };
    struct Token { Kind kind = End; std::string_view text; };

    Token Next()
    {
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ')
            ++pos_;
        if (pos_ >= text_.size())
            return {};
        const std::size_t start = pos_;
        const char c = text_[pos_];
        auto isWord = [](char ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || static_cast<unsigned char>(ch) >= 0x80;
        };
        if ((c >= '0' && c <= '9')) {
            while (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' ||
                                           text_[pos_] == 'e' || text_[pos_] == 'E' ||
                                           ((text_[pos_] == '+' || text_[pos_] == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))))
                ++pos_;
            return {Number, text_.substr(start, pos_ - start)};
        }
        if (c == '$') {
            ++pos_;
            while (pos_ < text_.size() && isWord(text_[pos_]))
                ++pos_;
            return {Number, text_.substr(start, pos_ - start)};
        }
        if (isWord(c) || c == '&') {
            ++pos_;
            while (pos_ < text_.size() && isWord(text_[pos_]))
                ++pos_;
            return {Word, text_.substr(c == '&' ? start + 1 : start, pos_ - start - (c == '&'))};
        }
        if (c == '\'') {
            ++pos_;
            for (;;) {
                while (pos_ < text_.size() && text_[pos_] != '\'')
                    ++pos_;
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    pos_ += 2;
                    continue;
                }
                break;
            }
            if (pos_ >= text_.size())
                return {Bad, {}};
            ++pos_;
            return {String, text_.substr(start + 1, pos_ - start - 2)};
        }
        ++pos_;
        if ((c == '<' || c == '>') && pos_ < text_.size() && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>')))
            ++pos_;
        return {Symbol, text_.substr(start, pos_ - start)};
    }

    /// Skips a parenthesised argument list after a function name, nested to any depth. False
    /// when the parentheses do not close.
    bool SkipArguments()
    {
        std::size_t depth = 0;
        for (;;) {
            Token t = Next();
            if (t.kind == End || t.kind == Bad)
                return false;
            if (t.kind == Symbol && t.text == "(")
                ++depth;
            else if (t.kind == Symbol && t.text == ")" && --depth == 0)
                return true;
        }
    }

    /// Peeks whether the next token is the symbol `c`.
    bool NextIs(char c)
    {
        const std::size_t saved = pos_;
        Token t = Next();
        pos_ = saved;
        return t.kind == Symbol && t.text.size() == 1 && t.text[0] == c;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool BinaryOperator(const TExpressionLexer::Token& t, TOp& op)
{
    if (t.kind == TExpressionLexer::Symbol) {
        const std::string_view s = t.text;
        if (s == "=") op = TOp::Equal;
        else if (s == "<>") op = TOp::NotEqual;
        else if (s == "<") op = TOp::Less;
        else if (s == ">") op = TOp::Greater;
        else if (s == "<=") op = TOp::LessEqual;
        else if (s == ">=") op = TOp::GreaterEqual;
        else if (s == "+") op = TOp::Plus;
        else if (s == "-") op = TOp::Minus;
        else if (s == "*") op = TOp::Times;
        else if (s == "/") op = TOp::Divide;
        else return false;
        return true;
    }
    if (t.kind != TExpressionLexer::Word)
        return false;
    const std::string_view w = t.text;
    if (SameKeyword(w, "AND")) op = TOp::And;
    else if (SameKeyword(w, "OR")) op = TOp::Or;
    else if (SameKeyword(w, "XOR")) op = TOp::Xor;
    else if (SameKeyword(w, "DIV")) op = TOp::Div;
    else if (SameKeyword(w, "MOD")) op = TOp::Mod;
    else if (SameKeyword(w, "SHL")) op = TOp::Shl;
    else if (SameKeyword(w, "SHR")) op = TOp::Shr;
    else if (SameKeyword(w, "IN")) op = TOp::In;
    else return false;
    return true;
}

} // namespace

bool EvaluatePascalCondition(std::string_view expression, const TSymbolLookup& lookup)
{
    TExpressionLexer lexer(expression);
    std::vector<TValue> values;
    std::vector<TOp> ops;

    auto reduce = [&]() -> bool {
        const TOp op = ops.back();
        ops.pop_back();
        if (IsPrefix(op)) {
            if (values.empty())
                return false;
            TValue& v = values.back();
            if (op == TOp::Not)
                v = v.kind == TValue::Number && WholeNumber(v.number) ? TValue::OfNumber(static_cast<double>(~static_cast<std::int64_t>(v.number)))
                                                                       : TValue::OfBool(!v.Truth());
            else
                v = v.kind == TValue::Number ? TValue::OfNumber(-v.number) : TValue::False();
            return true;
        }
        if (values.size() < 2)
            return false;
        const TValue b = values.back();
        values.pop_back();
        values.back() = Apply(op, values.back(), b);
        return true;
    };

    bool expectOperand = true;
    for (;;) {
        const TExpressionLexer::Token t = lexer.Next();
        if (t.kind == TExpressionLexer::Bad)
            return false;
        if (expectOperand) {
            switch (t.kind) {
            case TExpressionLexer::Number: {
                double d = 0;
                if (!ParseNumber(t.text, d))
                    return false;
                values.push_back(TValue::OfNumber(d));
                expectOperand = false;
                continue;
            }
            case TExpressionLexer::String: {
                TValue v;
                v.kind = TValue::Text;
                v.text = t.text;
                values.push_back(v);
                expectOperand = false;
                continue;
            }
            case TExpressionLexer::Symbol:
                if (t.text == "(")
                    ops.push_back(TOp::LParen);
                else if (t.text == "-")
                    ops.push_back(TOp::Negate);
                else if (t.text != "+")
                    return false;
                continue;
            case TExpressionLexer::Word: {
                if (SameKeyword(t.text, "NOT")) {
                    ops.push_back(TOp::Not);
                    continue;
                }
                expectOperand = false;
                if (SameKeyword(t.text, "TRUE") || SameKeyword(t.text, "FALSE")) {
                    values.push_back(TValue::OfBool(SameKeyword(t.text, "TRUE")));
                    continue;
                }
                if (SameKeyword(t.text, "DEFINED")) {
                    // defined(X), also written without the parentheses.
                    const bool paren = lexer.NextIs('(');
                    if (paren)
                        lexer.Next();
                    const auto name = lexer.Next();
                    if (name.kind != TExpressionLexer::Word)
                        return false;
                    if (paren) {
                        const auto close = lexer.Next();
                        if (close.kind != TExpressionLexer::Symbol || close.text != ")")
                            return false;
                    }
                    values.push_back(TValue::OfBool(lookup(name.text) != nullptr));
                    continue;
                }
                if (lexer.NextIs('(')) {
                    // declared(X), sizeof(T), option(...): nothing this reader can know.
                    if (!lexer.SkipArguments())
                        return false;
                    values.push_back(TValue::False());
                    continue;
                }
                const std::string* value = lookup(t.text);
                values.push_back(value ? ValueOfText(*value) : TValue::False());
                continue;
            }
            default:
                return false;
            }
        }
        if (t.kind == TExpressionLexer::End)
            break;
        if (t.kind == TExpressionLexer::Symbol && t.text == ")") {
            while (!ops.empty() && ops.back() != TOp::LParen)
                if (!reduce())
                    return false;
            if (ops.empty())
                return false;
            ops.pop_back();
            continue;
        }
        TOp op;
        if (!BinaryOperator(t, op))
            return false;
        const int level = Precedence(op);
        while (!ops.empty() && ops.back() != TOp::LParen && Precedence(ops.back()) >= level)
            if (!reduce())
                return false;
        ops.push_back(op);
        expectOperand = true;
    }
    while (!ops.empty()) {
        if (ops.back() == TOp::LParen || !reduce())
            return false;
    }
    return values.size() == 1 && values.back().Truth();
}
