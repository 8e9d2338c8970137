// The line splitter: any bytes split into lines, the two splitters agreeing, and the lines
// surviving a write with CR LF and a second split. The same bytes decoded as the tree shows a
// node text: UTF-8 when valid, else Windows-1252.
#include "FuzzSupport.h"

#include "core/TextCodec.h"
#include "core/TextLines.h"
#include "lists/ListEditor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TLines lines = SplitLines(text);
    const std::vector<std::string_view> views = SplitLineViews(text);
    FUZZ_CHECK(lines.size() == views.size(), "SplitLines and SplitLineViews give as many lines");

    std::size_t bytes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i] == views[i], "SplitLines and SplitLineViews give the same lines");
        FUZZ_CHECK(views[i].data() >= text.data() && views[i].data() + views[i].size() <= text.data() + text.size(),
                   "a line view points into the text");
        FUZZ_CHECK(lines[i].find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                   "a line holds no line end and no NUL");
        bytes += lines[i].size();
    }
    FUZZ_CHECK(bytes <= size, "the lines hold no more bytes than the text");

    const std::string crlf = JoinLinesCrLf(lines);
    FUZZ_CHECK(SplitLines(crlf) == lines, "lines written with CR LF split into the same lines");

    // The list editor's memo shows the same lines, each ended by CR LF but for a last line
    // that had no line end.
    std::string memo = MemoTextOf(text);
    const std::string_view kept = text.substr(0, std::min(text.find('\0'), text.size()));
    if (!kept.empty() && kept.back() != '\r' && kept.back() != '\n')
        memo += "\r\n";
    FUZZ_CHECK(memo == crlf, "the memo text holds the split lines");

    const bool utf8 = IsValidUtf8(text);
    FUZZ_CHECK(utf8 == IsUtf8(text), "the UTF-8 test agrees with a second one");
    const std::string decoded = ToUtf8(text);
    FUZZ_CHECK(IsUtf8(decoded), "a decoded text is UTF-8");
    FUZZ_CHECK(!utf8 || decoded == text, "UTF-8 is kept as it is");
    FUZZ_CHECK(utf8 || decoded.size() >= size, "each byte of another text is one character");
    std::string encoded;
    for (char32_t c : ToCodePoints(text))
        AppendUtf8(encoded, c);
    FUZZ_CHECK(encoded == decoded, "the code points are the characters of the decoded text");
    return 0;
}
