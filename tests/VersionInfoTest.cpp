/*
 * Checks what TVersionInfo reads from ELF files that are built in memory, byte by byte, and
 * written to a temporary directory. Record values become section contents, the image builder wraps
 * them in headers, and the fixture stores the result under a name that a later write can replace.
 * Several tests depend on that replacement: they keep one TVersionInfo alive while the file under
 * its path changes. The last test reads real executables instead.
 */
#include "about/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

/// Writes numbers of 1 to 8 bytes in one byte order.
struct TWriter {
    bool BigEndian = false;
    Bytes Out;

    // The shift picks which byte goes out first: Put(258, 2) appends 02 01 in little-endian order
    // and 01 02 in big-endian order. A width above 8 would shift a 64-bit value too far, which is
    // undefined.
    void Put(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = BigEndian ? 8 * (width - 1 - i) : 8 * i;
            Out.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    void PutBytes(const Bytes& bytes) { Out.insert(Out.end(), bytes.begin(), bytes.end()); }
    // A size below the current one would cut bytes off, so callers pass only offsets at or past
    // the end of what is written.
    void PadTo(std::size_t size) { Out.resize(size, 0); }
};

struct TRecordValues {
    std::uint16_t Major, Minor, Release, Build;
    std::uint32_t Flags;
};

/// The bytes of a version record as a program of the given byte order stores it.
Bytes RecordBytes(const TRecordValues& v, bool bigEndian) {
    TWriter w{bigEndian, {}};
    // The magic is copied as raw bytes and reads the same in both byte orders; only the numbers
    // after it are swapped.
    w.PutBytes(Bytes(VersionRecordMagic, VersionRecordMagic + sizeof(VersionRecordMagic)));
    w.Put(v.Major, 2);
    w.Put(v.Minor, 2);
    w.Put(v.Release, 2);
    w.Put(v.Build, 2);
    w.Put(v.Flags, 4);
    return w.Out;
}

/// A small ELF file: a null section, ".text", a section with `Contents` named `SectionName`
/// (left out when `WithSection` is false) and the section name table.
struct TElfImage {
    bool Is64 = true;
    bool BigEndian = false;
    bool WithSection = true;
    std::string SectionName = VersionSectionName;
    Bytes Contents;
    // Zero means no override. Only the offset in the section header changes; the contents stay
    // where they were.
    std::uint64_t SectionOffsetOverride = 0;  ///< stored offset instead of the real one

    // Works in two passes: the first assigns offsets and collects names, the second writes the
    // bytes. Both must keep the same order (header, text, contents, names, section headers), or
    // the stored offsets point at the wrong data.
    Bytes Build() const {
        struct TSectionHeader {
            std::uint32_t Name, Type;
            std::uint64_t Offset, Size;
        };
        // The header fields written below must add up to exactly this size, because the text
        // section is placed right after it.
        const std::size_t headerSize = Is64 ? 64 : 52;
        const Bytes text(16, 0x90);

        // The leading zero byte makes offset 0 an empty name, which the null section uses.
        std::string names(1, '\0');
        // Returns where the name starts in the table: ".text" gets 1 and, being five letters and a
        // zero byte, puts the next name at 7.
        const auto addName = [&](const std::string& name) {
            const auto at = static_cast<std::uint32_t>(names.size());
            names += name;
            names += '\0';
            return at;
        };
        std::vector<TSectionHeader> sections{{0, 0, 0, 0}};
        std::size_t at = headerSize;
        sections.push_back({addName(".text"), 1, at, text.size()});
        at += text.size();
        if (WithSection) {
            sections.push_back({addName(SectionName), 1,
                                SectionOffsetOverride ? SectionOffsetOverride : at,
                                Contents.size()});
            at += Contents.size();
        }
        // The table lists its own name too, so that name is added before the table's size is
        // taken.
        const auto namesName = addName(".shstrtab");
        sections.push_back({namesName, 3, at, names.size()});
        at += names.size();
        // Rounds up to a multiple of 8. Without the extra section, a 64-bit image has 64 + 16 + 17
        // = 97 bytes so far, so the section headers start at 104.
        const std::size_t shoff = (at + 7) / 8 * 8;

        TWriter w{BigEndian, {}};
        // After the ELF signature come the class (2 for 64-bit) and the byte order (2 for
        // big-endian). Both come from the same fields that steer the writer, so the marks agree
        // with the data.
        w.PutBytes({0x7F, 'E', 'L', 'F', static_cast<unsigned char>(Is64 ? 2 : 1),
                    static_cast<unsigned char>(BigEndian ? 2 : 1), 1});
        w.PadTo(16);
        w.Put(2, 2);   // executable
        w.Put(62, 2);  // machine
        w.Put(1, 4);
        // Addresses, offsets and sizes are 8 bytes wide in a 64-bit file and 4 in a 32-bit one.
        const int word = Is64 ? 8 : 4;
        w.Put(0, word);      // entry
        w.Put(0, word);      // program headers: none
        w.Put(shoff, word);  // section headers
        w.Put(0, 4);
        w.Put(headerSize, 2);
        w.Put(0, 2);
        w.Put(0, 2);
        w.Put(Is64 ? 64 : 40, 2);
        w.Put(sections.size(), 2);
        w.Put(sections.size() - 1, 2);  // the name table is the last section
        w.PutBytes(text);
        if (WithSection) w.PutBytes(Contents);
        w.PutBytes(Bytes(names.begin(), names.end()));
        w.PadTo(shoff);
        // Each entry takes 16 bytes plus six words, which gives the 64 or 40 bytes announced in
        // the file header.
        for (const TSectionHeader& s : sections) {
            w.Put(s.Name, 4);
            w.Put(s.Type, 4);
            w.Put(0, word);  // flags
            w.Put(0, word);  // address
            w.Put(s.Offset, word);
            w.Put(s.Size, word);
            w.Put(0, 4);  // link
            w.Put(0, 4);  // info
            w.Put(1, word);
            w.Put(0, word);
        }
        return w.Out;
    }
};

// The byte order goes to both the image and the record; if they differed, the record's numbers
// would be stored swapped relative to the file's mark.
TElfImage ImageWithRecord(const TRecordValues& v, bool is64 = true, bool bigEndian = false) {
    TElfImage image;
    image.Is64 = is64;
    image.BigEndian = bigEndian;
    image.Contents = RecordBytes(v, bigEndian);
    return image;
}

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        Dir = fs::temp_directory_path() /
              ("quillmont-version-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path path = Dir / name;
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the path is returned. Truncation lets a shorter image replace a longer one.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path Dir;
};

// Shows the fields as they stand at the moment of the call, so callers trigger a read first.
std::string Fields(const TVersionInfo& info) {
    return std::to_string(info.MajorVersion) + " " + std::to_string(info.MinorVersion) + " " +
           std::to_string(info.ReleaseNumber) + " " + std::to_string(info.BuildNumber) + " flags " +
           std::to_string(info.FileFlags);
}

TEST_F(VersionInfoTest, TextForEachRecord) {
    struct Case {
        const char* name;
        TRecordValues values;
        bool is64, bigEndian;
        const char* expected;
    };
    // The debug suffix hangs on the lowest flag bit alone: 0x21 has it set, while 2 and 0x20 do
    // not.
    const Case cases[] = {
        {"our own record: 0.0.1.4, debug flag", {0, 0, 1, 4, 1}, true, false, "0.0.1.4 (DEBUG) "},
        {"no flags at all: not a debug build", {2, 5, 0, 17, 0}, true, false, "2.5.0.17"},
        {"debug flag alone", {2, 5, 0, 17, 1}, true, false, "2.5.0.17 (DEBUG) "},
        {"another flag without the debug flag", {2, 5, 0, 17, 2}, true, false, "2.5.0.17"},
        {"debug flag beside another flag", {2, 5, 0, 17, 3}, true, false, "2.5.0.17 (DEBUG) "},
        {"debug flag beside a high flag", {2, 5, 0, 17, 0x21}, true, false, "2.5.0.17 (DEBUG) "},
        {"largest parts stay unsigned", {65535, 65535, 65535, 65535, 0}, true, false,
         "65535.65535.65535.65535"},
        {"32-bit file", {3, 1, 4, 1, 1}, false, false, "3.1.4.1 (DEBUG) "},
        {"big-endian 32-bit file: parts over 255", {1, 2, 3, 258, 0x20}, false, true, "1.2.3.258"},
        {"big-endian 64-bit file", {513, 0, 7, 9, 0x21}, true, true, "513.0.7.9 (DEBUG) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("program", ImageWithRecord(c.values, c.is64, c.bigEndian).Build());
        TVersionInfo info(path);
        EXPECT_EQ(info.GetVersionText(), c.expected);
        const TRecordValues& v = c.values;
        EXPECT_EQ(Fields(info), std::to_string(v.Major) + " " + std::to_string(v.Minor) + " " +
                                    std::to_string(v.Release) + " " + std::to_string(v.Build) +
                                    " flags " + std::to_string(v.Flags));
        EXPECT_TRUE(info.RecordFound());
    }
}

// Without a record the text still says DEBUG although the flags are 0, unlike a record that was
// found with flags 0.
TEST_F(VersionInfoTest, FileWithoutRecordGivesZeroDebugTextAndNoError) {
    TElfImage withoutSection;
    withoutSection.WithSection = false;
    TElfImage otherSection = ImageWithRecord({1, 2, 3, 4, 0});
    otherSection.SectionName = ".quillmont.versio";  // a name that only begins like ours
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"an ELF file without the section", Write("plain", withoutSection.Build())},
        {"a section whose name is a prefix of ours", Write("prefix", otherSection.Build())},
        {"a file that is not ELF", Write("text", Bytes{'h', 'e', 'l', 'l', 'o'})},
        {"an empty file", Write("empty", Bytes{})},
        {"a file that does not exist", (Dir / "missing").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVersionInfo info(c.path);
        EXPECT_NO_THROW(info.ReadVersion());
        EXPECT_EQ(info.GetVersionText(), "0.0.0.0 (DEBUG) ");
        // The major version is still 0, so this second call reads the file again and must give the
        // same answer.
        EXPECT_EQ(info.GetVersionText(), "0.0.0.0 (DEBUG) ");
        EXPECT_EQ(Fields(info), "0 0 0 0 flags 0");
        EXPECT_FALSE(info.RecordFound());
    }
}

TEST_F(VersionInfoTest, RecordThatCannotBeReadLeavesFieldsAsTheyWere) {
    TElfImage badMagic = ImageWithRecord({9, 9, 9, 9, 0});
    badMagic.Contents[0] = 'X';
    TElfImage shortSection = ImageWithRecord({9, 9, 9, 9, 0});
    // One byte short of a record, the closest size that must be refused.
    shortSection.Contents.resize(sizeof(TVersionRecord) - 1);
    TElfImage offsetOutside = ImageWithRecord({9, 9, 9, 9, 0});
    offsetOutside.SectionOffsetOverride = 1'000'000;
    Bytes cutShort = ImageWithRecord({9, 9, 9, 9, 0}).Build();
    // A 64-bit section header has 64 bytes, so losing 30 damages just the last one, the name
    // table's; the record and its own header remain whole.
    cutShort.resize(cutShort.size() - 30);  // the section headers run past the end
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"wrong magic", badMagic.Build()},
        {"section shorter than a record", shortSection.Build()},
        {"section placed outside the file", offsetOutside.Build()},
        {"file cut inside the section headers", cutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good record is read first, so kept fields (0 0 1 4) can be told from cleared ones and
        // from the 9s in the damaged files.
        const std::string path = Write("program", ImageWithRecord({0, 0, 1, 4, 1}).Build());
        TVersionInfo info(path);
        info.ReadVersion();
        ASSERT_EQ(Fields(info), "0 0 1 4 flags 1");
        Write("program", c.file);
        info.ReadVersion();
        EXPECT_EQ(Fields(info), "0 0 1 4 flags 1");
        // With major version 0 this call reads the damaged file once more, and the old values must
        // survive that too.
        EXPECT_EQ(info.GetVersionText(), "0.0.1.4 (DEBUG) ");
    }
}

TEST_F(VersionInfoTest, MajorVersionZeroIsReadAgainAtEveryCall) {
    const std::string path = Write("program", ImageWithRecord({0, 0, 1, 4, 1}).Build());
    TVersionInfo info(path);
    EXPECT_EQ(info.GetVersionText(), "0.0.1.4 (DEBUG) ");
    // The flags change along with the build number, so the lost suffix shows that the whole record
    // was taken anew.
    Write("program", ImageWithRecord({0, 0, 1, 5, 0}).Build());
    EXPECT_EQ(info.GetVersionText(), "0.0.1.5");
}

TEST_F(VersionInfoTest, MajorVersionAboveZeroIsReadOnce) {
    const std::string path = Write("program", ImageWithRecord({2, 5, 0, 17, 0}).Build());
    TVersionInfo info(path);
    EXPECT_EQ(info.GetVersionText(), "2.5.0.17");
    Write("program", ImageWithRecord({3, 0, 0, 1, 1}).Build());
    EXPECT_EQ(info.GetVersionText(), "2.5.0.17");
    // Even with the file gone the text stays, since a major version above 0 stops further reads.
    fs::remove(path);
    EXPECT_EQ(info.GetVersionText(), "2.5.0.17");
}

TEST_F(VersionInfoTest, RealExecutables) {
    // The command-line program is linked with our version record.
    TVersionInfo scan(QUILLMONT_SCAN_EXE);
    // These values repeat the record linked into that program, so a new version number there has
    // to be entered here as well.
    EXPECT_EQ(scan.GetVersionText(), "0.0.1.4 (DEBUG) ");
    EXPECT_EQ(Fields(scan), "0 0 1 4 flags 1");

    // This test program is not: reading its own file finds no record.
    TVersionInfo self;
    EXPECT_EQ(self.GetVersionText(), "0.0.0.0 (DEBUG) ");
    EXPECT_FALSE(self.RecordFound());
}

}  // namespace
