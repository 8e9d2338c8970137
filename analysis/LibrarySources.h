#pragma once
// The sources of a compiler's library units, where the install has them: what a unit of the
// library declares is read from its source, as for the project's own units. A Free Pascal
// install keeps each unit's compiled file in a folder named after the package it belongs to
// (units/x86_64-linux/rtl-objpas/strutils.ppu) and, with its sources installed, the package's
// sources under SOURCE/packages/PACKAGE (SOURCE/rtl for the run-time library itself), with
// variants for each operating system and processor in folders named after them.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TLibrarySources {
public:
    /// The sources under `root` of the units whose compiled files lie directly in `unitFolders`,
    /// for a build for processor `cpu` and system `os` ("x86_64", "linux"). Empty when `root` or
    /// the folders do not exist.
    static TLibrarySources Find(const std::string& root, const std::vector<std::string>& unitFolders,
                                std::string_view cpu, std::string_view os);
    /// The installed Free Pascal sources of version `version`, in the folders Linux systems put
    /// them (/usr/share/fpcsrc/VERSION, /usr/local/share/fpcsrc/VERSION, /usr/lib/fpc/VERSION/src,
    /// $FPCSRC), or empty.
    static std::string FpcSourceRoot(std::string_view version);

    /// The source file of `unit` (any letter case), or empty. A package's sources are listed
    /// the first time one of its units is asked for.
    std::string FileOf(std::string_view unit) const;
    /// Finds an include file of one of the library's sources: in the includer's folder, else
    /// among the files of its package for this processor and system. True with its path and
    /// bytes when found.
    bool FindInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) const;
    bool Empty() const { return units_.empty(); }

private:
    const std::unordered_map<std::string, std::string>& FilesOf(const std::string& packageRoot) const;

    std::string cpu_, os_;
    // unit name in capitals -> the root of its package's sources
    std::unordered_map<std::string, std::string> units_;
    std::vector<std::string> roots_; // the package roots, longest first
    std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
    // file name in lower case -> path, per package root listed so far
    mutable std::unordered_map<std::string, std::unordered_map<std::string, std::string>> files_;
};
