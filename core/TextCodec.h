#pragma once
#include <string>
#include <string_view>

/// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
/// The text as UTF-8: `bytes` unchanged when they are valid UTF-8, else each byte decoded as
/// Windows-1252 (the code page Delphi sources are usually written in).
std::string ToUtf8(std::string_view bytes);
/// The characters of `bytes` as ToUtf8 decodes them, one Unicode scalar value each.
std::u32string ToCodePoints(std::string_view bytes);
/// Appends the Unicode scalar value `cp` (no surrogate, at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
/// True when an XML 1.0 document can hold `cp`: tab, line feed, carriage return, U+0020..U+D7FF,
/// U+E000..U+FFFD and U+10000..U+10FFFF.
bool IsXmlChar(char32_t cp);
