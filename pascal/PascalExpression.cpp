/*
 * Evaluates the expression of a Pascal conditional directive, either to a yes or no or to the text
 * of its value. The lexer hands out one token at a time, and the evaluator feeds a stack of values
 * and a stack of operators, applying an operator once a weaker or equal one, a closing parenthesis
 * or the end follows it. Words become values through the caller's symbol lookup and scope
 * callbacks. Two kinds of failure are kept apart: bad syntax stops the evaluation at once, while
 * an operand that cannot be known becomes an Error value that travels on and may still be ignored
 * by a short-circuit `and` or `or`.
 */
#include "pascal/PascalExpression.h"
#include "pascal/PascalTokenizer.h"

#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A symbol's value naming a further symbol is followed this many times at most.
constexpr int MaxSubstitutions = 16;

// A tagged value: `kind` tells which of the fields below counts, and the others keep their
// defaults. A value made without setting `kind` is an Error.
struct TExprValue {
    enum Kind : std::uint8_t { Error, Ordinal, Real, Text, Set } kind = Error;
    // Made by a comparison, defined(), true or false rather than by a number.
    bool boolType = false;
    // Holds whole numbers and booleans alike; a boolean is stored as 0 or 1, which lets
    // comparisons and `ord` work on it directly.
    std::int64_t ord = 0;
    double real = 0;
    std::string text;
    std::bitset<256> set;

    // An operand or result that cannot be known. It is pushed like any value, so parsing goes on
    // and syntax errors further along are still found.
    static TExprValue Fail() { return {}; }
    static TExprValue OfBool(bool b)
    {
        TExprValue v;
        v.kind = Ordinal;
        v.boolType = true;
        v.ord = b;
        return v;
    }
    static TExprValue OfInt(std::int64_t i)
    {
        TExprValue v;
        v.kind = Ordinal;
        v.ord = i;
        return v;
    }
    static TExprValue OfReal(double d)
    {
        TExprValue v;
        v.kind = Real;
        v.real = d;
        return v;
    }
    static TExprValue OfText(std::string_view s)
    {
        TExprValue v;
        v.kind = Text;
        v.text.assign(s);
        return v;
    }
    // The compiler takes a whole number 0 or 1 for a boolean.
    bool IsBoolean() const { return kind == Ordinal && (boolType || ord == 0 || ord == 1); }
    bool IsNumber() const { return kind == Ordinal || kind == Real; }
    // Whole numbers beyond 2^53 may be rounded here, which is why two ordinals are compared and
    // calculated as integers before this is considered.
    double AsReal() const { return kind == Real ? real : static_cast<double>(ord); }
};

// LParen and Ord also serve as markers on the operator stack: each stands for an open parenthesis,
// and reductions inside the parentheses stop at it.
enum class TOp : std::uint8_t {
    LParen, Not, Ord, // prefix
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, In, // comparisons
    Plus, Minus, Or, Xor, // adding
    Times, Divide, Div, Mod, And, Shl, Shr, // multiplying
};

// A higher number binds tighter. `and` ranks with `*` and above the comparisons, so `A = 1 and B =
// 2` groups as `(A = (1 and B)) = 2`; conditions joined by `and` need their own parentheses.
int Precedence(TOp op)
{
    switch (op) {
    case TOp::LParen: case TOp::Ord: return 0;
    case TOp::Equal: case TOp::NotEqual: case TOp::Less: case TOp::Greater:
    case TOp::LessEqual: case TOp::GreaterEqual: case TOp::In: return 1;
    case TOp::Plus: case TOp::Minus: case TOp::Or: case TOp::Xor: return 2;
    case TOp::Not: return 4;
    default: return 3;
    }
}

// Calculation goes through unsigned values because unsigned overflow wraps in C++, while signed
// overflow is undefined.
std::uint64_t Bits(std::int64_t i) { return static_cast<std::uint64_t>(i); }
std::int64_t Signed(std::uint64_t u) { return static_cast<std::int64_t>(u); }

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base used, so the digit loop stops at this character as it does at a digit
    // too big for the base.
    return 99;
}

// A number as the compiler's Val reads it: an optional sign, then decimal digits, $hex, %binary,
// &octal or 0x hex; a decimal that does not fit 64 bits, or has a fraction or an exponent, is
// a real number.
bool ParseNumber(std::string_view s, TExprValue& out)
{
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    int base = 10;
    if (s[0] == '$')
        base = 16;
    else if (s[0] == '%')
        base = 2;
    else if (s[0] == '&')
        base = 8;
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        base = 16, s.remove_prefix(1);
    // Drops the one-character prefix. For 0x the zero was already removed above, so this takes the
    // x.
    if (base != 10)
        s.remove_prefix(1);
    if (s.empty())
        return false;
    std::uint64_t value = 0;
    bool overflow = false;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i]);
        if (d >= base)
            break;
        // Tests before multiplying whether value * base + d would pass 64 bits. With base 10 and d
        // = 6 the limit is 1844674407370955160, so 18446744073709551616 is caught at its last
        // digit.
        if (value > (UINT64_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            overflow = true;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    // A whole number needs every character to be a digit. After a minus sign the magnitude may
    // reach 2^63, the size of the lowest 64-bit integer; a decimal beyond the range goes on to be
    // read as a real below.
    if (i == s.size() && !overflow && value <= (negative ? std::uint64_t(1) << 63 : UINT64_MAX)) {
        // $FFFFFFFFFFFFFFFF is -1: hexadecimal, binary and octal digits fill the 64 bits.
        if (value > static_cast<std::uint64_t>(INT64_MAX) && !negative && base == 10) {
            out = TExprValue::OfReal(static_cast<double>(value));
            return true;
        }
        // Negating while still unsigned keeps the lowest value in range: for 2^63, 0 - 2^63 is
        // again 2^63 in 64 bits, which converts to -9223372036854775808.
        out = TExprValue::OfInt(negative ? Signed(0 - value) : Signed(value));
        return true;
    }
    // Prefixed numbers have no real form, so a stray character or too many digits makes them no
    // number at all.
    if (base != 10)
        return false;
    // digits [. digits] [e [sign] digits]
    std::size_t p = 0;
    // Passes over a run of digits and tells whether there was at least one; `1.` and `1e` are
    // refused because of it.
    auto digits = [&] {
        const std::size_t from = p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9')
            ++p;
        return p > from;
    };
    if (!digits())
        return false;
    if (p < s.size() && s[p] == '.') {
        ++p;
        if (!digits())
            return false;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-'))
            ++p;
        if (!digits())
            return false;
    }
    if (p != s.size())
        return false;
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy. The
    // sign was removed at the start and is put back on the result.
    const std::string text(s);
    const double d = std::strtod(text.c_str(), nullptr);
    out = TExprValue::OfReal(negative ? -d : d);
    return true;
}

// Changes ASCII letters only; bytes of 0x80 and above, which the lexer accepts in words, stay as
// they are.
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Blanks before a value are passed over; blanks after it make it a string: `{$DEFINE L := 3 }`
// gives L the string "3 ", which the compiler will not compare with a number.
std::string_view TrimFront(std::string_view s)
{
    // The cast keeps bytes of 0x80 and above from comparing as negative and being taken for
    // blanks.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    return s;
}

// A word of the expression: a symbol's value in its place (in capitals, followed on while a
// macro's value names a further symbol), else the word's own name in capitals. A symbol defined
// without a value has none to give.
TExprValue Substitute(std::string_view word, const TSymbolLookup& lookup, const TConditionScope& scope)
{
    std::string name = Upper(word);
    bool fromSymbol = false;
    // With macros A = `B` and B = `5`, the name goes from A to B to 5, then the lookup of 5 finds
    // nothing and the loop ends. If A is not a macro it stops at the text B. The limit ends a
    // macro that names itself.
    for (int i = 0; i < MaxSubstitutions; ++i) {
        const std::string* value = lookup(name);
        if (!value)
            break;
        const std::string_view text = TrimFront(*value);
        // Differs from an undefined word: that one becomes the text of its own name below, while a
        // symbol with an empty value gives an Error.
        if (text.empty())
            return TExprValue::Fail();
        // Must be asked before `name` is overwritten, since it concerns the symbol just looked up
        // and not its value.
        const bool macro = scope.Macro && scope.Macro(name);
        name = Upper(text);
        fromSymbol = true;
        if (!macro)
            break;
    }
    TExprValue v;
    // A symbol's value may carry a sign, so one defined as -1 works as a number although `-1`
    // written in the expression is refused.
    if (ParseNumber(name, v))
        return v;
    // Only a symbol's value is turned into a boolean here. The bare words are handled by Evaluate,
    // except inside a set, where they stay text and spoil the set.
    if (fromSymbol && (name == "TRUE" || name == "FALSE"))
        return TExprValue::OfBool(name == "TRUE");
    return TExprValue::OfText(name);
}

// Two numbers compare across whole and real, two texts by their bytes; a text against a number, a
// set or an Error gives an Error. `c` is -1, 0 or 1, or 2 when a NaN makes the reals unordered,
// and then only `<>` holds.
TExprValue Compare(TOp op, const TExprValue& a, const TExprValue& b)
{
    int c = 0;
    if (a.kind == TExprValue::Ordinal && b.kind == TExprValue::Ordinal)
        c = a.ord < b.ord ? -1 : a.ord > b.ord ? 1 : 0;
    else if (a.IsNumber() && b.IsNumber())
        c = a.AsReal() < b.AsReal() ? -1 : a.AsReal() > b.AsReal() ? 1 : a.AsReal() == b.AsReal() ? 0 : 2;
    else if (a.kind == TExprValue::Text && b.kind == TExprValue::Text)
        c = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    else
        return TExprValue::Fail();
    switch (op) {
    case TOp::Equal: return TExprValue::OfBool(c == 0);
    case TOp::NotEqual: return TExprValue::OfBool(c != 0);
    case TOp::Less: return TExprValue::OfBool(c == -1);
    case TOp::Greater: return TExprValue::OfBool(c == 1);
    case TOp::LessEqual: return TExprValue::OfBool(c == -1 || c == 0);
    default: return TExprValue::OfBool(c == 1 || c == 0);
    }
}

// Two whole numbers give a whole number, except with `/`; as soon as one side is real the result
// is real, and div, mod, shl and shr fail.
TExprValue Arithmetic(TOp op, const TExprValue& a, const TExprValue& b)
{
    if (a.kind == TExprValue::Ordinal && b.kind == TExprValue::Ordinal) {
        const std::uint64_t x = Bits(a.ord), y = Bits(b.ord);
        switch (op) {
        case TOp::Plus: return TExprValue::OfInt(Signed(x + y));
        case TOp::Minus: return TExprValue::OfInt(Signed(x - y));
        case TOp::Times: return TExprValue::OfInt(Signed(x * y));
        // `/` gives a real even when it divides evenly: 2 / 2 is the real 1, which does not count
        // as a boolean, so as a whole condition it is false.
        case TOp::Divide: return b.ord == 0 ? TExprValue::Fail() : TExprValue::OfReal(a.AsReal() / b.AsReal());
        case TOp::Div:
        case TOp::Mod:
            // The quotient of the lowest 64-bit integer and -1 does not fit, and C++ leaves both /
            // and % undefined for it.
            if (b.ord == 0 || (b.ord == -1 && a.ord == INT64_MIN))
                return TExprValue::Fail();
            return TExprValue::OfInt(op == TOp::Div ? a.ord / b.ord : a.ord % b.ord);
        // Only the low six bits of the count are used, as C++ leaves a shift by 64 or more
        // undefined: 1 shl 64 gives 1. The shr below works on unsigned bits and fills with zeros,
        // so -8 shr 1 is 9223372036854775804.
        case TOp::Shl: return TExprValue::OfInt(Signed(x << (y & 63)));
        default: return TExprValue::OfInt(Signed(x >> (y & 63)));
        }
    }
    if (a.IsNumber() && b.IsNumber()) {
        const double x = a.AsReal(), y = b.AsReal();
        switch (op) {
        case TOp::Plus: return TExprValue::OfReal(x + y);
        case TOp::Minus: return TExprValue::OfReal(x - y);
        case TOp::Times: return TExprValue::OfReal(x * y);
        case TOp::Divide: return y == 0 ? TExprValue::Fail() : TExprValue::OfReal(x / y);
        default: return TExprValue::Fail();
        }
    }
    if (op == TOp::Plus && a.kind == TExprValue::Text && b.kind == TExprValue::Text)
        return TExprValue::OfText(a.text + b.text);
    return TExprValue::Fail();
}

// Both sides are already evaluated when this runs; short-circuiting means that an Error on the
// right is ignored. With X defined, `defined(X) or (sizeof(T) > 4)` is true even when the size of
// T is not known.
TExprValue Apply(TOp op, const TExprValue& a, const TExprValue& b)
{
    switch (op) {
    case TOp::And:
    case TOp::Or:
    case TOp::Xor:
        // A true left side of `or` and a false one of `and` decide without the right side,
        // which the compiler does not evaluate.
        if (a.IsBoolean() && op == TOp::Or && a.ord)
            return TExprValue::OfBool(true);
        if (a.IsBoolean() && op == TOp::And && !a.ord)
            return TExprValue::OfBool(false);
        // The left side picks the meaning. 1 and 3 takes the boolean path and fails because 3 is
        // no boolean, while 3 and 1 is worked out bit by bit and gives 1.
        if (a.IsBoolean()) {
            if (!b.IsBoolean())
                return TExprValue::Fail();
            // Both sides are 0 or 1 here, so `xor` is plain inequality.
            return TExprValue::OfBool(op == TOp::And ? (a.ord && b.ord) : op == TOp::Or ? (a.ord || b.ord) : (a.ord != b.ord));
        }
        if (a.kind != TExprValue::Ordinal || b.kind != TExprValue::Ordinal)
            return TExprValue::Fail();
        return TExprValue::OfInt(op == TOp::And ? (a.ord & b.ord) : op == TOp::Or ? (a.ord | b.ord) : (a.ord ^ b.ord));
    case TOp::In:
        if (a.kind != TExprValue::Ordinal || b.kind != TExprValue::Set)
            return TExprValue::Fail();
        // The range test must come first, because bitset::test throws for a position outside the
        // set. A number outside 0 to 255 is in no set.
        return TExprValue::OfBool(a.ord >= 0 && a.ord < 256 && b.set.test(static_cast<std::size_t>(a.ord)));
    case TOp::Equal: case TOp::NotEqual: case TOp::Less: case TOp::Greater: case TOp::LessEqual:
    case TOp::GreaterEqual:
        return Compare(op, a, b);
    default:
        return Arithmetic(op, a, b);
    }
}

// The expression as tokens, read one at a time.
class TExpressionLexer {
public:
    explicit TExpressionLexer(std::string_view text) : text_(text) {}

    enum Kind { End, Word, Number, String, Symbol, Bad };
    // `text` points into the expression, so a token is valid only as long as the expression's
    // characters are.
    struct Token { Kind kind = End; std::string_view text; };

    // Gives End once the text is used up, and again on further calls. Otherwise it moves forward
    // by at least one character, so loops that read until End finish.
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
        if (c >= '0' && c <= '9') {
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            // A fraction needs a digit after the point: `1..2` is no real number.
            if (pos_ + 1 < text_.size() && text_[pos_] == '.' && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9') {
                ++pos_;
                while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                    ++pos_;
            }
            // The exponent's digits are not required here: `1e` comes out as one Number token, and
            // ParseNumber then refuses it.
            if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
                ++pos_;
                if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                    ++pos_;
                while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                    ++pos_;
            }
            return {Number, text_.substr(start, pos_ - start)};
        }
        // `&` before an octal digit starts a number, so &17 is 15; before anything else it marks a
        // name. Word characters are taken greedily, so &19 is one token that ParseNumber refuses,
        // not a 1 followed by a 9.
        if (c == '&' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '7') {
            ++pos_;
            while (pos_ < text_.size() && isWord(text_[pos_]))
                ++pos_;
            return {Number, text_.substr(start, pos_ - start)};
        }
        if (c == '$' || c == '%') {
            ++pos_;
            while (pos_ < text_.size() && isWord(text_[pos_]))
                ++pos_;
            return {Number, text_.substr(start, pos_ - start)};
        }
        if (isWord(c) || c == '&') {
            ++pos_;
            while (pos_ < text_.size() && isWord(text_[pos_]))
                ++pos_;
            // Leaves out the `&` of an escaped name: for `&Foo` the token is the three characters
            // after it.
            return {Word, text_.substr(c == '&' ? start + 1 : start, pos_ - start - (c == '&'))};
        }
        if (c == '\'') {
            ++pos_;
            for (;;) {
                while (pos_ < text_.size() && text_[pos_] != '\'')
                    ++pos_;
                // Two quotes in a row stand for a quote inside the string, so both are passed over
                // and the search goes on. The token's text keeps them doubled.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    pos_ += 2;
                    continue;
                }
                break;
            }
            // No closing quote was found. Bad is accepted neither as an operand nor as an
            // operator.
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

    /// Takes the next token when it is the symbol `c`.
    bool Take(char c)
    {
        // A token that does not match is given back by restoring the position, so callers can test
        // for an optional parenthesis or comma without losing anything.
        const std::size_t saved = pos_;
        const Token t = Next();
        if (t.kind == Symbol && t.text.size() == 1 && t.text[0] == c)
            return true;
        pos_ = saved;
        return false;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsSymbol(const TExpressionLexer::Token& t, char c)
{
    // The kind is checked as well as the text because the quoted string `')'` has the same
    // one-character text as a real parenthesis.
    return t.kind == TExpressionLexer::Symbol && t.text.size() == 1 && t.text[0] == c;
}

// Sets `op` and returns true for an operator that stands between two operands. A false result is
// what ends the expression in Evaluate.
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

// The value of the expression, or nothing (false) when it cannot be parsed.
bool Evaluate(std::string_view expression, const TSymbolLookup& lookup, const TConditionScope& scope, TExprValue& result)
{
    using Lexer = TExpressionLexer;
    Lexer lexer(expression);
    // For `1 + 2 * 3 = 7` the `*` is stacked above the `+`; the `=` then forces 2 * 3 = 6 and 1 +
    // 6 = 7, and the end of the text forces 7 = 7, leaving one value, true.
    std::vector<TExprValue> values;
    std::vector<TOp> ops;

    // Applies the topmost operator to the topmost values. False means an operand is missing, which
    // is a syntax error; an operation that merely fails leaves an Error value and returns true.
    auto reduce = [&]() -> bool {
        const TOp op = ops.back();
        ops.pop_back();
        if (op == TOp::Not || op == TOp::Ord) {
            if (values.empty())
                return false;
            // `not` flips a 0 or 1 as a boolean and inverts the bits of other whole numbers: not 0
            // is true, not 5 is -6.
            TExprValue& v = values.back();
            if (op == TOp::Ord)
                v = v.kind == TExprValue::Ordinal ? TExprValue::OfInt(v.ord) : TExprValue::Fail();
            else if (v.IsBoolean())
                v = TExprValue::OfBool(!v.ord);
            else
                v = v.kind == TExprValue::Ordinal ? TExprValue::OfInt(~v.ord) : TExprValue::Fail();
            return true;
        }
        if (values.size() < 2)
            return false;
        // The right operand was pushed last and so comes off first; swapping the two would turn 5
        // - 3 into 3 - 5.
        TExprValue b = std::move(values.back());
        values.pop_back();
        values.back() = Apply(op, values.back(), b);
        return true;
    };
    // One name in parentheses, as defined(X), declared(X), sizeof(X) take it.
    auto argument = [&](bool parenthesesOptional, std::string_view& name) -> bool {
        const bool paren = lexer.Take('(');
        if (!paren && !parenthesesOptional)
            return false;
        const Lexer::Token t = lexer.Next();
        if (t.kind != Lexer::Word)
            return false;
        name = t.text;
        return !paren || lexer.Take(')');
    };

    // True where a value must come next, false where an operator or closing parenthesis may.
    // Prefix operators and opening parentheses leave it true.
    bool expectOperand = true;
    for (;;) {
        const Lexer::Token t = lexer.Next();
        if (expectOperand) {
            switch (t.kind) {
            case Lexer::Number: {
                TExprValue v;
                if (!ParseNumber(t.text, v))
                    return false;
                values.push_back(std::move(v));
                expectOperand = false;
                continue;
            }
            case Lexer::String:
                // The compiler gives a quoted string in a condition the text of the last string
                // its scanner read before the directive, not its own (measured with Free Pascal
                // 3.2.2): at the top of a file the empty string, and any two are equal.
                values.push_back(TExprValue::OfText({}));
                expectOperand = false;
                continue;
            case Lexer::Symbol:
                if (t.text == "(") {
                    ops.push_back(TOp::LParen);
                    continue;
                }
                if (t.text == "[") {
                    // A set of whole numbers and symbols, up to the closing bracket.
                    TExprValue set;
                    set.kind = TExprValue::Set;
                    for (;;) {
                        const Lexer::Token e = lexer.Next();
                        if (IsSymbol(e, ']'))
                            break;
                        TExprValue element;
                        if (e.kind == Lexer::Number) {
                            if (!ParseNumber(e.text, element))
                                return false;
                        } else if (e.kind == Lexer::Word) {
                            element = Substitute(e.text, lookup, scope);
                        } else {
                            return false;
                        }
                        // One element that is no whole number makes the whole set an Error, yet
                        // reading goes on to the bracket so that the syntax is still checked.
                        // Whole numbers outside 0 to 255 are simply left out.
                        if (element.kind != TExprValue::Ordinal)
                            set.kind = TExprValue::Error;
                        else if (element.ord >= 0 && element.ord < 256)
                            set.set.set(static_cast<std::size_t>(element.ord));
                        // The comma is optional, so `[1 2]` reads like `[1, 2]`. A missing closing
                        // bracket ends in the refusal above when End is read as an element.
                        lexer.Take(',');
                    }
                    values.push_back(std::move(set));
                    expectOperand = false;
                    continue;
                }
                // No sign may stand before a number: the compiler reports `-1` as an error.
                return false;
            case Lexer::Word: {
                const std::string_view w = t.text;
                // `not` waits on the stack for its operand and binds tightest, so `not A = B`
                // means `(not A) = B`.
                if (SameKeyword(w, "NOT")) {
                    ops.push_back(TOp::Not);
                    continue;
                }
                // The parenthesis is consumed here, so Ord itself marks the open group. Without
                // one, ORD falls through and is treated as an ordinary symbol.
                if (SameKeyword(w, "ORD") && lexer.Take('(')) {
                    ops.push_back(TOp::Ord);
                    continue;
                }
                // Each branch below either pushes exactly one value or gives up, so an operator is
                // due next.
                expectOperand = false;
                std::string_view name;
                if (SameKeyword(w, "TRUE") || SameKeyword(w, "FALSE")) {
                    values.push_back(TExprValue::OfBool(SameKeyword(w, "TRUE")));
                } else if (SameKeyword(w, "DEFINED")) {
                    // Without parentheses only in MACPAS mode.
                    if (!argument(scope.MacPas, name))
                        return false;
                    // Only the symbol's existence counts: one defined without a value is defined
                    // here, though using it as an operand gives an Error.
                    values.push_back(TExprValue::OfBool(lookup(name) != nullptr));
                } else if (scope.MacPas && SameKeyword(w, "UNDEFINED")) {
                    if (!argument(true, name))
                        return false;
                    values.push_back(TExprValue::OfBool(lookup(name) == nullptr));
                } else if (scope.MacPas && SameKeyword(w, "OPTION")) {
                    if (!argument(false, name) || name.size() != 1)
                        return false;
                    // Clearing bit 0x20 turns a small letter into its capital, r (0x72) into R
                    // (0x52). Digits land outside A to Z and give false.
                    const char letter = static_cast<char>(name[0] & 0xDF);
                    values.push_back(TExprValue::OfBool(letter >= 'A' && letter <= 'Z' && scope.Option && scope.Option(letter)));
                } else if (SameKeyword(w, "DECLARED")) {
                    if (!lexer.Take('('))
                        return false;
                    const Lexer::Token n = lexer.Next();
                    if (n.kind != Lexer::Word)
                        return false;
                    bool generic = false;
                    // declared(TList<T>): a generic, which this reader never knows.
                    for (Lexer::Token a = lexer.Next(); !IsSymbol(a, ')'); a = lexer.Next()) {
                        if (a.kind == Lexer::End || a.kind == Lexer::Bad)
                            return false;
                        generic = true;
                    }
                    // A result of 0 from the callback still counts as declared, while sizeof below
                    // needs a size above 0. Without a callback nothing is declared.
                    values.push_back(TExprValue::OfBool(!generic && scope.Declared && scope.Declared(n.text) >= 0));
                } else if (SameKeyword(w, "SIZEOF")) {
                    if (!argument(false, name))
                        return false;
                    const int size = scope.Declared ? scope.Declared(name) : -1;
                    values.push_back(size > 0 ? TExprValue::OfInt(size) : TExprValue::Fail());
                } else if (lexer.Take('(')) {
                    // high(T) and functions of no meaning to the compiler: nothing this reader
                    // can know.
                    std::size_t depth = 1;
                    // Nested parentheses are counted so that the right one ends the call: for
                    // `high(f(x))` the depth goes 1, 2, 1, 0. Adding size_t(-1) wraps around and
                    // so subtracts one.
                    while (depth > 0) {
                        const Lexer::Token a = lexer.Next();
                        if (a.kind == Lexer::End || a.kind == Lexer::Bad)
                            return false;
                        depth += IsSymbol(a, '(') ? 1 : IsSymbol(a, ')') ? std::size_t(-1) : 0;
                    }
                    values.push_back(TExprValue::Fail());
                } else {
                    values.push_back(Substitute(w, lookup, scope));
                }
                continue;
            }
            default:
                return false;
            }
        }
        // Works off everything inside the group, down to the marker that opened it.
        if (IsSymbol(t, ')')) {
            while (!ops.empty() && ops.back() != TOp::LParen && ops.back() != TOp::Ord)
                if (!reduce())
                    return false;
            // A closing parenthesis with none open ends the expression, as any other token
            // that cannot continue it.
            if (ops.empty())
                break;
            // A plain parenthesis has done its work and is dropped; for Ord the reduction applies
            // it to the group's value.
            if (ops.back() == TOp::LParen)
                ops.pop_back();
            else if (!reduce())
                return false;
            continue;
        }
        TOp op;
        // Any other token ends the expression without an error, and the text after it is ignored:
        // `defined(X) whatever` has the value of `defined(X)`.
        if (!BinaryOperator(t, op))
            break;
        const int level = Precedence(op);
        // Working off operators of equal rank first makes them group from the left: 10 - 4 - 3 is
        // 3, not 9. Markers stop the loop, so operators outside an open parenthesis wait.
        while (!ops.empty() && ops.back() != TOp::LParen && ops.back() != TOp::Ord && Precedence(ops.back()) >= level)
            if (!reduce())
                return false;
        ops.push_back(op);
        expectOperand = true;
    }
    while (!ops.empty()) {
        // A marker still on the stack is a parenthesis that was not closed, which makes the
        // expression invalid.
        if (ops.back() == TOp::LParen || ops.back() == TOp::Ord || !reduce())
            return false;
    }
    if (values.size() != 1)
        return false;
    // `result` is written only here, so it keeps its former value when the evaluation returns
    // false.
    result = std::move(values.back());
    return true;
}

} // namespace

// Unparsable text, an Error, a string, a real and a whole number other than 1 all give false; the
// caller cannot tell them from a condition that does not hold.
bool EvaluatePascalCondition(std::string_view expression, const TSymbolLookup& lookup, const TConditionScope& scope)
{
    TExprValue v;
    return Evaluate(expression, lookup, scope, v) && v.IsBoolean() && v.ord == 1;
}

// An empty string is returned when the expression cannot be parsed or its value is an Error or a
// set, but a text value may be empty too.
std::string EvaluatePascalValue(std::string_view expression, const TSymbolLookup& lookup, const TConditionScope& scope)
{
    TExprValue v;
    if (!Evaluate(expression, lookup, scope, v))
        return {};
    // Must come before the switch, and covers plain numbers as well: `3 - 2` gives TRUE and not 1,
    // and so does `ord(true)`.
    if (v.IsBoolean())
        return v.ord ? "TRUE" : "FALSE";
    switch (v.kind) {
    case TExprValue::Ordinal: return std::to_string(v.ord);
    case TExprValue::Text: return v.text;
    case TExprValue::Real: {
        char buffer[32];
        // Seventeen significant digits are enough to read the same double back, at the price of
        // 0.1 showing as 0.10000000000000001. The longest such text has 24 characters and fits the
        // buffer.
        std::snprintf(buffer, sizeof buffer, "%.17g", v.real);
        return buffer;
    }
    default: return {};
    }
}
