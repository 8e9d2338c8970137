/*
 * Finds the version record inside an executable by walking its ELF structure, and turns it into
 * the text for the About window. FindVersionRecord goes from the identification bytes to the file
 * header, the section headers, the section name table and at last the named section; a failure at
 * any step yields no record. TVersionInfo copies a record into its fields only when the whole walk
 * has succeeded. Numbers are decoded byte by byte, so the file's byte order need not match the
 * machine's.
 */
#include "about/VersionInfo.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

/// A file read piecewise; every read is checked against the file's size, so a damaged header
/// can never make us read outside the file or allocate without bound.
class TElfFile {
public:
    explicit TElfFile(const std::string& path) : Stream(path, std::ios::binary) {
        if (!Stream) return;
        Stream.seekg(0, std::ios::end);
        const auto end = Stream.tellg();
        if (end < 0) return;
        Size = static_cast<std::uint64_t>(end);
        // Set last, so a file that cannot be opened or whose size cannot be told stays closed.
        Open = true;
    }

    bool IsOpen() const { return Open; }

    /// `count` bytes at `offset`, or nothing when they do not all lie inside the file.
    std::optional<std::vector<unsigned char>> Read(std::uint64_t offset, std::uint64_t count) {
        // The offset is tested first so that the subtraction cannot wrap, and the two values are
        // never added, since a huge count could overflow the sum.
        if (offset > Size || count > Size - offset) return std::nullopt;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
        // A failed earlier read leaves error bits set, and with them the next seek would fail too.
        Stream.clear();
        Stream.seekg(static_cast<std::streamoff>(offset));
        if (count > 0 && !Stream.read(reinterpret_cast<char*>(bytes.data()),
                                      static_cast<std::streamsize>(count)))
            return std::nullopt;
        return bytes;
    }

private:
    std::ifstream Stream;
    std::uint64_t Size = 0;
    bool Open = false;
};

/// Unsigned numbers of 1 to 8 bytes in the file's byte order.
struct TByteOrder {
    bool BigEndian = false;

    // Starts with the most significant byte and shifts it up. The bytes 34 12 (hex) give 0x1234 in
    // little-endian order and 0x3412 in big-endian order.
    std::uint64_t Get(const unsigned char* p, int width) const {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            const int index = BigEndian ? i : width - 1 - i;
            value = (value << 8) | p[index];
        }
        return value;
    }
};

// The parts of a section header used here, wide enough for both the 32-bit and the 64-bit layout.
struct TSection {
    std::uint32_t NameOffset = 0;
    std::uint32_t Type = 0;
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint32_t Link = 0;
};

// A section of this type occupies no bytes in the file, so its offset and size must not be used
// for reading.
constexpr std::uint32_t ShtNobits = 8;
constexpr std::uint32_t ShnXindex = 0xFFFF;
// Limits the memory reserved for the section list when a header claims an absurd count.
constexpr std::uint64_t MaxSections = 1 << 20;

std::optional<TVersionRecord> FindVersionRecord(const std::string& path) {
    TElfFile file(path);
    if (!file.IsOpen()) return std::nullopt;

    const auto ident = file.Read(0, 16);
    // The literal is split because E is a hex digit and would otherwise be taken into the escape.
    if (!ident || std::memcmp(ident->data(), "\x7F" "ELF", 4) != 0) return std::nullopt;
    // Class 1 is 32-bit and 2 is 64-bit; data 1 is little-endian and 2 is big-endian. These single
    // bytes can be read before the byte order is known.
    const unsigned char elfClass = (*ident)[4];
    const unsigned char elfData = (*ident)[5];
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2)) return std::nullopt;
    const bool is64 = elfClass == 2;
    const TByteOrder order{elfData == 2};

    // The header fields that lead to the section headers.
    const auto header = file.Read(0, is64 ? 64 : 52);
    if (!header) return std::nullopt;
    const unsigned char* h = header->data();
    const std::uint64_t shoff = is64 ? order.Get(h + 0x28, 8) : order.Get(h + 0x20, 4);
    const std::uint64_t shentsize = order.Get(h + (is64 ? 0x3A : 0x2E), 2);
    std::uint64_t shnum = order.Get(h + (is64 ? 0x3C : 0x30), 2);
    std::uint64_t shstrndx = order.Get(h + (is64 ? 0x3E : 0x32), 2);
    const std::uint64_t minEntry = is64 ? 64 : 40;
    // Offset 0 means the file has no section headers. Entries may be larger than the fields read
    // here, but not smaller.
    if (shoff == 0 || shentsize < minEntry) return std::nullopt;

    auto readSection = [&](std::uint64_t index) -> std::optional<TSection> {
        // Steps by the size the file states but reads only the known part, so longer entries still
        // work.
        const auto bytes = file.Read(shoff + index * shentsize, minEntry);
        if (!bytes) return std::nullopt;
        const unsigned char* s = bytes->data();
        TSection section;
        section.NameOffset = static_cast<std::uint32_t>(order.Get(s, 4));
        section.Type = static_cast<std::uint32_t>(order.Get(s + 4, 4));
        section.Offset = is64 ? order.Get(s + 0x18, 8) : order.Get(s + 0x10, 4);
        section.Size = is64 ? order.Get(s + 0x20, 8) : order.Get(s + 0x14, 4);
        section.Link = static_cast<std::uint32_t>(order.Get(s + (is64 ? 0x28 : 0x18), 4));
        return section;
    };

    // Files with very many sections keep the count and the name table's index in section 0.
    if (shnum == 0 || shstrndx == ShnXindex) {
        const auto first = readSection(0);
        if (!first) return std::nullopt;
        if (shnum == 0) shnum = first->Size;
        if (shstrndx == ShnXindex) shstrndx = first->Link;
    }
    // Tested after section 0 has had its say; this also keeps the name table's index inside the
    // list built below.
    if (shnum == 0 || shnum > MaxSections || shstrndx >= shnum) return std::nullopt;

    std::vector<TSection> sections;
    sections.reserve(static_cast<std::size_t>(shnum));
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const auto section = readSection(i);
        if (!section) return std::nullopt;
        sections.push_back(*section);
    }

    const TSection& names = sections[static_cast<std::size_t>(shstrndx)];
    if (names.Type == ShtNobits) return std::nullopt;
    const auto nameTable = file.Read(names.Offset, names.Size);
    if (!nameTable) return std::nullopt;
    // Comparing the NUL as well, 19 bytes in all, accepts the exact name only and not a longer one
    // that begins with it.
    const std::size_t wantedLength = sizeof(VersionSectionName);  // the name and its NUL

    for (const TSection& section : sections) {
        if (section.NameOffset >= nameTable->size()) continue;
        // In a 100 byte table, a name at offset 90 leaves 10 bytes, too few for a match. The test
        // above keeps this subtraction from wrapping.
        if (nameTable->size() - section.NameOffset < wantedLength) continue;
        if (std::memcmp(nameTable->data() + section.NameOffset, VersionSectionName, wantedLength) != 0)
            continue;
        // The first section with the name decides: if it is unusable, no later one is tried.
        if (section.Type == ShtNobits || section.Size < sizeof(TVersionRecord)) return std::nullopt;
        const auto bytes = file.Read(section.Offset, sizeof(TVersionRecord));
        if (!bytes) return std::nullopt;
        const unsigned char* r = bytes->data();
        if (std::memcmp(r, VersionRecordMagic, sizeof(VersionRecordMagic)) != 0) return std::nullopt;
        TVersionRecord record{};
        std::memcpy(record.Magic, r, sizeof(record.Magic));
        // The fields are decoded one at a time because a plain copy would keep the file's byte
        // order.
        record.Major = static_cast<std::uint16_t>(order.Get(r + 8, 2));
        record.Minor = static_cast<std::uint16_t>(order.Get(r + 10, 2));
        record.Release = static_cast<std::uint16_t>(order.Get(r + 12, 2));
        record.Build = static_cast<std::uint16_t>(order.Get(r + 14, 2));
        record.FileFlags = static_cast<std::uint32_t>(order.Get(r + 16, 4));
        return record;
    }
    return std::nullopt;
}

}  // namespace

TVersionInfo::TVersionInfo() : ExecutablePath("/proc/self/exe") {}

TVersionInfo::TVersionInfo(std::string executablePath) : ExecutablePath(std::move(executablePath)) {}

void TVersionInfo::ReadVersion() {
    const auto record = FindVersionRecord(ExecutablePath);
    // Leaving here keeps the values of an earlier successful read.
    if (!record) return;
    MajorVersion = record->Major;
    MinorVersion = record->Minor;
    ReleaseNumber = record->Release;
    BuildNumber = record->Build;
    FileFlags = record->FileFlags;
    HasRecord = true;
}

std::string TVersionInfo::GetVersionText() {
    if (MajorVersion == 0) ReadVersion();
    std::string text = std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) + "." +
                       std::to_string(ReleaseNumber) + "." + std::to_string(BuildNumber);
    if (!HasRecord || (FileFlags & VersionFlagDebug) != 0) text += " (DEBUG) ";
    return text;
}
