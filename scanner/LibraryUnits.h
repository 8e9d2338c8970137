#pragma once
#include "core/HashTable.h"
#include "pascal/Defines.h"
#include "pascal/Targets.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TScanner;
class TTreeNode;

/// The units a compiler brings with it (its run-time and component libraries): a unit of the
/// target's library that a project does not hold is a library unit, not a missing one.
/// Names are looked up with ASCII letter case ignored.
class TLibraryUnits {
public:
    /// The library of a build target (a TargetNames() entry). "fpc-...": the .ppu files of the
    /// installed compiler's unit folders (FpcUnitFolders of SystemFpcInstall), else the list
    /// shipped with the program (Free Pascal 3.2.2, x86_64-linux). "delphi-...": the shipped list
    /// of the RTL, VCL and FMX units, each with and without its unit scope. Any other target:
    /// none. Each target's list is read once per process, on first use; safe from any thread.
    static const TLibraryUnits& ForTarget(std::string_view target);
    /// A library of the names in `text`, one a line; blanks around a name, empty lines and
    /// lines starting with '#' are skipped. With `scopes`, a name that starts with one of them
    /// and a dot ("Vcl.Forms") is also known without it ("Forms"), for each scope that fits.
    static TLibraryUnits FromNames(std::string_view text, const std::vector<std::string_view>& scopes = {});

    /// True when `unit` (a unit name, without extension) is one of the library's.
    bool Contains(std::string_view unit) const;
    /// The number of distinct names.
    std::size_t Count() const { return names_.size(); }
    /// Adds one name; an empty one or one known already changes nothing.
    void Add(std::string_view unit);
    /// Where the names came from: the folders read, or the shipped list's name.
    const std::string& Source() const { return source_; }
    void SetSource(std::string source) { source_ = std::move(source); }

private:
    TStringTable<bool, TFoldedText> names_;
    std::string source_;
};

/// A Free Pascal install as the compiler finds its own files: what fpc.cfg's macros and
/// conditions mean, and where the configuration and the unit folders are looked for.
struct TFpcInstall {
    /// $fpcversion, "3.2.2"; empty when no install was found.
    std::string Version;
    /// $fpccpu and $fpcos of the target ("x86_64", "linux"); $fpctarget is the two joined by '-'.
    std::string Cpu, Os;
    /// The symbols the compiler has defined when it reads fpc.cfg (#IFDEF), letter case ignored.
    TDefines Defines;
    /// A variable of the environment ($NAME$ in fpc.cfg; HOME, PPC_CONFIG_PATH, FPCDIR), or
    /// nothing when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> Environment;
    /// The folder of the compiler program (ppcx64 with its links followed), empty when none.
    std::string CompilerFolder;
    /// The folder of the system-wide configuration ("/etc").
    std::string SystemConfigFolder = "/etc";
    /// Folders holding VERSION/units/CPU-OS/ of installs (/usr/lib/fpc, ...), looked in when no
    /// configuration file exists.
    std::vector<std::string> StandardFolders;
};

/// The install of this system for a Free Pascal `target` ("fpc-linux-x86_64", "fpc-win64"):
/// the compiler program for the target's processor found on PATH, its version from its
/// folder's name (else the newest version folder of the standard folders), the target's
/// symbols (TargetDefines) and the process's environment.
TFpcInstall SystemFpcInstall(std::string_view target);

/// The configuration file the compiler reads, the first that exists: $HOME/.fpc.cfg, fpc.cfg in
/// $PPC_CONFIG_PATH (else in the compiler's folder's ../etc), then SystemConfigFolder/fpc.cfg.
/// Empty when there is none. (The compiler also reads an fpc.cfg of its current folder; a
/// library read once per process does not.)
std::string FpcConfigFile(const TFpcInstall& install);

/// The unit folders that the -Fu options of the configuration file `file` add, as the compiler
/// reads it: lines starting with '#' or ';' and conditional blocks (#IFDEF, #IFNDEF, #ELSE,
/// #ENDIF, #SECTION) that do not apply are skipped; #DEFINE and #UNDEF change the symbols for
/// the rest; #INCLUDE reads another file (looked for in the #CFGDIR folders, else as named), at
/// most 16 files deep. In a folder, $fpcversion, $fpcfullversion, $fpccpu, $fpcos, $fpctarget
/// and $fpcmemorymodel (letter case ignored) and $NAME$ (a set environment variable) are
/// replaced, ';' and ':' part several folders, a leading '~' is $HOME, a relative folder is
/// taken from the current one, and a '*' stands for every subfolder of the part before it
/// (with the part after it existing). Only folders that exist are given, each once, in the
/// order the options stand (subfolders of a '*' in name order).
std::vector<std::string> FpcConfigUnitFolders(const std::string& file, const TFpcInstall& install);

/// Every folder in which the install keeps unit files: those of its configuration file
/// (FpcConfigFile) and the compiler's default RTL folder ($FPCDIR, else /usr/local/lib/fpc/VERSION
/// or /usr/lib/fpc/VERSION, then units/CPU-OS/rtl) when there is a configuration file; else
/// every subfolder of StandardFolders/VERSION/units/CPU-OS. Only existing folders, each once.
std::vector<std::string> FpcUnitFolders(const TFpcInstall& install);

/// The library of the unit files (*.ppu, any letter case) directly in `folders`, named after
/// their file names without the extension.
TLibraryUnits LibraryOfUnitFolders(const std::vector<std::string>& folders);

/// What the lookups of a Pascal build made of a node's unit.
enum class TUnitLookup : std::uint8_t {
    /// Found, not looked up (yet), not added by the build (the root, loaded nodes), or a build
    /// by the line rules.
    Other,
    /// Not found, a unit of the target's library (TScanner::TResolution::Library).
    Library,
    /// Not found, and no library unit.
    Missing,
};

/// The nodes of a scanner's last build whose units were not found, as library units
/// (TScanner::TResolution::Library) or missing ones: the node looked up and every other node of
/// the same unit. Learns the units again when the scanner has built since it last looked.
class TLibraryNodes {
public:
    /// True when `node` of `scanner`'s tree names a unit its last build took as a library unit.
    bool Contains(const TScanner& scanner, const TTreeNode* node) { return LookupOf(scanner, node) == TUnitLookup::Library; }
    /// What the last lookup of `node`'s unit in `scanner`'s last build found.
    TUnitLookup LookupOf(const TScanner& scanner, const TTreeNode* node);

private:
    TStringTable<TUnitLookup, TFoldedText> units_;
    const TScanner* scanner_ = nullptr;
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::size_t resolutions_ = 0;
};
