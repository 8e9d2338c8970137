#include "scanner/LineUsesReader.h"

#include "core/ByteBlocks.h"
#include "core/Strings.h"
#include "core/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#define QM_WORD_PLACES_AVX2 1
#endif

namespace {

/// The words the line rules look for outside a clause's lines.
enum class TWord { Uses, Implementation, Form, None };

/// The places where the line rules' three words stand in a text, in the order they stand: one
/// pass over the text for all three. Places are checked sixteen at a time for each word's first
/// letter and, as far ahead as the word is long, its last (both in either case: a byte is the
/// letter in either case when it is the lower-case letter once the bit 0x20 is set); the few
/// places where a pair stands are then compared whole. The same pass counts the text's lines.
class TWordPlaces {
public:
    explicit TWordPlaces(std::string_view text) : text_(text) {}

    /// The next place of a word, at or after the place given last; TWord::None at the end.
    TWord Next(std::size_t& at)
    {
        if (held_) {
            held_ = false;
            at = heldAt_;
            return heldWord_;
        }
        for (;;) {
            while (hits_ != 0) {
                const std::size_t i = hitsAt_ + static_cast<std::size_t>(__builtin_ctz(hits_));
                hits_ &= hits_ - 1;
                if (const TWord word = WordAt(i); word != TWord::None) {
                    at = heldAt_ = i;
                    return heldWord_ = word;
                }
            }
            if (!NextBlock())
                return TWord::None;
        }
    }
    /// Gives the place returned last once more by the next call of Next.
    void Unread() { held_ = true; }
    /// The number of lines of the text (as CountLines counts them), once Next found no more words.
    std::size_t Lines() const
    {
        const bool openLast = !text_.empty() && text_.back() != '\n' && text_.back() != '\r';
        return lineEnds_ + (openLast ? 1 : 0);
    }

private:
    static constexpr std::string_view uses_ = "USES", implementation_ = "IMPLEMENTATION", form_ = "CLASS(TFORM)";
    /// How far past a place a turn reads: the farthest last letter's place, and its sixteen bytes.
    static constexpr std::size_t reach_ = implementation_.size() - 1 + 16;

    /// The word that stands at `i`, if any.
    TWord WordAt(std::size_t i) const
    {
        switch (text_[i] | 0x20) {
        case 'u':
            return Holds(i, uses_) ? TWord::Uses : TWord::None;
        case 'i':
            return Holds(i, implementation_) ? TWord::Implementation : TWord::None;
        case 'c':
            return Holds(i, form_) ? TWord::Form : TWord::None;
        default:
            return TWord::None;
        }
    }
    bool Holds(std::size_t i, std::string_view upper) const
    {
        if (text_.size() - i < upper.size())
            return false;
        for (std::size_t k = 0; k < upper.size(); ++k) {
            const char c = text_[i + k];
            if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[k])
                return false;
        }
        return true;
    }
    /// Finds the next turn holding places where a word may stand; false past the text's end.
    bool NextBlock()
    {
        const std::size_t size = text_.size();
#if defined(__SSE2__)
        if (size >= reach_) {
            const char* const p = text_.data();
            const std::size_t last = size - reach_;
            const __m128i caseBit = _mm_set1_epi8(0x20);
            const __m128i u = _mm_set1_epi8('u'), s = _mm_set1_epi8('s'), i = _mm_set1_epi8('i'),
                          n = _mm_set1_epi8('n'), c = _mm_set1_epi8('c'), close = _mm_set1_epi8(')');
            auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
            auto places = [&](std::size_t q) {
                const __m128i first = _mm_or_si128(load(q), caseBit);
                const __m128i uses =
                    _mm_and_si128(_mm_cmpeq_epi8(first, u), _mm_cmpeq_epi8(_mm_or_si128(load(q + 3), caseBit), s));
                const __m128i implementation =
                    _mm_and_si128(_mm_cmpeq_epi8(first, i), _mm_cmpeq_epi8(_mm_or_si128(load(q + 13), caseBit), n));
                const __m128i form = _mm_and_si128(_mm_cmpeq_epi8(first, c), _mm_cmpeq_epi8(load(q + 11), close));
                return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(uses, _mm_or_si128(implementation, form))));
            };
            // Every LF ends a line, and every CR that no LF follows: each line end adds one to
            // its byte's count, and the counts are summed before any can pass 255.
            __m128i counts = _mm_setzero_si128();
            int rounds = 0;
            auto countLines = [&](std::size_t q) { counts = _mm_sub_epi8(counts, LineEnds16(load(q), load(q + 1))); };
            auto sum = [&] {
                lineEnds_ += SumBytes16(counts);
                counts = _mm_setzero_si128();
                rounds = 0;
            };
#if defined(QM_WORD_PLACES_AVX2)
            // Where the processor has 32-byte registers, their turns come first.
            static const bool wide = __builtin_cpu_supports("avx2");
            if (wide && WideTurns())
                return true;
#endif
            // Thirty-two places a turn while they lie within reach, then sixteen.
            std::size_t q = block_;
            for (; q + 16 <= last; q += 32) {
                countLines(q);
                countLines(q + 16);
                if (++rounds == 127)
                    sum();
                if (const unsigned hits = places(q) | places(q + 16) << 16; hits != 0) {
                    sum();
                    hits_ = hits;
                    hitsAt_ = q;
                    block_ = q + 32;
                    return true;
                }
            }
            for (; q <= last; q += 16) {
                countLines(q);
                if (const unsigned hits = places(q); hits != 0) {
                    sum();
                    hits_ = hits;
                    hitsAt_ = q;
                    block_ = q + 16;
                    return true;
                }
            }
            sum();
            block_ = q;
        }
#endif
        // The last places, one a turn.
        if (block_ >= size)
            return false;
        const char c = text_[block_];
        lineEnds_ += c == '\n' || (c == '\r' && !(block_ + 1 < size && text_[block_ + 1] == '\n'));
        hits_ = 1;
        hitsAt_ = block_++;
        return true;
    }

#if defined(QM_WORD_PLACES_AVX2)
    /// The turns of NextBlock in 32-byte registers, while 32 places lie within reach: true at a
    /// turn with places, else false with block_ where the narrow turns go on.
    __attribute__((target("avx2"))) bool WideTurns()
    {
        const std::size_t size = text_.size();
        if (size < reach_ + 16)
            return false;
        const char* const p = text_.data();
        const std::size_t last = size - reach_;
        const __m256i caseBit = _mm256_set1_epi8(0x20), zero = _mm256_setzero_si256();
        const __m256i u = _mm256_set1_epi8('u'), s = _mm256_set1_epi8('s'), i = _mm256_set1_epi8('i'),
                      n = _mm256_set1_epi8('n'), c = _mm256_set1_epi8('c'), close = _mm256_set1_epi8(')');
#define QM_LOAD(at) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + (at)))
        __m256i counts = zero;
        int rounds = 0;
        std::size_t q = block_;
        unsigned hits = 0;
        for (; q + 16 <= last; q += 32) {
            const __m256i v = QM_LOAD(q);
            counts = _mm256_sub_epi8(counts, LineEnds32(v, QM_LOAD(q + 1)));
            const __m256i first = _mm256_or_si256(v, caseBit);
            const __m256i uses = _mm256_and_si256(_mm256_cmpeq_epi8(first, u), _mm256_cmpeq_epi8(_mm256_or_si256(QM_LOAD(q + 3), caseBit), s));
            const __m256i implementation =
                _mm256_and_si256(_mm256_cmpeq_epi8(first, i), _mm256_cmpeq_epi8(_mm256_or_si256(QM_LOAD(q + 13), caseBit), n));
            const __m256i form = _mm256_and_si256(_mm256_cmpeq_epi8(first, c), _mm256_cmpeq_epi8(QM_LOAD(q + 11), close));
            hits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(uses, _mm256_or_si256(implementation, form))));
            if (hits != 0 || ++rounds == 127) {
                lineEnds_ += SumBytes32(counts);
                counts = zero;
                rounds = 0;
                if (hits != 0)
                    break;
            }
        }
#undef QM_LOAD
        lineEnds_ += SumBytes32(counts);
        if (hits != 0) {
            hits_ = hits;
            hitsAt_ = q;
            block_ = q + 32;
            return true;
        }
        block_ = q;
        return false;
    }
#endif

    std::string_view text_;
    /// The first place of the next turn.
    std::size_t block_ = 0;
    /// Places of the last turn still to compare, bit k for the place hitsAt_ + k.
    unsigned hits_ = 0;
    std::size_t hitsAt_ = 0;
    /// The place returned last, and whether Next gives it again.
    bool held_ = false;
    std::size_t heldAt_ = 0;
    TWord heldWord_ = TWord::None;
    /// The line ends of the places passed.
    std::size_t lineEnds_ = 0;
};

bool IsNameText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

/// True when `text` holds a byte that may open a comment: {, ( or /. Eight bytes at a time, the
/// last eight overlapping those before, so that one loop ends the search.
bool HasCommentMark(std::string_view text)
{
    if (text.size() < 8) {
        bool mark = false;
        for (char c : text)
            mark |= c == '{' || c == '(' || c == '/';
        return mark;
    }
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    // A zero byte of x ^ mark where the byte is the mark.
    auto has = [](std::uint64_t x, unsigned char mark) {
        const std::uint64_t y = x ^ (ones * mark);
        return (y - ones) & ~y & high;
    };
    for (std::size_t i = 0;; i += 8) {
        const std::size_t at = std::min(i, text.size() - 8);
        std::uint64_t x;
        std::memcpy(&x, text.data() + at, 8);
        if (has(x, '{') | has(x, '(') | has(x, '/'))
            return true;
        if (at + 8 >= text.size())
            return false;
    }
}

} // namespace

std::string_view NameWithoutComments(std::string_view name, std::string& buffer)
{
    // Most names hold no comment: then the name is only trimmed.
    if (!HasCommentMark(name))
        return TrimView(name);
    std::string& out = buffer;
    out.clear();
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] == '{') {
            std::size_t end = name.find('}', i + 1);
            i = end == std::string_view::npos ? name.size() : end + 1;
            out += ' ';
        } else if (name.compare(i, 2, "(*") == 0) {
            std::size_t end = name.find("*)", i + 2);
            i = end == std::string_view::npos ? name.size() : end + 2;
            out += ' ';
        } else if (name.compare(i, 2, "//") == 0) {
            break;
        } else {
            out += name[i++];
        }
    }
    return TrimView(out);
}

long TLineUsesReader::UsesKeywordPos(std::string_view line)
{
    // "uses " at the start, or "uses" as the whole line, in any letter case.
    // A byte with the bit 0x20 set is 'u' only when it is 'u' or 'U' (and so on for s and e).
    auto is = [&](std::size_t i, char lower) { return (line[i] | 0x20) == lower; };
    const bool word = line.size() >= 4 && is(0, 'u') && is(1, 's') && is(2, 'e') && is(3, 's');
    return word && (line.size() == 4 || line[4] == ' ') ? 1 : -1;
}

void TLineUsesReader::ReadUses(const TUsesSource& source, IUsesEvents& events)
{
    // The file's bytes are searched, not its lines one by one, in one pass for the lines that
    // start a clause and the two words. A clause's lines after its first are read for names
    // only; the words count on every other line. The implementation counts where it stands,
    // the form after the names of the clause it comes before or on the first line of (or at the
    // end): both only once.
    const std::string_view text = source.Text.substr(0, source.Text.find('\0'));
    TWordPlaces places(text);
    std::size_t next = 0; // the start of the first line not read yet
    bool implementation = false, formSeen = false, form = false;
    std::size_t at;
    for (TWord word; (word = places.Next(at)) != TWord::None;) {
        if (at < next)
            continue;
        if (word == TWord::Implementation) {
            if (!implementation)
                events.Implementation();
            implementation = true;
            continue;
        }
        if (word == TWord::Form) {
            formSeen = true;
            continue;
        }
        if (!(at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r'))
            continue;
        const std::size_t clause = at, firstLineEnd = FindLineEnd(text, clause);
        if (UsesKeywordPos(text.substr(clause, firstLineEnd - clause)) < 0)
            continue;
        // The words on the clause's first line: the implementation counts before its names.
        while ((word = places.Next(at)) != TWord::None && at < firstLineEnd) {
            if (word == TWord::Implementation && !implementation) {
                events.Implementation();
                implementation = true;
            }
            formSeen |= word == TWord::Form;
        }
        if (word != TWord::None)
            places.Unread();
        next = ReadUsesClause(text, clause, events);
        if (formSeen && !form) {
            events.Form();
            form = true;
        }
    }
    if (formSeen && !form)
        events.Form();
    lines_ = places.Lines();
}

std::size_t TLineUsesReader::ReadUsesClause(std::string_view text, std::size_t start, IUsesEvents& events)
{
    for (;;) {
        const std::size_t end = FindLineEnd(text, start);
        const std::string_view line = text.substr(start, end - start);
        const bool hasSemicolon = line.find(';') != std::string_view::npos;
        if (hasSemicolon || line.find(',') != std::string_view::npos)
            ParseUsesLine(line, events);
        start = NextLineStart(text, end);
        if (hasSemicolon || start >= text.size())
            return start;
    }
}

void TLineUsesReader::ParseUsesLine(std::string_view line, IUsesEvents& events)
{
    std::string_view rest = line;
    if (long k = UsesKeywordPos(line); k > 0)
        rest = rest.substr(std::min<std::size_t>(rest.size(), static_cast<std::size_t>(k + 4)));
    // Most lines hold neither a comment nor a quoted path: their names are only trimmed.
    const bool plain = !HasCommentMark(rest) && rest.find('\'') == std::string_view::npos;
    auto nameOf = [&](std::string_view text) { return plain ? TrimView(text) : NameWithoutComments(text, nameBuffer_); };
    while (!rest.empty()) {
        if (std::size_t quote = plain ? std::string_view::npos : rest.find('\''); quote != std::string_view::npos) {
            std::string_view after = rest.substr(quote + 1);
            std::size_t close = after.find('\'');
            events.FileUnit(close == std::string_view::npos ? std::string_view() : after.substr(0, close));
            return;
        }
        if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
            events.SectionUnit(nameOf(rest.substr(0, comma)));
            rest = rest.substr(comma + 1);
            continue;
        }
        if (std::size_t semi = rest.find(';'); semi != std::string_view::npos) {
            events.SectionUnit(nameOf(rest.substr(0, semi)));
            return;
        }
        // The rest of a line with no separator left: a name when it looks like one (a layout
        // with the commas at the start of the next line), else a comment or stray text.
        std::string_view name = nameOf(rest);
        if (IsNameText(name))
            events.SectionUnit(name);
        return;
    }
}
