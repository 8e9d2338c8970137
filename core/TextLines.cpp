#include "core/TextLines.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TLines SplitLines(std::string_view text)
{
    std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    TLines lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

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

std::string ReadFileBytes(const std::string& name)
{
    Fd f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw CannotOpenFile(name);
    std::string bytes;
    if (S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CannotOpenFile(name);
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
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

void WriteFileBytes(const std::string& name, std::string_view bytes)
{
    struct stat st {};
    bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw CannotCreateFile(name);

    auto writeInPlace = [&] {
        Fd f;
        f.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (f.fd < 0)
            throw CannotCreateFile(name);
        if (!WriteAll(f.fd, bytes))
            throw StreamWriteError();
        int fd = f.fd;
        f.fd = -1;
        if (::close(fd) != 0)
            throw StreamWriteError();
    };
    if (exists && !S_ISREG(st.st_mode)) {
        writeInPlace();
        return;
    }
    // A read-only file is refused as the platform would refuse to create it, before anything
    // is written; its write bits decide even for a superuser, whom access() never refuses.
    if (exists && ((st.st_mode & 0222) == 0 || ::access(name.c_str(), W_OK) != 0))
        throw CannotCreateFile(name);

    // Replace through a symbolic link, not the link itself.
    std::string target = name;
    if (exists) {
        if (char* real = ::realpath(name.c_str(), nullptr)) {
            target = real;
            ::free(real);
        }
    }
    std::string temp = target + ".XXXXXX";
    Fd f;
    f.fd = ::mkstemp(temp.data());
    if (f.fd < 0) {
        // The folder takes no new file but the file itself may be writable: write it in place.
        if (exists)
            return writeInPlace();
        throw CannotCreateFile(name);
    }
    mode_t mode = exists ? (st.st_mode & 07777) : [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    bool ok = ::fchmod(f.fd, mode) == 0 && WriteAll(f.fd, bytes) && ::fsync(f.fd) == 0;
    int fd = f.fd;
    f.fd = -1;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw StreamWriteError();
    }
}
