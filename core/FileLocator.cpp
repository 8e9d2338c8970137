#include "core/FileLocator.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct TFileLocator::TListing {
    /// Entry names as they stand on disk, with their d_type.
    std::unordered_map<std::string, unsigned char> exact;
    /// Lower-cased name to the entry chosen for it (the smallest name when several differ
    /// only in letter case, so the choice does not depend on the folder's order).
    std::unordered_map<std::string, std::string> folded;
};

namespace {

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string Join(const std::string& folder, std::string_view name)
{
    std::string out = folder;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

} // namespace

std::string WithSlashes(std::string_view name)
{
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

TFileLocator::TFileLocator() = default;
TFileLocator::~TFileLocator() = default;

void TFileLocator::ClearCache() { listings_.clear(); }

const TFileLocator::TListing* TFileLocator::Listing(const std::string& folder)
{
    auto it = listings_.find(folder);
    if (it != listings_.end())
        return it->second.get();
    std::unique_ptr<TListing> listing;
    if (DIR* dir = ::opendir(folder.c_str())) {
        listing = std::make_unique<TListing>();
        while (dirent* e = ::readdir(dir)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..")
                continue;
            listing->exact.emplace(std::string(n), e->d_type);
            auto [at, added] = listing->folded.emplace(LowerAscii(n), std::string(n));
            if (!added && std::string_view(at->second) > n)
                at->second = std::string(n);
        }
        ::closedir(dir);
    }
    return (listings_[folder] = std::move(listing)).get();
}

std::optional<std::string> TFileLocator::FindFile(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    std::string path = WithSlashes(name);
    std::string current = path.front() == '/' ? "/" : CurrentDirectory();
    unsigned char type = DT_DIR;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view part(path.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            return std::nullopt;
        if (part == "..") {
            std::size_t slash = current.rfind('/');
            current = slash == 0 || slash == std::string::npos ? "/" : current.substr(0, slash);
            type = DT_DIR;
            continue;
        }
        const TListing* listing = Listing(current);
        if (!listing)
            return std::nullopt;
        auto exact = listing->exact.find(std::string(part));
        if (exact == listing->exact.end()) {
            auto folded = listing->folded.find(LowerAscii(part));
            if (folded == listing->folded.end())
                return std::nullopt;
            exact = listing->exact.find(folded->second);
        }
        current = Join(current, exact->first);
        type = exact->second;
    }
    if (type == DT_REG)
        return current;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat st {};
        if (::stat(current.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return current;
    }
    return std::nullopt;
}
