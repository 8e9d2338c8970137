#include "pascal/PascalTokenizer.h"

#include <array>
#include <cstring>

namespace {

enum : unsigned char { Other = 0, Blank = 1, Word = 2, Digit = 4 };

// Bytes from 0x80 up belong to words: identifiers may be written in UTF-8.
constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> c{};
    for (int i = 1; i <= 32; ++i)
        c[i] = Blank;
    for (int i = 'a'; i <= 'z'; ++i)
        c[i] = Word;
    for (int i = 'A'; i <= 'Z'; ++i)
        c[i] = Word;
    c['_'] = Word;
    for (int i = '0'; i <= '9'; ++i)
        c[i] = Word | Digit;
    for (int i = 0x80; i < 256; ++i)
        c[i] = Word;
    return c;
}

constexpr std::array<unsigned char, 256> Classes = MakeClasses();

inline unsigned char ClassOf(char c) { return Classes[static_cast<unsigned char>(c)]; }

} // namespace

TPascalToken TPascalTokenizer::Next(bool nestedComments, TTokenFilter filter)
{
    const char* const begin = text_.data();
    const std::size_t size = text_.size();
    std::size_t p = pos_;
    for (;;) {
        while (p < size && ClassOf(begin[p]) == Blank)
            ++p;
        if (p >= size) {
            pos_ = size;
            return {};
        }
        const char c = begin[p];
        if (c == '{') {
            if (p + 1 < size && begin[p + 1] == '$') {
                const std::size_t start = p + 2;
                const void* close = start < size ? std::memchr(begin + start, '}', size - start) : nullptr;
                const std::size_t end = close ? static_cast<std::size_t>(static_cast<const char*>(close) - begin) : size;
                pos_ = close ? end + 1 : size;
                return {TPascalTokenKind::Directive, text_.substr(std::min(start, size), end - std::min(start, size))};
            }
            ++p;
            if (!nestedComments) {
                const void* close = std::memchr(begin + p, '}', size - p);
                p = close ? static_cast<std::size_t>(static_cast<const char*>(close) - begin) + 1 : size;
                continue;
            }
            std::size_t depth = 1;
            while (p < size && depth > 0) {
                if (begin[p] == '{')
                    ++depth;
                else if (begin[p] == '}')
                    --depth;
                ++p;
            }
            continue;
        }
        if (c == '(' && p + 1 < size && begin[p + 1] == '*') {
            if (p + 2 < size && begin[p + 2] == '$') {
                const std::size_t start = p + 3;
                std::size_t q = start;
                while (q + 1 < size && !(begin[q] == '*' && begin[q + 1] == ')'))
                    ++q;
                const bool closed = q + 1 < size;
                const std::size_t end = closed ? q : size;
                pos_ = closed ? q + 2 : size;
                return {TPascalTokenKind::Directive, text_.substr(std::min(start, size), end - std::min(start, size))};
            }
            p += 2;
            std::size_t depth = 1;
            while (p < size) {
                if (begin[p] == '*' && p + 1 < size && begin[p + 1] == ')') {
                    p += 2;
                    if (--depth == 0)
                        break;
                } else if (nestedComments && begin[p] == '(' && p + 1 < size && begin[p + 1] == '*') {
                    p += 2;
                    ++depth;
                } else {
                    ++p;
                }
            }
            continue;
        }
        if (c == '/' && p + 1 < size && begin[p + 1] == '/') {
            p += 2;
            while (p < size && begin[p] != '\n' && begin[p] != '\r')
                ++p;
            continue;
        }
        const unsigned char cls = ClassOf(c);
        if (cls & Word) {
            std::size_t q = p + 1;
            while (q < size && (ClassOf(begin[q]) & Word))
                ++q;
            const std::size_t length = q - p;
            if (filter.All || (!(cls & Digit) && length < 32 && (filter.WordLengths >> length & 1))) {
                pos_ = q;
                return {cls & Digit ? TPascalTokenKind::Number : TPascalTokenKind::Identifier, text_.substr(p, length)};
            }
            p = q;
            continue;
        }
        if ((c == '$' || c == '%' || c == '&') && p + 1 < size && (ClassOf(begin[p + 1]) & Word)) {
            // &Name escapes an identifier; & followed by digits is an octal number.
            const bool escaped = c == '&' && ClassOf(begin[p + 1]) == Word;
            std::size_t q = p + 1;
            while (q < size && (ClassOf(begin[q]) & Word))
                ++q;
            if (filter.All) {
                pos_ = q;
                if (escaped)
                    return {TPascalTokenKind::Identifier, text_.substr(p + 1, q - p - 1), true};
                return {TPascalTokenKind::Number, text_.substr(p, q - p)};
            }
            p = q;
            continue;
        }
        if (c == '\'') {
            // A quote inside is written twice; a line break ends a string left open.
            const std::size_t start = p + 1;
            std::size_t q = start;
            for (;;) {
                while (q < size && begin[q] != '\'' && begin[q] != '\n' && begin[q] != '\r')
                    ++q;
                if (q + 1 < size && begin[q] == '\'' && begin[q + 1] == '\'') {
                    q += 2;
                    continue;
                }
                break;
            }
            const bool closed = q < size && begin[q] == '\'';
            if (filter.All) {
                pos_ = closed ? q + 1 : q;
                return {TPascalTokenKind::String, text_.substr(start, q - start)};
            }
            p = closed ? q + 1 : q;
            continue;
        }
        if (filter.All) {
            pos_ = p + 1;
            return {TPascalTokenKind::Symbol, text_.substr(p, 1)};
        }
        ++p;
    }
}

std::string UnquotePascalString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'')
            ++i;
    }
    return out;
}
