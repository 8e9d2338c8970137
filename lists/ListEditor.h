#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TScanner;

/// The two settings lists the list editor can edit.
enum class TEditedList { SystemUnits, SearchPaths };

/// Title of the editor while it edits the system-unit list.
inline constexpr const char* kEditSystemUnitsTitle = "Edit System Unit list";
/// Title of the editor while it edits the search-path list.
inline constexpr const char* kEditPathsTitle = "Edit path list";

/// The editor's title for `list`.
const char* EditorTitle(TEditedList list);
/// The list a title stands for: exactly "Edit System Unit list" (letter case included) is the
/// system-unit list, any other title the search-path list.
TEditedList ListOfTitle(std::string_view title);

/// The settings file of `list` in `startDirectory`: the file start-up read, whatever the
/// letter case of its name on disk, or the lower-case name start-up reads when none exists.
std::string ListFilePath(const std::string& startDirectory, TEditedList list);

/// The memo text of a settings file's bytes: the text ends at the first NUL byte and every
/// line end (CR LF, CR alone, LF alone) becomes CR LF; a line end at the very end is kept.
std::string MemoTextOf(std::string_view bytes);

/// A settings file's memo text as the memo shows it, with each line's own bytes, so that a line
/// saved unedited is written back as it was read.
class TListText {
public:
    TListText() = default;
    /// `memoBytes`: the memo text of a settings file's bytes (MemoTextOf).
    explicit TListText(std::string_view memoBytes);
    /// The text in UTF-8, CR LF between lines; each line decoded on its own, as the tree decodes
    /// each node: UTF-8 when valid, else Windows-1252.
    const std::string& Text() const { return text_; }
    /// The bytes to save for the memo text `text` (UTF-8, CR LF between lines). A line that reads
    /// as a line of the file was shown is written as that line's bytes (the n-th such line as the
    /// n-th line of the file with that text, later ones as the last); any other line as UTF-8.
    std::string BytesOf(std::string_view text) const;

private:
    std::string text_;
    /// Decoded text of a line -> the bytes of the file's lines that read so, in file order.
    std::unordered_map<std::string, std::vector<std::string>> originals_;
};

/// Opening: the memo text of the list's file in StartDirectory. A file that cannot be opened
/// raises "Cannot open file NAME" with the full name.
std::string OpenListText(const TScanner& scanner, TEditedList list);

/// Saving: writes `memoText` (lines separated by CR LF, none after the last) as the list's
/// file in StartDirectory, then reloads the list from that file. Raises "Cannot create file
/// NAME" or "Stream write error" (the list not reloaded, an existing file kept as it was) and
/// "Cannot open file NAME" when the file cannot be read back (the list keeps its entries).
void SaveListText(TScanner& scanner, TEditedList list, std::string_view memoText);
