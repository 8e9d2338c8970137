#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/uio.h>

/// Lines of a text file, byte for byte, without their line ends.
using TLines = std::vector<std::string>;

/// Splits a text into lines: the text ends at the first NUL byte; a line ends at CR LF, at a
/// CR alone or at an LF alone (LF CR is two line ends); a last line without a line end is a
/// line, a line end at the very end adds none.
TLines SplitLines(std::string_view text);
/// Takes lines no longer needed, so that later splits on this thread fill their strings
/// again instead of allocating new ones; `lines` is left empty.
void RecycleLines(TLines&& lines);
/// As SplitLines, but the lines are views into `text`: nothing is copied.
std::vector<std::string_view> SplitLineViews(std::string_view text);
/// As SplitLineViews, into `lines` (its storage reused).
void SplitLineViews(std::string_view text, std::vector<std::string_view>& lines);
/// Where the line holding `from` ends in `text`: its first CR or LF from `from` on, or the
/// text's size.
std::size_t FindLineEnd(std::string_view text, std::size_t from);
/// Where the line after a line ending at `end` (FindLineEnd) starts: past its CR LF, CR or LF.
std::size_t NextLineStart(std::string_view text, std::size_t end);
/// The number of lines SplitLineViews finds in `text`, counted without splitting.
std::size_t CountLines(std::string_view text);

/// Reads a whole file as bytes. Throws "Cannot open file NAME" when it cannot be opened or read
/// (a folder cannot be read either).
std::string ReadFileBytes(const std::string& name);
/// As ReadFileBytes, into `bytes`, whose storage is reused; on an error `bytes` is left empty.
void ReadFileBytes(const std::string& name, std::string& bytes);
/// As ReadFileBytes into `bytes`, false (and `bytes` empty) where that throws.
bool TryReadFileBytes(const std::string& name, std::string& bytes);
/// Reads a whole file into the front of `storage` and returns the number of its bytes; the
/// storage keeps its size past them. Storage reused from file to file this way grows to the
/// largest file's size and then takes each file as it stands, without asking the file's size
/// first or clearing memory for it. Throws as ReadFileBytes, leaving the storage's bytes
/// undefined.
std::size_t ReadFileInto(const std::string& name, std::string& storage);

/// Reads a file piece by piece, in pieces of at most 1 MB, without holding more of it: `piece`
/// gets each piece with the bytes read so far and the file's size (0 for a file that is no
/// regular file) and returns false to stop. Returns false when `piece` stopped it, true at the
/// end of the file. Throws "Cannot open file NAME" when it cannot be opened or read.
bool ReadFilePieces(const std::string& name,
                    const std::function<bool(std::string_view piece, std::uint64_t read, std::uint64_t size)>& piece);

/// Reads a file into `lines` by the rules of SplitLines. When the file cannot be opened the
/// error "Cannot open file NAME" is raised and `lines` is left as it was.
void ReadLinesFile(const std::string& name, TLines& lines);

/// The bytes of `lines` with CR LF after every line.
std::string JoinLinesCrLf(const TLines& lines);

/// Writes `bytes` as the new content of the file `name`. An existing regular file is replaced
/// only once every byte has been written and flushed to a new file beside it, which takes the
/// old file's permissions; a failure leaves the old file as it was. Throws "Cannot create file
/// NAME" when the file cannot be created (missing folder, read-only file) and "Stream write
/// error" when the disk refuses the bytes. Non-regular files (a terminal, /dev/null) are
/// written in place.
void WriteFileBytes(const std::string& name, std::string_view bytes);

/// Writes a file piece by piece with the guarantees of WriteFileBytes: the old file is
/// replaced only by Commit; a writer destroyed without Commit leaves it as it was.
class TFileWriter {
public:
    /// Opens the new file. Throws "Cannot create file NAME".
    explicit TFileWriter(const std::string& name);
    ~TFileWriter();
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    /// Appends bytes (buffered). Throws "Stream write error".
    void Write(std::string_view bytes);
    /// Appends bytes without copying them: they must stay in place until the next Write,
    /// Commit or the writer's end. Short pieces are copied all the same, several to one piece
    /// of the system call. Throws "Stream write error".
    void WriteStable(std::string_view bytes);
    /// WriteStable of `tabs` tab characters, `text` and CR LF: an overview's line. A short line
    /// is copied in one piece.
    void WriteStableLine(std::size_t tabs, std::string_view text);
    /// Flushes every byte to the disk and puts the file in place. Throws "Stream write error".
    void Commit();
    /// True when the bytes go straight into the file named (a device, or a file whose folder
    /// takes no new file), not into a new file that replaces it at Commit.
    bool WritesInPlace() const { return inPlace_; }

private:
    void Flush();
    void FlushGathered();
    /// WriteStable of `tabs` tab characters, by reference.
    void WriteTabs(std::size_t tabs);
    /// Where `length` bytes copied into the chunk go (the chunk flushed first when full), and
    /// the bookkeeping once they are there: one piece with the chunk's bytes before when it can.
    char* ChunkRoom(std::size_t length);
    void ChunkFilled(char* at, std::size_t length);
    /// Counts `length` bytes more for the next system call, making it when the pieces are many.
    void Gathered(std::size_t length);
    std::string name_, target_, temp_;
    /// The pieces for the next system call, and their bytes in all.
    std::vector<iovec> gathered_;
    std::size_t gatheredBytes_ = 0;
    /// The short pieces given to WriteStable since the last system call, one after the other.
    std::unique_ptr<char[]> chunk_;
    std::size_t chunkUsed_ = 0;
    /// Whether the last piece in gathered_ ends where the chunk's bytes end, and may grow with them.
    bool chunkLast_ = false;
    int fd_ = -1;
    bool inPlace_ = false;
    unsigned mode_ = 0;
    std::string buffer_;
};
