#include "scanner/LineUsesReader.h"

#include "core/Strings.h"
#include "core/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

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
    // The file's bytes are searched, not its lines one by one: for the next line that starts a
    // clause, and for the first place each of the two words stands. A clause's lines after its
    // first are read for names only; the words are looked for on every other line.
    const std::string_view text = source.Text.substr(0, source.Text.find('\0'));
    constexpr std::size_t npos = std::string_view::npos;
    std::size_t implementation = FindUpperCase(text, "IMPLEMENTATION");
    std::size_t form = FindUpperCase(text, "CLASS(TFORM)");
    std::size_t next = 0; // the start of the first line not read yet
    for (;;) {
        // The next line that starts a clause.
        std::size_t clause = FindUpperCase(text, "USES", next);
        while (clause != npos && !((clause == 0 || text[clause - 1] == '\n' || text[clause - 1] == '\r') &&
                                   UsesKeywordPos(text.substr(clause, FindLineEnd(text, clause) - clause)) > 0))
            clause = FindUpperCase(text, "USES", clause + 1);
        const std::size_t firstLineEnd = clause == npos ? text.size() : FindLineEnd(text, clause);
        // The words on the lines before it and on its first line: the implementation counts
        // before the clause's names, the form after them.
        if (implementation < firstLineEnd) {
            events.Implementation();
            implementation = npos;
        }
        const bool formHere = form < firstLineEnd;
        if (clause == npos) {
            if (formHere)
                events.Form();
            break;
        }
        next = ReadUsesClause(text, clause, events);
        if (formHere) {
            events.Form();
            form = npos;
        }
        // The words on the clause's other lines do not count.
        if (implementation != npos && implementation < next)
            implementation = FindUpperCase(text, "IMPLEMENTATION", next);
        if (form != npos && form < next)
            form = FindUpperCase(text, "CLASS(TFORM)", next);
    }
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
    while (!rest.empty()) {
        if (std::size_t quote = rest.find('\''); quote != std::string_view::npos) {
            std::string_view after = rest.substr(quote + 1);
            std::size_t close = after.find('\'');
            events.FileUnit(close == std::string_view::npos ? std::string_view() : after.substr(0, close));
            return;
        }
        if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
            events.SectionUnit(NameWithoutComments(rest.substr(0, comma), nameBuffer_));
            rest = rest.substr(comma + 1);
            continue;
        }
        if (std::size_t semi = rest.find(';'); semi != std::string_view::npos) {
            events.SectionUnit(NameWithoutComments(rest.substr(0, semi), nameBuffer_));
            return;
        }
        // The rest of a line with no separator left: a name when it looks like one (a layout
        // with the commas at the start of the next line), else a comment or stray text.
        std::string_view name = NameWithoutComments(rest, nameBuffer_);
        if (IsNameText(name))
            events.SectionUnit(name);
        return;
    }
}
