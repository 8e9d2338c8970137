/*
 * Resolves file names written with either separator and in any ASCII letter case to absolute paths
 * as spelled on disk, reading a folder once and answering from memory until the cache is cleared.
 * A folder part is walked component by component through cached listings, then the file is looked
 * up in the last one. Entries of different folders share one store with two indexes: one by folder
 * and name, the other by name alone, which lets one probe serve a whole list of search folders.
 * The caches refer to one another by number and address, so they are dropped together.
 */
#include "core/FileLocator.h"

#include "core/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// The hash of a folded name within one listing.
std::uint64_t EntryHash(std::uint32_t listing, std::uint64_t foldedHash)
{
    // The + 1 keeps listing 0 from multiplying to zero, which would leave its entries keyed by the
    // bare folded hash. Insertion and lookup must both go through here, or entries are not found.
    std::uint64_t h = (foldedHash ^ (std::uint64_t(listing) + 1) * 0x9E3779B97F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 31);
}

} // namespace

std::uint64_t TFileLocator::TSlashText::Hash(std::string_view s)
{
    // A backslash hashed as a slash: eight bytes at a time, each backslash byte turned into a
    // slash before the bytes are hashed.
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, backslashes = 0x5C5C5C5C5C5C5C5Cull;
    // For a backslash byte 0x5C, x is 0, the bracket gives 0x7F and its complement 0x80; shifted
    // to 1 and multiplied by 0x73 it flips 0x5C into 0x2F. A nonzero byte has its top bit set by
    // the addition or by x itself, so it stays as it is. The sum is at most 0xFE, so no byte
    // carries into the next.
    auto slashes = [](std::uint64_t w) {
        const std::uint64_t x = w ^ backslashes; // zero bytes where w had a backslash
        const std::uint64_t zero = ~(((x & low7) + low7) | x | low7); // their top bits
        return w ^ ((zero >> 7) * ('\\' ^ '/'));
    };
    // The length goes in first because the last word is padded with zeros: without it a short text
    // and the same text followed by zero bytes would start out alike.
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ slashes(w)) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (i < s.size())
        std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ slashes(w)) * 0xC2B2AE3D27D4EB4Full;
    return HashBytes(std::string_view(reinterpret_cast<const char*>(&h), sizeof h));
}

// Has to agree with Hash: texts equal here must hash alike. Letter case still counts, so "Src" and
// "src" are cached as two folder parts even when both resolve to one folder.
bool TFileLocator::TSlashText::Equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !((a[i] == '\\' || a[i] == '/') && (b[i] == '\\' || b[i] == '/')))
            return false;
    return true;
}

const TFileLocator::TEntry* TFileLocator::Better(const TEntry* best, const TEntry& e, std::string_view name)
{
    if (e.name == name)
        return &e;
    // An exact match already held is never displaced. Otherwise the smaller name wins: looking for
    // "unit1.pas" among "Unit1.pas" and "UNIT1.PAS" gives "UNIT1.PAS", since 'N' sorts before 'n',
    // in whichever order they are visited.
    if (!best || (best->name != name && e.name < best->name))
        return &e;
    return best;
}

const TFileLocator::TEntry* TFileLocator::Find(std::uint32_t listing, std::string_view name, std::uint64_t foldedHash) const
{
    const TEntry* best = nullptr;
    // Every entry of the folder that differs only in letter case is visited: no match ends the probe.
    names_.Find(EntryHash(listing, foldedHash), [&](std::uint32_t n) {
        // The index is shared by all listings and compares just 32 bits of the hash, so both the
        // folder and the name are checked again here. The address handed out stays good while
        // entries are added, because a deque does not move its elements when it grows at the end.
        const TEntry& e = entries_[n];
        if (e.listing == listing && TFoldedText::Equal(e.name, name))
            best = Better(best, e, name);
        return false;
    });
    return best;
}

namespace {

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    // A path too long for the buffer gives ERANGE and is retried at twice the size; other
    // failures, such as a current directory that was removed, fall back to the root.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string Join(const std::string& folder, std::string_view name)
{
    // The root already ends in a slash: "/" and "src" give "/src", "/a" and "b" give "/a/b".
    std::string out = folder;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

/// True when `name` can only be looked up joined to a folder: it holds folders of its own, or
/// names no file of a folder ("", ".", "..").
bool NeedsJoining(std::string_view name)
{
    return name.find_first_of("/\\") != std::string_view::npos || name.empty() || name == "." || name == "..";
}

} // namespace

std::string WithSlashes(std::string_view name)
{
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string AbsoluteIn(const std::string& base, std::string_view path)
{
    // Works on the text alone, without looking at the disk: "..\lib\" in "/home/p" becomes
    // "/home/p/../lib/", then "/home/lib/", then "/home/lib". The size test below keeps the root
    // from being trimmed to nothing.
    std::filesystem::path p(WithSlashes(path));
    if (p.is_relative())
        p = std::filesystem::path(base) / p;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

TFileLocator::TFileLocator() = default;
TFileLocator::~TFileLocator() = default;

void TFileLocator::ClearCache()
{
    listings_.clear();
    entries_.clear();
    names_.Clear();
    allNames_.Clear();
    folders_.clear();
    // The remembered list holds addresses into the folders just dropped and listing numbers that
    // will be given out again from 0, so it must not be reused.
    folderList_.valid = false;
    cwd_.clear();
    for (TRecentName& r : recent_)
        r.name.clear();
}

std::uint32_t TFileLocator::Listing(const std::string& folder)
{
    auto it = listings_.find(folder);
    if (it != listings_.end())
        return it->second;
    std::uint32_t listing = THashSlots::npos;
    if (DIR* dir = ::opendir(folder.c_str())) {
        // Folders that could not be opened also take a place in the table, so the numbers may have
        // gaps but never repeat.
        listing = static_cast<std::uint32_t>(listings_.size());
        while (dirent* e = ::readdir(dir)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..")
                continue;
            const std::uint64_t folded = FoldedHashBytes(n);
            // Both indexes take the number the entry is about to get, so they are filled before it
            // is appended.
            names_.Insert(EntryHash(listing, folded), static_cast<std::uint32_t>(entries_.size()));
            allNames_.Insert(folded, static_cast<std::uint32_t>(entries_.size()));
            entries_.push_back({listing, e->d_type, std::string(n)});
        }
        ::closedir(dir);
    }
    // A failure is remembered as well: a missing folder is not tried again until ClearCache.
    listings_.emplace(folder, listing);
    return listing;
}

const TFileLocator::TFolder* TFileLocator::Folder(std::string_view folderPartAsWritten)
{
    // Looked up as written, so a hit needs no converted copy. The address returned stays valid
    // until ClearCache.
    auto cached = folders_.find(folderPartAsWritten);
    if (cached != folders_.end())
        return cached->second.exists ? &cached->second : nullptr;
    const std::string slashed = WithSlashes(folderPartAsWritten);
    const std::string_view folderPart = slashed;
    TFolder folder;
    folder.exists = true;
    if (!folderPart.empty() && folderPart.front() == '/') {
        folder.path = "/";
    } else {
        if (cwd_.empty())
            cwd_ = CurrentDirectory();
        folder.path = cwd_;
    }
    std::string& current = folder.path;
    std::size_t start = 0;
    while (folder.exists && start <= folderPart.size()) {
        std::size_t end = folderPart.find('/', start);
        if (end == std::string::npos)
            end = folderPart.size();
        std::string_view part(folderPart.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // Steps back in the path text: "/a/b" becomes "/a", "/a" becomes "/", and the root stays
        // the root.
        if (part == "..") {
            std::size_t slash = current.rfind('/');
            current = slash == 0 || slash == std::string::npos ? "/" : current.substr(0, slash);
            continue;
        }
        const std::uint32_t listing = Listing(current);
        const TEntry* entry = listing == THashSlots::npos ? nullptr : Find(listing, part, FoldedHashBytes(part));
        if (!entry) {
            folder.exists = false;
            break;
        }
        // Takes the spelling found on disk, so that the next listing opens the real folder.
        // Whether the entry is a folder is not asked here; opening it settles that.
        current = Join(current, entry->name);
    }
    if (folder.exists) {
        folder.listing = Listing(folder.path);
        folder.exists = folder.listing != THashSlots::npos;
    }
    auto added = folders_.emplace(slashed, std::move(folder)).first;
    return added->second.exists ? &added->second : nullptr;
}

std::uint64_t TFileLocator::NameHash(std::string_view file)
{
    // An unused or cleared place has an empty name, so an empty `file` must not match one and take
    // its stale hash.
    for (const TRecentName& r : recent_)
        if (r.name == file && !file.empty())
            return r.hash;
    TRecentName& r = recent_[nextRecent_++ % std::size(recent_)];
    r.name.assign(file);
    r.hash = FoldedHashBytes(file);
    return r.hash;
}

std::optional<std::string> TFileLocator::FindFile(std::string_view name)
{
    // For "src\Main.pas" the scan stops at 4, just past the separator; the separator's place is
    // then 3, giving "src" and "Main.pas". Without a separator the folder part is empty, meaning
    // the current directory.
    std::size_t slash = name.size();
    while (slash > 0 && name[slash - 1] != '/' && name[slash - 1] != '\\')
        --slash;
    slash = slash == 0 ? std::string_view::npos : slash - 1;
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (file.empty() || file == "." || file == "..")
        return std::nullopt;
    // The root stays in the folder part, so "/x" and "x" are told apart.
    const std::string_view folderPart = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash == 0 ? 1 : slash);
    return FindIn(folderPart, file);
}

std::optional<std::string> TFileLocator::FindFileIn(std::string_view folder, std::string_view name)
{
    if (NeedsJoining(name)) {
        std::string joined(folder);
        joined += '\\';
        joined += name;
        return FindFile(joined);
    }
    // The separator put between them is the last one: the folder part is the folder, or the
    // root when the folder is empty.
    return FindIn(folder.empty() ? std::string_view("\\") : folder, name);
}

std::optional<std::string> TFileLocator::FindIn(std::string_view folderPart, std::string_view file)
{
    const TFolder* folder = Folder(folderPart);
    if (!folder)
        return std::nullopt;
    // The entry is chosen by name first and its type tested afterwards, as FindFileInEach does
    // too.
    const TEntry* entry = Find(folder->listing, file, NameHash(file));
    return entry ? RegularFile(*folder, *entry) : std::nullopt;
}

std::optional<std::string> TFileLocator::RegularFile(const TFolder& folder, const TEntry& entry)
{
    std::string found = Join(folder.path, entry.name);
    if (entry.type == DT_REG)
        return found;
    // Only links and entries whose type the file system did not report cost a stat, which follows
    // the link; a dangling link is no file.
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
        struct stat st {};
        if (::stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return found;
    }
    return std::nullopt;
}

const TFileLocator::TFolderList& TFileLocator::ResolvedFolders(std::initializer_list<const std::vector<std::string>*> lists)
{
    TFolderList& list = folderList_;
    bool same = list.valid;
    std::size_t count = 0;
    // The lists are compared as one run of names, `count` being where the current list begins, so
    // how the names are divided among lists does not matter. The final count test rejects a list
    // that is merely the beginning of the remembered one.
    for (const auto* l : lists) {
        for (std::size_t i = 0; same && i < l->size(); ++i)
            same = count + i < list.written.size() && list.written[count + i] == (*l)[i];
        count += l->size();
    }
    if (same && count == list.written.size())
        return list;
    list.written.clear();
    for (const auto* l : lists)
        list.written.insert(list.written.end(), l->begin(), l->end());
    list.folders.clear();
    list.byListing.clear();
    list.sameListing.assign(list.written.size(), THashSlots::npos);
    for (const std::string& written : list.written) {
        // As FindFileIn takes it: an empty folder is the root.
        const TFolder* folder = Folder(written.empty() ? std::string_view("\\") : std::string_view(written));
        list.folders.push_back(folder);
    }
    // Chains of places by listing, each in list order: built from the last place back.
    for (std::size_t i = list.folders.size(); i-- > 0;) {
        if (!list.folders[i])
            continue;
        const std::uint32_t listing = list.folders[i]->listing;
        if (list.byListing.size() <= listing)
            list.byListing.resize(listing + 1, THashSlots::npos);
        // With listings 2, 5, 2 the places are taken as 2, 1, 0: byListing[2] is first 2, then 0,
        // and sameListing[0] becomes 2, so the chain reads 0, 2, npos.
        list.sameListing[i] = list.byListing[listing];
        list.byListing[listing] = static_cast<std::uint32_t>(i);
    }
    list.valid = true;
    return list;
}

std::vector<TFileLocator::TFound> TFileLocator::FindFileInEach(std::initializer_list<const std::vector<std::string>*> lists,
                                                              std::string_view name)
{
    std::vector<TFound> found;
    if (NeedsJoining(name)) {
        // A name with folders of its own is joined to each folder and looked up on its own.
        std::size_t place = 0;
        for (const auto* l : lists)
            for (const std::string& folder : *l) {
                if (auto path = FindFileIn(folder, name))
                    found.push_back({place, std::move(*path)});
                // Counts on whether or not the file was found, since it is the folder's place
                // across all lists.
                ++place;
            }
        return found;
    }
    // Must come before the probe: resolving the folders is what reads their entries into the
    // index.
    const TFolderList& list = ResolvedFolders(lists);
    // The entry each listing of the list takes for the name, from every entry of that name in
    // any letter case in any folder listed.
    std::vector<std::pair<std::uint32_t, const TEntry*>> chosen;
    allNames_.Find(NameHash(name), [&](std::uint32_t n) {
        const TEntry& e = entries_[n];
        // The index also holds entries of folders outside the list, such as parents read on the
        // way, whose numbers may lie past the end of `byListing`.
        if (e.listing >= list.byListing.size() || list.byListing[e.listing] == THashSlots::npos ||
            !TFoldedText::Equal(e.name, name))
            return false;
        auto same = std::find_if(chosen.begin(), chosen.end(), [&](const auto& c) { return c.first == e.listing; });
        if (same == chosen.end())
            chosen.emplace_back(e.listing, &e);
        else
            same->second = Better(same->second, e, name);
        return false;
    });
    for (const auto& [listing, entry] : chosen)
        for (std::uint32_t i = list.byListing[listing]; i != THashSlots::npos; i = list.sameListing[i])
            if (auto path = RegularFile(*list.folders[i], *entry))
                found.push_back({i, std::move(*path)});
    // Matches were gathered in probe order, chain by chain, so list order is restored here; no
    // place occurs twice.
    std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) { return a.Folder < b.Folder; });
    return found;
}
