#pragma once
#include <string>
#include <string_view>

/// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
/// The text as UTF-8: `bytes` unchanged when they are valid UTF-8, else each byte decoded as
/// Windows-1252 (the code page Delphi sources are usually written in).
std::string ToUtf8(std::string_view bytes);
