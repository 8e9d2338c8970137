#pragma once
// Shared by the fuzz targets: a scratch folder per process, fuzzed texts kept inside it, and
// checks that turn a wrong result into a crash libFuzzer records.
#include "scanner/UnitTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

/// Aborts with a message when `condition` is false, so the input is saved as a crash.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s) at %s:%d\n", what, #condition,       \
                         __FILE__, __LINE__);                                                      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

/// A folder of this process's own (in /dev/shm, else under the temp folder), made on first use and removed when
/// the process ends normally. Emptied before each input, so no input sees another's files.
class TScratchDir {
public:
    static TScratchDir& Get()
    {
        static TScratchDir dir;
        return dir;
    }
    const std::filesystem::path& Path() const { return path_; }
    /// Removes everything inside the folder.
    void Clean() const
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    /// Writes `bytes` as the file `name` inside the folder (slashes make subfolders) and
    /// returns its path; false when the name cannot be a file there.
    bool Write(const std::string& name, std::string_view bytes, std::string* written = nullptr) const
    {
        std::error_code ec;
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::ofstream out(p, std::ios::binary);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (written)
            *written = p.string();
        return static_cast<bool>(out);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

private:
    TScratchDir()
    {
        // In memory when the system has a memory file system: every input writes files, and a
        // saved list is flushed to the disk.
        std::string pattern = "/dev/shm/qm-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            pattern = (std::filesystem::temp_directory_path() / "qm-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) {
                std::perror("mkdtemp");
                std::abort();
            }
        }
        path_ = pattern;
    }
    ~TScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
};

/// Makes a folder the current directory while it lives (libFuzzer's own paths may be relative,
/// so every input ends where it started).
class TInDirectory {
public:
    explicit TInDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~TInDirectory()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    TInDirectory(const TInDirectory&) = delete;
    TInDirectory& operator=(const TInDirectory&) = delete;

private:
    std::filesystem::path old_;
};

/// Keeps a fuzzed text from naming files outside the scratch folder, whatever part of it becomes
/// a file or folder name: a folder separator (slash or backslash) that does not follow a name
/// character (letter, digit, underscore, dot) becomes an underscore, so no name is absolute;
/// a dot after a dot becomes an underscore, so no name climbs with "..".
inline void KeepInsideScratch(std::string& text)
{
    auto nameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if ((c == '/' || c == '\\') && (i == 0 || !nameChar(text[i - 1])))
            c = '_';
        else if (c == '.' && i > 0 && text[i - 1] == '.')
            c = '_';
    }
}

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
inline bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

/// True when `text` is UTF-8 holding only characters XML 1.0 allows (tab, line ends, U+0020 to
/// U+D7FF, U+E000 to U+FFFD, U+10000 and up).
inline bool IsXmlText(std::string_view text)
{
    if (!IsUtf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF))
            return false;
    }
    return true;
}

/// One part of a fuzz input laid out as a text, then parts each headed by a line "==== NAME".
/// The first part has no name; `bytes` point into the input.
struct TFuzzPart {
    std::string name;
    std::string_view bytes;
};

/// The parts of `input`, at most `maxParts` of them.
inline std::vector<TFuzzPart> SplitFuzzParts(std::string_view input, std::size_t maxParts = static_cast<std::size_t>(-1))
{
    constexpr std::string_view kMarker = "\n==== ";
    std::vector<TFuzzPart> parts;
    std::size_t at = input.find(kMarker);
    parts.push_back({"", input.substr(0, at)});
    while (at != std::string_view::npos && parts.size() < maxParts) {
        const std::size_t nameStart = at + kMarker.size();
        std::size_t nameEnd = input.find_first_of("\r\n", nameStart);
        if (nameEnd == std::string_view::npos)
            nameEnd = input.size();
        const std::size_t bodyStart = std::min(input.size(), nameEnd + (input.compare(nameEnd, 2, "\r\n") == 0 ? 2 : 1));
        at = input.find(kMarker, nameEnd);
        parts.push_back({std::string(input.substr(nameStart, nameEnd - nameStart)),
                         input.substr(bodyStart, at == std::string_view::npos ? std::string_view::npos : at - bodyStart)});
    }
    return parts;
}

/// Every node as "level text", one a line, in tree order: what an overview file keeps.
inline std::string TreeLevelsText(const TUnitTree& tree)
{
    std::string out;
    tree.Walk([&](const TTreeNode* node, std::size_t level) { out += std::to_string(level) + ' ' + node->Text() + '\n'; });
    return out;
}
