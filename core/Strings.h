#pragma once
#include <string>
#include <string_view>
#include <vector>

// Text operations on byte strings, with the meanings the whole program relies on.

/// The text with the letters a to z upper-cased; every other byte unchanged.
std::string UpperCase(std::string_view text);
/// UpperCase of `text` into `out`, whose storage is kept for the next one (a byte at a time:
/// words are short, and push_back stays inline where assign would not).
inline void UpperCaseInto(std::string& out, std::string_view text)
{
    out.clear();
    if (out.capacity() < text.size())
        out.reserve(text.size());
    for (const char c : text)
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}
/// The text with the letters A to Z lower-cased; every other byte unchanged.
std::string LowerCase(std::string_view text);
/// The text without the bytes of code 32 or less at both ends.
std::string Trim(std::string_view text);
/// Trim without a copy: the part of `text` that Trim keeps.
std::string_view TrimView(std::string_view text);
/// 1-based position of the first occurrence of `sub` in `text` (bytes compared exactly);
/// 0 when it does not occur or either text is empty.
std::size_t Pos(std::string_view sub, std::string_view text);
/// Part of `text` from the 1-based position `start`, at most `count` bytes long. A start
/// below 1 counts as 1; a start beyond the end or a negative count gives an empty text.
std::string Copy(std::string_view text, long start, long count);
/// True when `text` contains `sub` (an empty `sub` is never contained).
inline bool Contains(std::string_view text, std::string_view sub) { return Pos(sub, text) > 0; }
/// True when UpperCase(text) contains `upperNeedle` (itself upper-cased), without building the
/// upper-cased copy; an empty needle is never contained.
bool ContainsUpperCase(std::string_view text, std::string_view upperNeedle);
/// Position of the first place at or after `from` where UpperCase(text) holds `upperNeedle`;
/// std::string_view::npos when there is none (or the needle is empty).
std::size_t FindUpperCase(std::string_view text, std::string_view upperNeedle, std::size_t from = 0);
/// True when `text` ends with `tail`, the letters a to z and A to Z taken as the same.
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail);
/// Cuts a unit file's extension (.pas, .pp or .p, any letter case) off `name`; false when it
/// has none of them.
bool CutUnitExtension(std::string_view& name);
/// `text` split at `separator`, each part trimmed (as Trim does), empty parts dropped.
std::vector<std::string> SplitList(std::string_view text, char separator);
