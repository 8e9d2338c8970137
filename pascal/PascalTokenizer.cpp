#include "pascal/PascalTokenizer.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Words and runs of blanks are measured sixteen bytes at a time where sixteen bytes are left:
// a byte-by-byte loop mispredicts its end at nearly every token.

#if defined(__SSE2__)
/// The bytes of `v` that belong to words (Classes' Word), as all-ones bytes.
inline __m128i WordBytes(__m128i v)
{
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    // Bytes from 0x80 up are negative as signed bytes.
    const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
    return _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(high, _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
}
#endif

/// The first place from `p` on that holds no word byte, or `size`.
inline std::size_t WordEnd(const char* text, std::size_t p, std::size_t size)
{
#if defined(__SSE2__)
    for (; p + 16 <= size; p += 16) {
        const auto word = static_cast<unsigned>(
            _mm_movemask_epi8(WordBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p)))));
        if (word != 0xFFFFu)
            return p + static_cast<std::size_t>(__builtin_ctz(~word & 0xFFFFu));
    }
#endif
    while (p < size && (ClassOf(text[p]) & Word))
        ++p;
    return p;
}

/// The first place from `p` on that holds no blank, or `size`.
inline std::size_t BlankEnd(const char* text, std::size_t p, std::size_t size)
{
#if defined(__SSE2__)
    for (; p + 16 <= size; p += 16) {
        // A blank is a byte from 1 to 32: one less, it is below 32.
        const __m128i less = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p)), _mm_set1_epi8(1));
        const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(31)), less);
        const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
        if (blanks != 0xFFFFu)
            return p + static_cast<std::size_t>(__builtin_ctz(~blanks & 0xFFFFu));
    }
#endif
    while (p < size && ClassOf(text[p]) == Blank)
        ++p;
    return p;
}

/// True when the word at `p` stands on its own: not part of a longer word or number, not
/// escaped.
inline bool WordStartFree(const char* text, std::size_t p)
{
    if (p == 0)
        return true;
    const char before = text[p - 1];
    return !(ClassOf(before) & Word) && before != '&' && before != '$' && before != '%';
}

/// True when the word at `p` of a filtered scan may be taken: not part of a longer word or
/// number, not escaped, and its first letter (with the second, when the filter names them) one
/// the filter names.
inline bool WordStartTaken(const char* text, std::size_t p, std::size_t size, const TTokenFilter& filter)
{
    const char c = static_cast<char>(text[p] | 0x20);
    if (c < 'a' || c > 'z')
        return false;
    const std::string_view letters = filter.FirstLetters, seconds = filter.SecondLetters;
    const char second = p + 1 < size ? static_cast<char>(text[p + 1] | 0x20) : '\0';
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (letters[i] == c && (seconds.empty() || (i < seconds.size() && seconds[i] == second)))
            return WordStartFree(text, p);
    return false;
}

/// True when the word END in any letter case stands at `p`, followed, after any blanks, by a
/// dot or a comment.
inline bool EndAt(const char* text, std::size_t p, std::size_t size)
{
    if (!(p + 3 <= size && (text[p] | 0x20) == 'e' && (text[p + 1] | 0x20) == 'n' && (text[p + 2] | 0x20) == 'd' &&
          (p + 3 == size || !(ClassOf(text[p + 3]) & Word)) && WordStartFree(text, p)))
        return false;
    const std::size_t q = BlankEnd(text, p + 3, size);
    if (q >= size)
        return false;
    switch (text[q]) {
    case '.': case '{': return true;
    case '(': return q + 1 < size && text[q + 1] == '*';
    case '/': return q + 1 < size && text[q + 1] == '/';
    default: return false;
    }
}

/// True when a filtered scan must stop at `p`: a comment, a directive, a string, or a word the
/// filter takes.
inline bool Candidate(const char* text, std::size_t p, std::size_t size, const TTokenFilter& filter)
{
    switch (text[p]) {
    case '{': case '\'': return true;
    case '(': return p + 1 < size && text[p + 1] == '*';
    case '/': return p + 1 < size && text[p + 1] == '/';
    default: return WordStartTaken(text, p, size, filter) || (filter.End && EndAt(text, p, size));
    }
}

#if defined(__SSE2__)
/// The places of a block of sixteen bytes at `text + p` where a filtered scan may have to stop,
/// as bits: what may open a comment, a directive or a string, a wanted first letter (followed by
/// its second letter with `Pairs`), the start of END and what may follow it with `End`. A letter
/// inside a word is among them; the caller passes over those. Reads the byte before the block
/// and the three after it. `first` and `second` hold the letters, a letter not given as a zero
/// byte, which no byte with the bit 0x20 set equals.
template <bool Pairs, bool End>
inline unsigned BlockStops(const char* text, std::size_t p, const __m128i (&first)[4], const __m128i (&second)[4])
{
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p + 1));
    const __m128i opens = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))),
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('(')), _mm_cmpeq_epi8(after, _mm_set1_epi8('*'))),
                     _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), _mm_cmpeq_epi8(after, _mm_set1_epi8('/')))));
    const __m128i lower = _mm_or_si128(v, lowerCase);
    __m128i letter;
    if constexpr (Pairs) {
        const __m128i afterLower = _mm_or_si128(after, lowerCase);
        const auto pair = [&](int i) { return _mm_and_si128(_mm_cmpeq_epi8(lower, first[i]), _mm_cmpeq_epi8(afterLower, second[i])); };
        letter = _mm_or_si128(_mm_or_si128(pair(0), pair(1)), _mm_or_si128(pair(2), pair(3)));
    } else {
        letter = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lower, first[0]), _mm_cmpeq_epi8(lower, first[1])),
                              _mm_or_si128(_mm_cmpeq_epi8(lower, first[2]), _mm_cmpeq_epi8(lower, first[3])));
    }
    if constexpr (End) {
        // e, n, d, then a dot, a blank or what may open a comment: EndAt decides. The rest is
        // looked at only in the few blocks that hold an "en".
        __m128i end = _mm_and_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('e')),
                                    _mm_cmpeq_epi8(_mm_or_si128(after, lowerCase), _mm_set1_epi8('n')));
        if (_mm_movemask_epi8(end) != 0) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p + 2));
            const __m128i three = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p + 3));
            const __m128i follows = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(three, _mm_set1_epi8('.')), _mm_cmpeq_epi8(_mm_min_epu8(three, _mm_set1_epi8(' ')), three)),
                _mm_or_si128(_mm_cmpeq_epi8(three, _mm_set1_epi8('{')),
                             _mm_or_si128(_mm_cmpeq_epi8(three, _mm_set1_epi8('(')), _mm_cmpeq_epi8(three, _mm_set1_epi8('/')))));
            end = _mm_and_si128(end, _mm_and_si128(follows, _mm_cmpeq_epi8(_mm_or_si128(two, lowerCase), _mm_set1_epi8('d'))));
            letter = _mm_or_si128(letter, end);
        }
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(opens, letter)));
}

/// The first place from `p` on where a filtered scan must stop, or the first place from which
/// fewer than nineteen bytes are left: sixteen bytes a turn.
template <bool Pairs, bool End>
inline std::size_t NextBlockCandidate(const char* text, std::size_t p, std::size_t size, const TTokenFilter& filter)
{
    const std::string_view letters = filter.FirstLetters, seconds = filter.SecondLetters;
    __m128i first[4], second[4];
    for (std::size_t i = 0; i < 4; ++i) {
        first[i] = _mm_set1_epi8(i < letters.size() ? letters[i] : 0);
        second[i] = _mm_set1_epi8(i < seconds.size() ? seconds[i] : 0);
    }
    for (; p + 19 <= size; p += 16) {
        for (unsigned stops = BlockStops<Pairs, End>(text, p, first, second); stops != 0; stops &= stops - 1) {
            const std::size_t q = p + static_cast<std::size_t>(__builtin_ctz(stops));
            // A letter stops the scan where a word starts: no word byte, & (an escape), $ or %
            // (a number) before it. What opens a comment or a string always does.
            if (!(ClassOf(text[q]) & Word) || WordStartFree(text, q))
                return q;
        }
    }
    return p;
}
#endif

/// The first place from `p` on where a filtered scan must stop, or `size`. What it passes over
/// (blanks, symbols, numbers, other words) could only have been tokens the filter drops.
inline std::size_t NextCandidate(const char* text, std::size_t p, std::size_t size, const TTokenFilter& filter)
{
    if (p == 0 && size > 0) {
        if (Candidate(text, 0, size, filter))
            return 0;
        p = 1;
    }
#if defined(__SSE2__)
    if (filter.FirstLetters.size() <= 4 && (filter.SecondLetters.empty() || filter.SecondLetters.size() == filter.FirstLetters.size())) {
        const bool pairs = !filter.SecondLetters.empty();
        p = pairs ? (filter.End ? NextBlockCandidate<true, true>(text, p, size, filter)
                                : NextBlockCandidate<true, false>(text, p, size, filter))
                  : (filter.End ? NextBlockCandidate<false, true>(text, p, size, filter)
                                : NextBlockCandidate<false, false>(text, p, size, filter));
        if (p + 19 <= size)
            return p;
    }
#endif
    while (p < size && !Candidate(text, p, size, filter))
        ++p;
    return p;
}

} // namespace

TPascalToken TPascalTokenizer::Next(bool nestedComments, TTokenFilter filter)
{
    const char* const begin = text_.data();
    const std::size_t size = text_.size();
    std::size_t p = pos_;
    for (;;) {
        p = filter.All ? BlankEnd(begin, p, size) : NextCandidate(begin, p, size, filter);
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
            const std::size_t q = WordEnd(begin, p + 1, size);
            const std::size_t length = q - p;
            if (filter.All ||
                (!(cls & Digit) && length < 32 && (filter.WordLengths >> length & 1) && WordStartTaken(begin, p, size, filter)) ||
                (filter.End && length == 3 && EndAt(begin, p, size))) {
                pos_ = q;
                return {cls & Digit ? TPascalTokenKind::Number : TPascalTokenKind::Identifier, text_.substr(p, length)};
            }
            p = q;
            continue;
        }
        if ((c == '$' || c == '%' || c == '&') && p + 1 < size && (ClassOf(begin[p + 1]) & Word)) {
            // &Name escapes an identifier; & followed by digits is an octal number.
            const bool escaped = c == '&' && ClassOf(begin[p + 1]) == Word;
            const std::size_t q = WordEnd(begin, p + 1, size);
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

std::string_view PascalSourceText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

namespace {

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True when the word END, then blanks perhaps, stand before the dot at `dot` of `text`.
bool EndBefore(std::string_view text, std::size_t dot)
{
    if (dot == 0 || (static_cast<unsigned char>(text[dot - 1]) > ' ' && (text[dot - 1] | 0x20) != 'd'))
        return false;
    std::size_t n = dot;
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ')
        --n;
    return n >= 3 && SameKeyword(text.substr(n - 3, 3), "END") &&
           (n == 3 || (!IsNameChar(text[n - 4]) && text[n - 4] != '&' && static_cast<unsigned char>(text[n - 4]) < 0x80));
}

} // namespace

bool EndsWithEndDot(std::string_view text)
{
    std::size_t last = text.size();
    while (last > 0 && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return last > 0 && text[last - 1] == '.' && EndBefore(text, last - 1);
}

std::string_view LeadingWord(std::string_view s, std::string_view& rest)
{
    std::size_t n = 0;
    while (n < s.size() && IsNameChar(s[n]))
        ++n;
    rest = s.substr(n);
    return s.substr(0, n);
}
