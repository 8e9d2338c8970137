/*
 * Turns a settings list file into memo text and back into bytes, so that lines left unedited keep
 * their original encoding. OpenListText reads the file with uniform line ends, and a TListText
 * built from that text decodes each line while remembering its bytes. BytesOf then looks shown
 * lines up in that record, and SaveListText writes the result and reloads the scanner's list.
 */
#include "lists/ListEditor.h"

#include "core/TextCodec.h"
#include "core/TextLines.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"

#include <algorithm>

const char* EditorTitle(TEditedList list)
{
    return list == TEditedList::SystemUnits ? kEditSystemUnitsTitle : kEditPathsTitle;
}

TEditedList ListOfTitle(std::string_view title)
{
    // Any title other than the system-unit one selects the search paths.
    return title == kEditSystemUnitsTitle ? TEditedList::SystemUnits : TEditedList::SearchPaths;
}

std::string ListFilePath(const std::string& startDirectory, TEditedList list)
{
    return SettingsFilePath(startDirectory, list == TEditedList::SystemUnits ? kSystemUnitsFile : kSearchPathsFile);
}

std::string MemoTextOf(std::string_view bytes)
{
    if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            text += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise count as a second line end.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += c;
        }
    }
    return text;
}

namespace {

/// Calls `line` with each line of a memo text, CR LF between lines.
template <class Fn>
void ForEachMemoLine(std::string_view text, Fn line)
{
    // Runs at least once: an empty text is one empty line, and "a\r\n" gives "a" and then an empty
    // line, so a final line end survives.
    for (;;) {
        std::size_t end = text.find("\r\n");
        line(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 2);
    }
}

} // namespace

TListText::TListText(std::string_view memoBytes)
{
    text_.reserve(memoBytes.size());
    bool first = true;
    ForEachMemoLine(memoBytes, [&](std::string_view bytes) {
        if (!first)
            text_ += "\r\n";
        first = false;
        std::string shown = ToUtf8(bytes);
        text_ += shown;
        // Different bytes can show the same text, so the originals are kept as a list in line
        // order.
        originals_[std::move(shown)].emplace_back(bytes);
    });
}

std::string TListText::BytesOf(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    std::unordered_map<std::string_view, std::size_t> used;
    bool first = true;
    ForEachMemoLine(text, [&](std::string_view line) {
        if (!first)
            out += "\r\n";
        first = false;
        auto it = originals_.find(std::string(line));
        if (it == originals_.end()) {
            out += line;
            return;
        }
        std::size_t& n = used[line];
        // The nth copy of a line takes the nth original, and surplus copies take the last: with
        // two originals, a third copy reuses the second.
        out += it->second[std::min(n, it->second.size() - 1)];
        ++n;
    });
    return out;
}

std::string OpenListText(const TScanner& scanner, TEditedList list)
{
    return MemoTextOf(ReadFileBytes(ListFilePath(scanner.StartDirectory, list)));
}

void SaveListText(TScanner& scanner, TEditedList list, std::string_view memoText)
{
    // The file is looked up again: it may have been created or renamed since the editor opened.
    const std::string path = ListFilePath(scanner.StartDirectory, list);
    // Written before the reload, so if writing throws, the scanner keeps its old list.
    WriteFileBytes(path, memoText);
    if (list == TEditedList::SystemUnits) {
        TLines units;
        ReadSettingsFile(path, units);
        scanner.SetSystemUnits(std::move(units));
    } else {
        ReadSettingsFile(path, scanner.SearchPaths);
    }
}
