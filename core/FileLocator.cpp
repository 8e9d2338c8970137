#include "core/FileLocator.h"

#include "core/Strings.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Hashes and compares names without regard to ASCII letter case, without a copy.
struct TFoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const
    {
        std::size_t h = 1469598103934665603ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
        return h;
    }
};
struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (Lower(a[i]) != Lower(b[i]))
                return false;
        return true;
    }
};

} // namespace

struct TFileLocator::TListing {
    struct TEntry {
        std::string name;
        unsigned char type;
    };
    /// A name to the entries that differ from it only in letter case.
    std::unordered_map<std::string, std::vector<TEntry>, TFoldedHash, TFoldedEqual> folded;

    /// The entry named `name` as written, else the smallest of those differing only in letter
    /// case (so the choice does not depend on the folder's order), else null.
    const TEntry* Find(std::string_view name) const
    {
        auto it = folded.find(name);
        if (it == folded.end())
            return nullptr;
        const TEntry* best = nullptr;
        for (const TEntry& e : it->second) {
            if (e.name == name)
                return &e;
            if (!best || e.name < best->name)
                best = &e;
        }
        return best;
    }
};

namespace {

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
            auto at = listing->folded.find(n);
            if (at == listing->folded.end())
                at = listing->folded.emplace(std::string(n), std::vector<TListing::TEntry>()).first;
            at->second.push_back({std::string(n), e->d_type});
        }
        ::closedir(dir);
    }
    return (listings_[folder] = std::move(listing)).get();
}

const TFileLocator::TFolder* TFileLocator::Folder(std::string_view folderPart)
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
        const TListing::TEntry* entry = listing ? listing->Find(part) : nullptr;
        if (!entry) {
            folder.reset();
            break;
        }
        current = Join(current, entry->name);
    }
    if (folder) {
        folder->listing = Listing(folder->path);
        if (!folder->listing)
            folder.reset();
    }
    return folders_.emplace(std::string(folderPart), std::move(folder)).first->second.get();
}

std::optional<std::string> TFileLocator::FindFile(std::string_view name)
{
    std::string path = WithSlashes(name);
    std::string_view whole = path;
    std::size_t slash = whole.rfind('/');
    std::string_view file = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
    if (file.empty() || file == "." || file == "..")
        return std::nullopt;
    // The root stays in the folder part, so "/x" and "x" are told apart.
    std::string_view folderPart = slash == std::string_view::npos ? std::string_view() : whole.substr(0, slash == 0 ? 1 : slash);
    const TFolder* folder = Folder(folderPart);
    if (!folder)
        return std::nullopt;
    const TListing::TEntry* entry = folder->listing->Find(file);
    if (!entry)
        return std::nullopt;
    std::string found = Join(folder->path, entry->name);
    if (entry->type == DT_REG)
        return found;
    if (entry->type == DT_LNK || entry->type == DT_UNKNOWN) {
        struct stat st {};
        if (::stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return found;
    }
    return std::nullopt;
}
