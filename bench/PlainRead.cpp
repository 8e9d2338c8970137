// The floor of a build: opens, reads and closes every file of a list into one reused buffer,
// and nothing else. A build reads the same files, so its time over this one is what the build
// itself costs.
//
// usage: PlainRead FILES   FILES holds the names, each ended by a NUL (find -print0)
// Prints the number of files and bytes read.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: PlainRead FILES (names ended by NUL, as find -print0 writes them)\n");
        return 2;
    }
    std::FILE* list = std::fopen(argv[1], "rb");
    if (!list) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    std::string name;
    unsigned long long files = 0, bytes = 0;
    for (int c; (c = std::fgetc(list)) != EOF;) {
        if (c != '\0') {
            name += static_cast<char>(c);
            continue;
        }
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        name.clear();
        if (fd < 0)
            continue;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes += static_cast<unsigned long long>(n);
        }
        ::close(fd);
        ++files;
    }
    std::fclose(list);
    std::printf("%llu files, %llu bytes\n", files, bytes);
    return 0;
}
