#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

    /// Forgets every cached folder listing; the next lookup reads the folders again.
    void ClearCache();

private:
    struct TListing;
    struct TFolder {
        std::string path;
        const TListing* listing;
    };
    const TListing* Listing(const std::string& folder);
    const TFolder* Folder(std::string_view folderPart);
    std::unordered_map<std::string, std::unique_ptr<TListing>> listings_;
    /// Folder parts of names as written (relative ones prefixed by nothing) to what they name.
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<TFolder>, THash, std::equal_to<>> folders_;
    /// The current directory, read once per cache lifetime.
    std::string cwd_;
};

/// `name` with every backslash turned into a slash.
std::string WithSlashes(std::string_view name);
