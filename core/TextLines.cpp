#include "core/TextLines.h"

#include "core/Errors.h"
#include "core/QueuedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include "core/ByteBlocks.h"
#include <cstdio>
#include <fcntl.h>
#include <climits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

/// The first CR or LF in [p, end), or end.
const char* FindLineEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

#if defined(__x86_64__)
/// The line ends (every LF, and every CR that no LF follows) of [p, end) as CountLines counts
/// them, 32 bytes at a time in the processor's 32-byte registers, while more than 32 bytes are
/// left; `p` ends where it stopped. Only where the processor has AVX2.
__attribute__((target("avx2"))) std::size_t WideLineEnds(const char*& p, const char* end)
{
    std::size_t ends = 0;
    while (end - p > 32) {
        __m256i counts = _mm256_setzero_si256();
        for (int round = 0; round < 255 && end - p > 32; ++round, p += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
            counts = _mm256_sub_epi8(counts, LineEnds32(v, next));
        }
        ends += SumBytes32(counts);
    }
    return ends;
}
#endif

} // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    SplitLineViews(text, lines);
    return lines;
}

void SplitLineViews(std::string_view text, std::vector<std::string_view>& lines)
{
    std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    lines.clear();
    lines.reserve(text.size() / 32 + 1);
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* start = p;
    while (p < end) {
        p = FindLineEnd(p, end);
        if (p == end)
            break;
        lines.emplace_back(start, static_cast<std::size_t>(p - start));
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        start = p;
    }
    if (start < end)
        lines.emplace_back(start, static_cast<std::size_t>(end - start));
}

std::size_t FindLineEnd(std::string_view text, std::size_t from)
{
    if (from >= text.size())
        return text.size();
    return static_cast<std::size_t>(FindLineEnd(text.data() + from, text.data() + text.size()) - text.data());
}

std::size_t NextLineStart(std::string_view text, std::size_t end)
{
    if (end >= text.size())
        return text.size();
    return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

std::size_t CountLines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    // Every LF ends a line, and every CR that no LF follows.
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t ends = 0;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        ends += WideLineEnds(p, end);
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time, each with the byte after it: every line end adds one to its
    // byte's count, and the counts are summed before any can pass 255.
    while (end - p > 16) {
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 255 && end - p > 16; ++round, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            counts = _mm_sub_epi8(counts, LineEnds16(v, next));
        }
        ends += SumBytes16(counts);
    }
#endif
    for (; p < end; ++p)
        ends += *p == '\n' || (*p == '\r' && !(p + 1 < end && p[1] == '\n'));
    const bool openLast = !text.empty() && text.back() != '\n' && text.back() != '\r';
    return ends + (openLast ? 1 : 0);
}

namespace {

/// Strings of lines given back by RecycleLines, their storage kept for the next split.
std::vector<std::string>& SpareStrings()
{
    thread_local std::vector<std::string> spare;
    return spare;
}

} // namespace

TLines SplitLines(std::string_view text)
{
    const std::vector<std::string_view> views = SplitLineViews(text);
    TLines lines;
    lines.reserve(views.size());
    std::vector<std::string>& spare = SpareStrings();
    for (std::string_view v : views) {
        if (spare.empty()) {
            lines.emplace_back(v);
        } else {
            lines.push_back(std::move(spare.back()));
            spare.pop_back();
            lines.back().assign(v);
        }
    }
    return lines;
}

void RecycleLines(TLines&& lines)
{
    // Enough for the lines of a big unit file; long lines are not kept.
    constexpr std::size_t kMaxSpare = 1u << 16, kMaxCapacity = 1024;
    std::vector<std::string>& spare = SpareStrings();
    for (std::string& line : lines) {
        if (spare.size() >= kMaxSpare)
            break;
        if (line.capacity() <= kMaxCapacity)
            spare.push_back(std::move(line));
    }
    lines.clear();
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

// One read(2), tried again when a signal interrupts it: the bytes read, 0 at the end, -1 on an
// error.
ssize_t ReadSome(int fd, char* data, std::size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool ReadFilePieces(const std::string& name,
                    const std::function<bool(std::string_view piece, std::uint64_t read, std::uint64_t size)>& piece)
{
    Fd f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw CannotOpenFile(name);
    const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t read = 0;
    for (;;) {
        const ssize_t n = ReadSome(f.fd, buffer.data(), buffer.size());
        if (n < 0)
            throw CannotOpenFile(name);
        if (n == 0)
            return true;
        read += static_cast<std::uint64_t>(n);
        if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)), read, size))
            return false;
    }
}

std::string ReadFileBytes(const std::string& name)
{
    std::string bytes;
    ReadFileBytes(name, bytes);
    return bytes;
}

bool TryReadFileBytes(const std::string& name, std::string& bytes)
{
    try {
        ReadFileBytes(name, bytes);
        return true;
    } catch (const TQmError&) {
        bytes.clear();
        return false;
    }
}

void ReadFileBytes(const std::string& name, std::string& bytes)
{
    // A small file in one call, through a room of the thread's own.
    constexpr std::size_t room = 65536;
    thread_local const std::unique_ptr<char[]> scratch(new char[room]);
    if (const std::optional<std::size_t> read = ReadWholeFileQueued(name, scratch.get(), room)) {
        bytes.assign(scratch.get(), *read);
        return;
    }
    Fd f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        bytes.clear();
        throw CannotOpenFile(name);
    }
    // Read straight into the storage, sized by the file; only what it did not hold before is
    // cleared first. A file that grows meanwhile is read on.
    const std::size_t expected = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    if (bytes.size() < expected)
        bytes.resize(expected);
    std::size_t have = 0;
    char more[4096];
    for (;;) {
        // Once the expected bytes are in, the end is confirmed by a read into a small buffer.
        const bool full = have >= expected;
        const ssize_t n = full ? ReadSome(f.fd, more, sizeof more) : ReadSome(f.fd, bytes.data() + have, expected - have);
        if (n < 0) {
            bytes.clear();
            throw CannotOpenFile(name);
        }
        if (n == 0)
            break;
        if (full) {
            bytes.resize(have);
            bytes.append(more, static_cast<std::size_t>(n));
        }
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
}

std::size_t ReadFileInto(const std::string& name, std::string& storage)
{
    // Most unit files are small: room for one of 64 KB lets one call read the whole file.
    if (storage.size() < 65536)
        storage.resize(65536);
    if (const std::optional<std::size_t> read = ReadWholeFileQueued(name, storage.data(), storage.size()))
        return *read;
    Fd f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0)
        throw CannotOpenFile(name);
    // A folder opens, and its read fails.
    std::size_t have = 0;
    for (;;) {
        // Only a file larger than any before fills the storage: it grows, and only what it
        // grows by is cleared.
        if (have == storage.size())
            storage.resize(std::max<std::size_t>(storage.size() * 2, 16384));
        const ssize_t n = ReadSome(f.fd, storage.data() + have, storage.size() - have);
        if (n < 0)
            throw CannotOpenFile(name);
        if (n == 0)
            return have;
        have += static_cast<std::size_t>(n);
    }
}

void ReadLinesFile(const std::string& name, TLines& lines)
{
    lines = SplitLines(ReadFileBytes(name));
}

std::string JoinLinesCrLf(const TLines& lines)
{
    std::size_t size = 0;
    for (const auto& l : lines)
        size += l.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

TFileWriter::TFileWriter(const std::string& name) : name_(name), target_(name)
{
    struct stat st {};
    bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw CannotCreateFile(name);
    // A read-only file is refused as the platform would refuse to create it, before anything
    // is written; its write bits decide even for a superuser, whom access() never refuses.
    if (exists && S_ISREG(st.st_mode) && ((st.st_mode & 0222) == 0 || ::access(name.c_str(), W_OK) != 0))
        throw CannotCreateFile(name);
    if (exists && S_ISREG(st.st_mode)) {
        // Replace through a symbolic link, not the link itself.
        if (char* real = ::realpath(name.c_str(), nullptr)) {
            target_ = real;
            ::free(real);
        }
        temp_ = target_ + ".XXXXXX";
        fd_ = ::mkstemp(temp_.data());
        mode_ = st.st_mode & 07777;
        if (fd_ < 0)
            temp_.clear(); // the folder takes no new file, but the file itself may be writable
    } else if (!exists) {
        temp_ = target_ + ".XXXXXX";
        fd_ = ::mkstemp(temp_.data());
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
        if (fd_ < 0)
            throw CannotCreateFile(name);
    }
    if (fd_ < 0) {
        // Devices such as /dev/null, and files in folders that take no new file, are written
        // where they stand.
        inPlace_ = true;
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw CannotCreateFile(name);
    }
}

TFileWriter::~TFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void TFileWriter::FlushGathered()
{
    // One system call for many pieces; a short write resumes inside the piece it stopped in.
    std::size_t first = 0;
    while (first < gathered_.size()) {
        const std::size_t count = std::min<std::size_t>(gathered_.size() - first, IOV_MAX);
        ssize_t n = ::writev(fd_, gathered_.data() + first, static_cast<int>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw StreamWriteError();
        auto left = static_cast<std::size_t>(n);
        if (first == 0 && count == gathered_.size() && left == gatheredBytes_)
            break; // all of them, as nearly always
        while (first < gathered_.size() && left >= gathered_[first].iov_len)
            left -= gathered_[first++].iov_len;
        if (left > 0) {
            gathered_[first].iov_base = static_cast<char*>(gathered_[first].iov_base) + left;
            gathered_[first].iov_len -= left;
            if (first == 0)
                gatheredBytes_ = 0; // the whole-write check above holds no more
        }
    }
    gathered_.clear();
    gatheredBytes_ = 0;
    chunkUsed_ = 0;
    chunkLast_ = false;
}

void TFileWriter::Flush()
{
    FlushGathered();
    if (!WriteAll(fd_, buffer_))
        throw StreamWriteError();
    buffer_.clear();
}

namespace {

/// A piece up to this long is copied: a piece of its own in the system call costs more.
constexpr std::size_t shortPiece = 64;
/// The room for the short pieces between two system calls.
constexpr std::size_t chunkSize = 64 * 1024;

/// Copies `n` bytes, at most shortPiece: in pieces of a fixed length, the last one
/// overlapping those before (no call of the library's copy, which costs more than the copy).
inline void CopyShort(char* to, const char* from, std::size_t n)
{
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            std::memcpy(to + i, from + i, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

/// A run of tabs for indents, in place for as long as the program runs.
std::string_view Tabs()
{
    static const std::string tabs(1 << 16, '\t');
    return tabs;
}

} // namespace

void TFileWriter::WriteStable(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!buffer_.empty())
        Flush();
    if (bytes.size() > shortPiece) {
        gathered_.push_back({const_cast<char*>(bytes.data()), bytes.size()});
        chunkLast_ = false;
        Gathered(bytes.size());
        return;
    }
    char* const at = ChunkRoom(bytes.size());
    CopyShort(at, bytes.data(), bytes.size());
    ChunkFilled(at, bytes.size());
}

void TFileWriter::WriteStableLine(std::size_t tabs, std::string_view text)
{
    // A long indent goes by reference; the rest of the line, when short, is copied in one piece.
    if (!buffer_.empty() || text.size() + 2 > shortPiece) {
        WriteTabs(tabs);
        WriteStable(text);
        WriteStable("\r\n");
        return;
    }
    std::size_t copied = tabs;
    if (tabs > shortPiece) {
        WriteTabs(tabs);
        copied = 0;
    }
    const std::size_t length = copied + text.size() + 2;
    char* const at = ChunkRoom(length);
    CopyShort(at, Tabs().data(), copied);
    CopyShort(at + copied, text.data(), text.size());
    std::memcpy(at + copied + text.size(), "\r\n", 2);
    ChunkFilled(at, length);
}

void TFileWriter::WriteTabs(std::size_t tabs)
{
    const std::string_view all = Tabs();
    for (; tabs > all.size(); tabs -= all.size())
        WriteStable(all);
    WriteStable(all.substr(0, tabs));
}

char* TFileWriter::ChunkRoom(std::size_t length)
{
    if (!chunk_)
        chunk_ = std::make_unique<char[]>(chunkSize);
    if (chunkUsed_ + length > chunkSize)
        FlushGathered();
    return chunk_.get() + chunkUsed_;
}

void TFileWriter::ChunkFilled(char* at, std::size_t length)
{
    chunkUsed_ += length;
    if (chunkLast_)
        gathered_.back().iov_len += length;
    else
        gathered_.push_back({at, length});
    chunkLast_ = true;
    Gathered(length);
}

void TFileWriter::Gathered(std::size_t length)
{
    gatheredBytes_ += length;
    if (gathered_.size() >= IOV_MAX)
        FlushGathered();
}

void TFileWriter::Write(std::string_view bytes)
{
    FlushGathered();
    buffer_ += bytes;
    if (buffer_.size() >= (1u << 20))
        Flush();
}

void TFileWriter::Commit()
{
    Flush();
    int fd = fd_;
    fd_ = -1;
    if (inPlace_) {
        if (::close(fd) != 0)
            throw StreamWriteError();
        return;
    }
    bool ok = ::fchmod(fd, mode_) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0)
        throw StreamWriteError();
    temp_.clear();
}

void WriteFileBytes(const std::string& name, std::string_view bytes)
{
    TFileWriter writer(name);
    writer.Write(bytes);
    writer.Commit();
}
