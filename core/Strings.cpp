#include "core/Strings.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// True when the upper-cased bytes at `p` start with `upperNeedle`.
bool StartsUpper(const char* p, std::string_view upperNeedle)
{
    for (std::size_t k = 0; k < upperNeedle.size(); ++k)
        if (Up(p[k]) != upperNeedle[k])
            return false;
    return true;
}

} // namespace

std::string UpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string_view TrimView(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::size_t Pos(std::string_view sub, std::string_view text)
{
    if (sub.empty() || text.empty())
        return 0;
    std::size_t at = text.find(sub);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string Copy(std::string_view text, long start, long count)
{
    if (start < 1)
        start = 1;
    if (count < 0 || start > static_cast<long>(text.size()))
        return {};
    return std::string(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

bool ContainsUpperCase(std::string_view text, std::string_view upperNeedle)
{
    return FindUpperCase(text, upperNeedle) != std::string_view::npos;
}

std::size_t FindUpperCase(std::string_view text, std::string_view upperNeedle, std::size_t from)
{
    constexpr std::size_t npos = std::string_view::npos;
    if (from >= text.size())
        return npos;
    const std::size_t skipped = from;
    text.remove_prefix(from);
    if (upperNeedle.empty() || text.size() < upperNeedle.size())
        return npos;
    const char* const p = text.data();
    // The needle can start no later than here.
    const std::size_t last = text.size() - upperNeedle.size();
    const char first = upperNeedle[0];
    const char firstLower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    if (first == firstLower) {
        // A first byte that is no letter (the dot of ".PAS") has one spelling: the library's
        // byte search finds each place.
        for (std::size_t i = 0; i <= last; ++i) {
            const void* at = std::memchr(p + i, first, last - i + 1);
            if (!at)
                return npos;
            i = static_cast<std::size_t>(static_cast<const char*>(at) - p);
            if (StartsUpper(p + i, upperNeedle))
                return skipped + i;
        }
        return npos;
    }
#if defined(__SSE2__)
    const std::size_t n = upperNeedle.size();
    if (n > 1 && last >= 15) {
        // Sixteen places at a time, each checked for the needle's first letter and, as far
        // ahead as the needle is long, its last letter (both in either case): letters such as
        // i or c are everywhere in a text, pairs of them that far apart are rare. The last
        // block overlaps the one before so that no byte past the text is read.
        const char end = upperNeedle[n - 1];
        const char endLower = end >= 'A' && end <= 'Z' ? static_cast<char>(end - 'A' + 'a') : end;
        if (end != endLower) {
            // Both letters: a byte is the letter in either case when it is the lower-case letter
            // once the bit 0x20 is set (no other byte is), one comparison for both cases. Thirty-two
            // places a turn while they lie within the text, then sixteen as below.
            const __m128i caseBit = _mm_set1_epi8(0x20);
            const __m128i firstLow = _mm_set1_epi8(firstLower), endLow = _mm_set1_epi8(endLower);
            auto places = [&](std::size_t at) {
                const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), caseBit);
                const __m128i w = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + n - 1)), caseBit);
                return static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, firstLow), _mm_cmpeq_epi8(w, endLow))));
            };
            auto match = [&](std::size_t at, unsigned hits) {
                for (; hits != 0; hits &= hits - 1) {
                    const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(hits));
                    if (StartsUpper(p + i, upperNeedle))
                        return i;
                }
                return npos;
            };
            std::size_t q = 0;
            for (; q + 31 <= last; q += 32) {
                const unsigned a = places(q), b = places(q + 16);
                if ((a | b) == 0)
                    continue;
                if (std::size_t i = match(q, a | (b << 16)); i != npos)
                    return skipped + i;
            }
            for (; q <= last; q += 16) {
                const std::size_t at = q + 15 <= last ? q : last - 15;
                // Places before q were compared already.
                if (std::size_t i = match(at, places(at) & (0xFFFFu << (q - at))); i != npos)
                    return skipped + i;
            }
            return npos;
        }
        const __m128i upper = _mm_set1_epi8(first), lower = _mm_set1_epi8(firstLower);
        const __m128i endUpper = _mm_set1_epi8(end), endLow = _mm_set1_epi8(endLower);
        for (std::size_t q = 0; q <= last; q += 16) {
            const std::size_t at = q + 15 <= last ? q : last - 15;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + n - 1));
            const __m128i both = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(v, upper), _mm_cmpeq_epi8(v, lower)),
                                               _mm_or_si128(_mm_cmpeq_epi8(w, endUpper), _mm_cmpeq_epi8(w, endLow)));
            auto hits = static_cast<unsigned>(_mm_movemask_epi8(both));
            hits &= 0xFFFFu << (q - at); // places before q were compared already
            while (hits != 0) {
                const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(hits));
                if (StartsUpper(p + i, upperNeedle))
                    return skipped + i;
                hits &= hits - 1;
            }
        }
        return npos;
    }
    if (text.size() >= 16) {
        // Sixteen places at a time, the last block overlapping the one before so that no byte
        // past the text is read: only places holding the needle's first letter, in either case,
        // are compared further.
        const __m128i upper = _mm_set1_epi8(first), lower = _mm_set1_epi8(firstLower);
        for (std::size_t q = 0; q <= last; q += 16) {
            const std::size_t at = q + 16 <= text.size() ? q : text.size() - 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            auto hits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, upper), _mm_cmpeq_epi8(v, lower))));
            hits &= 0xFFFFu << (q - at); // places before q were compared already
            if (last - at < 15)
                hits &= (2u << (last - at)) - 1; // places after `last` cannot hold the needle
            while (hits != 0) {
                const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(hits));
                if (StartsUpper(p + i, upperNeedle))
                    return skipped + i;
                hits &= hits - 1;
            }
        }
        return npos;
    }
#endif
    for (std::size_t i = 0; i <= last; ++i)
        if ((p[i] == first || p[i] == firstLower) && StartsUpper(p + i, upperNeedle))
            return skipped + i;
    return npos;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail)
{
    if (text.size() < tail.size())
        return false;
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const std::size_t start = text.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (up(text[start + i]) != up(tail[i]))
            return false;
    return true;
}

bool CutUnitExtension(std::string_view& name)
{
    for (std::string_view ext : {".pas", ".pp", ".p"})
        if (name.size() > ext.size() && EndsWithIgnoringCase(name, ext)) {
            name.remove_suffix(ext.size());
            return true;
        }
    return false;
}

std::vector<std::string> SplitList(std::string_view text, char separator)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string part = Trim(text.substr(start, end - start));
        if (!part.empty())
            out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}
