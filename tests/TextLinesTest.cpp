#include "core/Errors.h"
#include "core/TextCodec.h"
#include "core/HugePages.h"
#include "core/QueuedRead.h"
#include "core/TextLines.h"
#include "scanner/LineBuffer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace std::string_literals;

TEST(TextLinesTest, SplitsAtEveryKindOfLineEnd)
{
    struct Case { const char* name; std::string text; TLines expected; } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF alone", "a\nb\n", {"a", "b"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR is two line ends", "a\r\rb", {"a", "", "b"}},
        {"last line without line end", "a\r\nb", {"a", "b"}},
        {"trailing line end adds none", "a\r\n", {"a"}},
        {"two trailing line ends add one", "a\r\n\r\n", {"a", ""}},
        {"empty text", "", {}},
        {"a line end alone", "\r\n", {""}},
        {"NUL ends the text", "a\r\nb\0c\r\nd"s, {"a", "b"}},
        {"bytes kept as they are", "\t x\xe9 \r\n", {"\t x\xe9 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitLines(c.text), c.expected);
    }
}

TEST(TextLinesTest, SplitsLongTextsAsAByteByByteReadingWould)
{
    // Line ends at every offset of a block of bytes, CR LF pairs across block edges, lines far
    // longer than a block, strings recycled from the split before: compared with the rules
    // read one byte at a time.
    auto reference = [](std::string_view text) {
        text = text.substr(0, text.find('\0'));
        TLines lines;
        std::string line;
        bool open = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                lines.push_back(line);
                line.clear();
                open = false;
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                line += text[i];
                open = true;
            }
        }
        if (open)
            lines.push_back(line);
        return lines;
    };
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\xff', ' '};
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 200, 'x');
        const unsigned ends = random() % 4; // from many line ends to almost none
        for (char& c : text)
            c = random() % (1 + ends * 8) == 0 ? alphabet[2 + random() % 2] : alphabet[random() % 6];
        if (round % 50 == 0 && !text.empty())
            text[random() % text.size()] = '\0';
        SCOPED_TRACE(testing::PrintToString(text));
        TLines lines = SplitLines(text);
        ASSERT_EQ(lines, reference(text));
        EXPECT_EQ(CountLines(text), lines.size());
        // The next split refills these lines' strings, longer or shorter.
        RecycleLines(std::move(lines));
        EXPECT_TRUE(lines.empty());
    }
    // More line ends than one byte of a counter holds, at every place of a block.
    const std::string ends = std::string(5000, '\n') + std::string(5000, '\r') + "\r\nx";
    EXPECT_EQ(CountLines(ends), SplitLines(ends).size());
}

TEST(TextLinesTest, JoinPutsCrLfAfterEveryLine)
{
    EXPECT_EQ(JoinLinesCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLinesCrLf({}), "");
}

TEST(TextLinesTest, OneBufferReadsFilesOfEverySizeInTurn)
{
    TTempDir dir;
    std::string bytes = "left from before";
    for (std::size_t size : {5000u, 10u, 7000u, 0u, 3u, 7000u}) {
        std::string content(size, 'x');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + (i * 7 + size) % 26);
        dir.Write("f.pas", content);
        ReadFileBytes(dir / "f.pas", bytes);
        EXPECT_EQ(bytes, content) << size;
    }
    EXPECT_THROW(ReadFileBytes(dir / "missing.pas", bytes), TQmError);
    EXPECT_TRUE(bytes.empty());
}

TEST(TextLinesTest, StorageReadIntoTakesEachFileWithoutItsSizeAsked)
{
    // One storage for files larger and smaller than any before, of the storage's size exactly
    // and empty: each file's bytes come first, whatever the storage held past them.
    TTempDir dir;
    std::string storage = "left from before";
    constexpr std::size_t asLarge = std::string::npos; // as large as the storage has grown
    std::size_t grown = 0;
    for (std::size_t size : {std::size_t{5000}, std::size_t{10}, std::size_t{70000}, asLarge, std::size_t{0},
                             std::size_t{3}, std::size_t{7000}}) {
        if (size == asLarge)
            size = grown;
        std::string content(size, 'x');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + (i * 7 + size) % 26);
        dir.Write("f.pas", content);
        const std::size_t length = ReadFileInto(dir / "f.pas", storage);
        ASSERT_EQ(length, size);
        EXPECT_EQ(storage.substr(0, length), content) << size;
        EXPECT_GE(storage.size(), length);
        grown = storage.size();
    }
    for (const std::string& name : {dir / "missing.pas", dir.Path().string()}) {
        try {
            ReadFileInto(name, storage);
            ADD_FAILURE() << name;
        } catch (const TQmError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
        }
    }
}

TEST(TextLinesTest, AQueuedReadTakesOnlyWholeFilesAndLeavesTheRestToTheUsualWay)
{
    TTempDir dir;
    dir.Write("small.pas", "unit Small;");
    dir.Write("full.pas", std::string(64, 'f'));
    char buffer[64];
    if (!ReadWholeFileQueued(dir / "small.pas", buffer, sizeof buffer))
        GTEST_SKIP() << "this system queues no reads";
    // Each case twice: a read that failed or stopped short leaves the queue as it found it.
    for (int round = 0; round < 2; ++round) {
        const std::optional<std::size_t> small = ReadWholeFileQueued(dir / "small.pas", buffer, sizeof buffer);
        ASSERT_TRUE(small);
        EXPECT_EQ(std::string(buffer, *small), "unit Small;");
        // Filling the room may leave bytes unread; what fails is said by the usual way.
        EXPECT_FALSE(ReadWholeFileQueued(dir / "full.pas", buffer, sizeof buffer));
        EXPECT_FALSE(ReadWholeFileQueued(dir / "missing.pas", buffer, sizeof buffer));
        EXPECT_FALSE(ReadWholeFileQueued(dir.Path().string(), buffer, sizeof buffer));
    }
    // No descriptor of the process is left behind by thousands of reads.
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    const auto before = descriptors();
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(ReadWholeFileQueued(dir / "small.pas", buffer, sizeof buffer));
    EXPECT_EQ(descriptors(), before);
}

TEST(TextLinesTest, ReadingAMissingFileOrAFolderRaisesAndKeepsTheList)
{
    TTempDir dir;
    TLines lines{"kept"};
    EXPECT_THROW(
        {
            try {
                ReadLinesFile(dir / "missing.pas", lines);
            } catch (const TQmError& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot open file " + (dir / "missing.pas"));
                throw;
            }
        },
        TQmError);
    EXPECT_THROW(ReadLinesFile(dir.Path().string(), lines), TQmError);
    EXPECT_EQ(lines, TLines{"kept"});
}

TEST(TextLinesTest, WriteReplacesTheFileAndKeepsItsPermissions)
{
    TTempDir dir;
    std::string name = dir.Write("out.lst", "old");
    ::chmod(name.c_str(), 0640);
    WriteFileBytes(name, "new\r\n");
    EXPECT_EQ(dir.Read("out.lst"), "new\r\n");
    struct stat st {};
    ::stat(name.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(TextLinesTest, PiecesWrittenInPlaceOrCopiedComeOutInTheirOrder)
{
    // Short pieces are copied, long ones written from where they stand, buffered writes and
    // overview lines come between them: many more pieces than one system call takes, and more short bytes than the
    // writer keeps between two calls.
    TTempDir dir;
    std::mt19937 random(7);
    std::vector<std::string> pieces;
    for (int i = 0; i < 9000; ++i) {
        const std::size_t size = random() % 8 == 0 ? 60 + random() % 400 : random() % 70;
        std::string piece(size, ' ');
        for (char& c : piece)
            c = static_cast<char>('a' + random() % 26);
        pieces.push_back(std::move(piece));
    }
    std::string expected;
    {
        TFileWriter writer(dir / "out.lst");
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i % 1000 == 999) {
                writer.Write(pieces[i]);
                expected += pieces[i];
            } else if (i % 3 == 0) {
                // An overview's line: indents short and long (one past the writer's own run of tabs).
                const std::size_t tabs = i == 3000 ? 70000 : random() % 4 == 0 ? random() % 300 : random() % 12;
                writer.WriteStableLine(tabs, pieces[i]);
                expected += std::string(tabs, '\t') + pieces[i] + "\r\n";
            } else {
                writer.WriteStable(pieces[i]);
                expected += pieces[i];
            }
        }
        writer.Commit();
    }
    ASSERT_GT(expected.size(), 3u * 64 * 1024);
    EXPECT_EQ(dir.Read("out.lst"), expected);
}

TEST(TextLinesTest, WriteRefusesReadOnlyFilesAndMissingFoldersWithoutWriting)
{
    TTempDir dir;
    std::string name = dir.Write("ro.lst", "old");
    ::chmod(name.c_str(), 0444);
    try {
        WriteFileBytes(name, "new");
        FAIL() << "no error";
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + name);
    }
    EXPECT_EQ(dir.Read("ro.lst"), "old");
    EXPECT_THROW(WriteFileBytes(dir / "no/such/folder.lst", "x"), TQmError);
}

TEST(TextLinesTest, AWriteTheDiskRefusesKeepsTheOldFile)
{
    TTempDir dir;
    std::string name = dir.Write("tree.lst", "old content\r\n");
    // A file size limit makes the disk refuse bytes as a full disk would.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        WriteFileBytes(name, std::string(100000, 'x'));
    } catch (const TQmError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(dir.Read("tree.lst"), "old content\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(TextCodecTest, ValidUtf8StaysElseWindows1252)
{
    EXPECT_EQ(ToUtf8("Caf\xc3\xa9"), "Caf\xc3\xa9");
    EXPECT_EQ(ToUtf8("Caf\xe9"), "Caf\xc3\xa9");
    EXPECT_EQ(ToUtf8("\x80\x9f"), "\xe2\x82\xac\xc5\xb8"); // euro sign, Y with diaeresis
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));              // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xc3"));                      // cut short
}

TEST(TextLinesTest, ALineBufferOfBytesSplitsThemAsSplitLinesDoes)
{
    TLineBuffer buffer;
    std::string bytes = "unit A;\r\nuses B,\rC;\n\nend.\0hidden"s;
    buffer.SwapInText(bytes);
    EXPECT_TRUE(bytes.empty()); // the buffer held nothing before
    const TLines expected = SplitLines(buffer.Text());
    EXPECT_EQ(buffer.Count(), static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(buffer.LineViews().begin(), buffer.LineViews().end()), expected);
    EXPECT_EQ(buffer.Lines(), expected);
    EXPECT_EQ(buffer.Selected, -1);

    // Loading again hands back the bytes before, and a selection does not outlive its lines.
    buffer.Selected = 2;
    std::string next = "x";
    const std::uint64_t loads = buffer.Loads;
    buffer.SwapInText(next);
    EXPECT_EQ(buffer.Count(), 1); // counted before the lines are split
    EXPECT_EQ(next.substr(0, 7), "unit A;");
    EXPECT_EQ(buffer.Lines(), TLines{"x"});
    EXPECT_EQ(buffer.Selected, -1);
    EXPECT_EQ(buffer.Loads, loads + 1);

    // Bytes at the front of a larger storage: only they are the file's.
    std::string storage = "uses A;\nB;\ngone\nstale";
    buffer.SwapInText(storage, 11);
    EXPECT_EQ(buffer.Text(), "uses A;\nB;\n");
    EXPECT_EQ(buffer.Count(), 2);
    EXPECT_EQ(buffer.Lines(), (TLines{"uses A;", "B;"}));
    EXPECT_EQ(storage, "x"); // the storage before comes back whole

    buffer.Load({"a", "b"});
    EXPECT_EQ(buffer.Count(), 2);
    EXPECT_EQ(buffer.LineViews().back(), "b");
    EXPECT_TRUE(buffer.Text().empty());
}

TEST(HugePagesTest, HeapMemoryAllocatedAfterwardsIsAdvised)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own to advise";
#else
    // The heap grows past what is asked; its new memory, seen by the next call, gets the advice
    // (the "hg" flag of its mapping).
    AdviseHugePagesForHeap();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 100000; ++i)
        blocks.push_back(std::make_unique<char[]>(200));
    AdviseHugePagesForHeap();
    const auto at = reinterpret_cast<std::uintptr_t>(blocks.back().get());
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false, advised = false;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        if (line.rfind("VmFlags:", 0) != 0 && std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
            inside = from <= at && at < to; // a mapping's first line
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            advised = line.find(" hg") != std::string::npos;
    }
    EXPECT_TRUE(advised);
#endif
}

