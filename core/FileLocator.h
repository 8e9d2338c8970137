#pragma once
#include "core/HashTable.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Finds files the way the Windows file system of a Delphi project would: a backslash is a
/// folder separator, letter case does not matter and only regular files exist. A relative
/// name is resolved against the process's current directory at the moment of the lookup.
/// Folder listings are cached until ClearCache, so a build lists each folder once.
class TFileLocator {
public:
    TFileLocator();
    ~TFileLocator();

    /// The path (absolute) under which `name` exists as a regular file, or nothing. Each
    /// component that does not exist as written is matched against its folder's entries
    /// without regard to ASCII letter case.
    std::optional<std::string> FindFile(std::string_view name);
    /// FindFile(folder + "\\" + name), without joining them first.
    std::optional<std::string> FindFileIn(std::string_view folder, std::string_view name);

    /// A folder of a list, by its place in the list, and the file found in it.
    struct TFound {
        std::size_t Folder;
        std::string Path;
    };
    /// FindFileIn(folder, name) for every folder of `lists`, taken in order as one list: the
    /// folders that hold the file, in list order. One lookup of the name serves every folder.
    std::vector<TFound> FindFileInEach(std::initializer_list<const std::vector<std::string>*> lists, std::string_view name);

    /// Forgets every cached folder listing; the next lookup reads the folders again.
    void ClearCache();

private:
    /// A folder part of a name, and what it names: a folder's path and its listing, or nothing.
    struct TFolder {
        bool exists = false;
        std::string path;
        std::uint32_t listing = THashSlots::npos;
    };
    /// One entry of a listed folder.
    struct TEntry {
        std::uint32_t listing;
        unsigned char type;
        std::string name;
    };
    /// Folder parts compared with a backslash the same as a slash.
    struct TSlashText {
        static std::uint64_t Hash(std::string_view s);
        static bool Equal(std::string_view a, std::string_view b);
    };
    /// The number of the listing of `folder` (an absolute path), read on first use; npos when
    /// the folder cannot be listed.
    std::uint32_t Listing(const std::string& folder);
    const TFolder* Folder(std::string_view folderPart);
    /// The file `file` (a name without folders) in the folder part `folderPart` of a name.
    std::optional<std::string> FindIn(std::string_view folderPart, std::string_view file);
    /// The path of `entry` in `folder` when it is a regular file (or a link to one).
    static std::optional<std::string> RegularFile(const TFolder& folder, const TEntry& entry);
    /// Of two entries named `name` in any letter case, the one a lookup takes: the one
    /// written as `name`, else the smaller name.
    static const TEntry* Better(const TEntry* best, const TEntry& e, std::string_view name);
    /// The entry of a listing named `name` as written, else the smallest of those differing only
    /// in letter case (so the choice does not depend on the folder's order), else null.
    /// `foldedHash` is FoldedHash(name).
    const TEntry* Find(std::uint32_t listing, std::string_view name, std::uint64_t foldedHash) const;

    /// Folder paths to their listing numbers.
    TStringTable<std::uint32_t> listings_;
    /// The entries of every folder listed, found by their folder and their folded name: one index
    /// for all folders, so a name's hash serves every folder it is looked for in.
    std::deque<TEntry> entries_;
    THashSlots names_;
    /// The same entries found by their folded name alone, whatever their folder.
    THashSlots allNames_;
    /// Folder parts of names as written (relative ones prefixed by nothing) to what they name.
    TStringTable<TFolder, TSlashText> folders_;
    /// The folder list FindFileInEach was given last, and what each of its folders names (null
    /// for none); `byListing` gives the first place in the list of each listing, `sameListing`
    /// the next place with the same listing (npos ends both).
    struct TFolderList {
        std::vector<std::string> written;
        std::vector<const TFolder*> folders;
        std::vector<std::uint32_t> byListing, sameListing;
        bool valid = false;
    };
    TFolderList folderList_;
    const TFolderList& ResolvedFolders(std::initializer_list<const std::vector<std::string>*> lists);
    /// The current directory, read once per cache lifetime.
    std::string cwd_;
    /// The file names looked up last, and FoldedHash of each: a unit's names (Name.pas,
    /// Name.pp, Name.p) are looked for in one search folder after another.
    struct TRecentName {
        std::string name;
        std::uint64_t hash = 0;
    };
    TRecentName recent_[4];
    std::size_t nextRecent_ = 0;
    std::uint64_t NameHash(std::string_view file);
};

/// `name` with every backslash turned into a slash.
std::string WithSlashes(std::string_view name);
/// The absolute, lexically normal form of `path` (backslashes taken as slashes, no trailing
/// slash) taken relative to `base` (absolute) when it is relative.
std::string AbsoluteIn(const std::string& base, std::string_view path);
/// The folder of the file `path` (absolute).
std::string FolderOf(const std::string& path);
