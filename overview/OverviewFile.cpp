/*
 * Converts a unit tree to indented text and back, in pieces both ways. Writing walks the tree and
 * hands indents, texts and line ends to a sink, which either collects them in a string or passes
 * them to a file writer. Reading feeds pieces to TOverviewReader, whose members carry the
 * unfinished line from one Feed to the next; EndLine turns each complete line into a node, placed
 * relative to the node before it. Finish must follow the last Feed, or a last line without a line
 * end is lost.
 */
#include "overview/OverviewFile.h"

#include "core/Errors.h"
#include "core/TextLines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void WriteOverviewLine(std::size_t level, std::string_view text, const std::function<void(std::string_view)>& sink)
{
    // One shared run of 65536 tabs serves every indent, so no indent is built per line and the
    // pieces outlive the call. Level 150000 goes out as two full runs and one of 18928; level 0
    // gives an empty piece.
    static const std::string tabs(1 << 16, '\t');
    for (; level > tabs.size(); level -= tabs.size())
        sink(tabs);
    sink(std::string_view(tabs).substr(0, level));
    sink(text);
    sink("\r\n");
}

void WriteOverview(const TUnitTree& tree, const std::function<void(std::string_view)>& sink)
{
    tree.Visit([&](const TTreeNode* node, std::size_t level) { WriteOverviewLine(level, tree.TextOf(node), sink); });
}

void WriteOverviewAfter(const TUnitTree& tree, const TTreeNode* last, const std::function<void(std::string_view)>& sink)
{
    if (!last)
        return WriteOverview(tree, sink);
    // The level is counted once here; Next then keeps it in step with the node it moves to.
    std::size_t level = last->Level();
    for (const TTreeNode* node = tree.Next(last, level); node; node = tree.Next(node, level))
        WriteOverviewLine(level, tree.TextOf(node), sink);
}

std::string OverviewBytes(const TUnitTree& tree)
{
    std::string out;
    WriteOverview(tree, [&](std::string_view line) { out += line; });
    return out;
}

void WriteOverviewFile(const TUnitTree& tree, const std::string& name)
{
    TFileWriter writer(name);
    WriteOverview(tree, [&](std::string_view piece) { writer.WriteStable(piece); });
    // Reached only when every piece was written: an exception from the sink skips the commit.
    writer.Commit();
}

namespace {

/// The first byte of [p, end) that is neither a tab nor a blank, or end.
const char* SkipIndent(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), blank = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // One bit per byte, set for a tab or blank, so the lowest clear bit marks the first text
        // byte. Three tabs before "Unit1" set bits 0 to 2, and the count of trailing zeros in the
        // inverse gives 3.
        const int indent = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, blank)));
        if (indent != 0xFFFF)
            return p + __builtin_ctz(static_cast<unsigned>(~indent));
        p += 16;
    }
#endif
    // Handles the last bytes, fewer than 16, which a vector load would overrun, or the whole range
    // without SSE2.
    while (p < end && (*p == '\t' || *p == ' '))
        ++p;
    return p;
}

} // namespace

void TOverviewReader::Feed(std::string_view bytes)
{
    if (ended_)
        return;
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        bytes = bytes.substr(0, nul);
        ended_ = true;
    }
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // The flag survives between calls, so a CR LF split over two pieces still ends one line.
        // CR CR ends two lines, the second one empty.
        if (afterCr_) {
            afterCr_ = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        if (inIndent_) {
            const char* text = SkipIndent(p, end);
            level_ += static_cast<std::size_t>(text - p);
            lineStarted_ = lineStarted_ || text != p;
            p = text;
            // The indent may go on in the next piece, so inIndent_ stays set and level_ keeps its
            // count.
            if (p == end)
                break;
            inIndent_ = false;
        }
        const std::size_t from = static_cast<std::size_t>(p - bytes.data());
        const std::size_t lineEnd = FindLineEnd(bytes, from);
        text_.append(bytes.substr(from, lineEnd - from));
        lineStarted_ = lineStarted_ || lineEnd != from;
        p = bytes.data() + lineEnd;
        if (p == end)
            break;
        afterCr_ = *p == '\r';
        ++p;
        lineStarted_ = true;
        EndLine();
    }
}

void TOverviewReader::Finish()
{
    // Text that ends with a line end has nothing started here, so "A" CR LF gives one node, not an
    // extra empty one.
    if (lineStarted_)
        EndLine();
}

void TOverviewReader::EndLine()
{
    std::size_t level = level_;
    TTreeNode* parent = nullptr;
    if (!previous_) {
        level = 0; // the first line is a top-level node however far it is indented
    } else if (level == previousLevel_ + 1) {
        parent = previous_;
    } else if (level <= previousLevel_) {
        // The new node follows the ancestor of the previous node that stands at its level.
        parent = previous_;
        // Climbs to the parent of the ancestor at the new level. From level 3 to level 1 takes
        // three steps and ends at level 0; an equal level takes one step and gives a sibling; a
        // new level 0 climbs past the top to null, which AddChild gets for top-level nodes.
        for (std::size_t up = previousLevel_ - level + 1; up > 0; --up)
            parent = parent->Parent();
    } else {
        ended_ = true;
        throw InvalidLevel(static_cast<long>(level), text_);
    }
    previous_ = tree_.AddChild(parent, text_, niArrow);
    // Stores the adjusted level, not the counted indent: after a first line indented by five, the
    // next line may have at most one tab or blank.
    previousLevel_ = level;
    level_ = 0;
    text_.clear();
    inIndent_ = true;
    lineStarted_ = false;
}

void ReadOverviewText(TUnitTree& tree, std::string_view bytes)
{
    tree.Clear();
    TOverviewReader reader(tree);
    reader.Feed(bytes);
    reader.Finish();
}

bool ReadOverviewFile(TUnitTree& tree, const std::string& name, const TReadProgress& progress)
{
    TUnitTree loaded;
    TOverviewReader reader(loaded);
    bool levelError = false; // the nodes before a bad level stay; a file that fails keeps the tree
    try {
        const bool whole = ReadFilePieces(name, [&](std::string_view piece, std::uint64_t read, std::uint64_t size) {
            // True only while the reader runs, so the handler can tell a bad level, where the
            // nodes so far replace the tree, from a failed file read, where the tree stays as it
            // was.
            levelError = true;
            reader.Feed(piece);
            levelError = false;
            return !progress || progress(read, size);
        });
        if (!whole)
            return false;
        levelError = true;
        reader.Finish();
    } catch (const TQmError&) {
        if (levelError)
            tree.Adopt(std::move(loaded));
        throw;
    }
    tree.Adopt(std::move(loaded));
    return true;
}
