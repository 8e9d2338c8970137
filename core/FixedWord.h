#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

/// A fixed text that a text is compared with ("BEGIN"_w): by length first, then byte for byte,
/// all inline (a reader compares each token it reads with dozens of them).
struct TFixedWord {
    const char* Data;
    std::size_t Size;

    friend bool operator==(std::string_view text, TFixedWord word)
    {
        return text.size() == word.Size && std::memcmp(text.data(), word.Data, word.Size) == 0;
    }
};

constexpr TFixedWord operator""_w(const char* text, std::size_t size) { return {text, size}; }
