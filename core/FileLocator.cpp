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

void TFileLocator::ClearCache()
{
    listings_.clear();
    folders_.clear();
    cwd_.clear();
}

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

const TFileLocator::TFolder* TFileLocator::Folder(const std::string& folderPart)
{
    auto cached = folders_.find(folderPart);
    if (cached != folders_.end())
        return cached->second.get();
    std::unique_ptr<TFolder> folder;
    if (!folderPart.empty() && folderPart.front() == '/') {
        folder = std::make_unique<TFolder>(TFolder{"/", nullptr});
    } else {
        if (cwd_.empty())
            cwd_ = CurrentDirectory();
        folder = std::make_unique<TFolder>(TFolder{cwd_, nullptr});
    }
    std::string& current = folder->path;
    std::size_t start = 0;
    while (folder && start <= folderPart.size()) {
        std::size_t end = folderPart.find('/', start);
        if (end == std::string::npos)
            end = folderPart.size();
        std::string_view part(folderPart.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            std::size_t slash = current.rfind('/');
            current = slash == 0 || slash == std::string::npos ? "/" : current.substr(0, slash);
            continue;
        }
        const TListing* listing = Listing(current);
        auto entry = listing ? listing->exact.find(std::string(part)) : decltype(listing->exact.end()){};
        if (listing && entry == listing->exact.end()) {
            auto folded = listing->folded.find(LowerAscii(part));
            if (folded != listing->folded.end())
                entry = listing->exact.find(folded->second);
        }
        if (!listing || entry == listing->exact.end()) {
            folder.reset();
            break;
        }
        current = Join(current, entry->first);
    }
    if (folder) {
        folder->listing = Listing(folder->path);
        if (!folder->listing)
            folder.reset();
    }
    return (folders_[folderPart] = std::move(folder)).get();
}

std::optional<std::string> TFileLocator::FindFile(std::string_view name)
{
    std::string path = WithSlashes(name);
    std::size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.empty() || file == "." || file == "..")
        return std::nullopt;
    // The root stays in the folder part, so "/x" and "x" are told apart.
    std::string folderPart = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    const TFolder* folder = Folder(folderPart);
    if (!folder)
        return std::nullopt;
    const TListing* listing = folder->listing;
    auto entry = listing->exact.find(file);
    if (entry == listing->exact.end()) {
        auto folded = listing->folded.find(LowerAscii(file));
        if (folded == listing->folded.end())
            return std::nullopt;
        entry = listing->exact.find(folded->second);
    }
    std::string found = Join(folder->path, entry->first);
    if (entry->second == DT_REG)
        return found;
    if (entry->second == DT_LNK || entry->second == DT_UNKNOWN) {
        struct stat st {};
        if (::stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return found;
    }
    return std::nullopt;
}
