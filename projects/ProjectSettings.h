#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What a project file (*.lpi, *.lpk, *.dproj, *.dpk) says about its build: a plain record the
/// scanner consumes. Folders are absolute, with slashes; they keep the order the project gives.
struct TProjectSettings {
    /// The project file read (absolute).
    std::string ProjectFile;
    /// The file whose units are the root's units (absolute): the program of a project, the
    /// package file itself for a package.
    std::string MainSource;
    /// A package's units (its contains clause or its file list), the root's units in place of a
    /// scan of MainSource. Empty for a program.
    struct TUnit {
        /// The unit's name as the package names it.
        std::string Name;
        /// The file as the package names it, relative to its folder; empty when it names none.
        std::string Path;
    };
    std::vector<TUnit> PackageUnits;
    /// True when MainSource is a package: its units are PackageUnits, it is not scanned.
    bool IsPackage = false;
    /// The packages the build requires that were found, as followed: their names and package
    /// files (absolute).
    struct TPackage {
        std::string Name;
        std::string File;
    };
    std::vector<TPackage> RequiredPackages;
    /// Folders searched for unit files after the entries of path.dat.
    std::vector<std::string> UnitFolders;
    /// Folders searched for include files.
    std::vector<std::string> IncludeFolders;
    /// How many of UnitFolders and of IncludeFolders, from the front, are those of required
    /// packages. The line rules take the last folder that holds a file, so the project's own
    /// folders come last in the lists; the compiler takes the first and is given the project's
    /// own folders first.
    std::size_t PackageUnitFolders = 0, PackageIncludeFolders = 0;
    /// Symbols of conditional compilation, "NAME" or "NAME=VALUE", in the order given.
    std::vector<std::string> Defines;
    /// Unit scope names ("Vcl", "System"), in lookup order.
    std::vector<std::string> UnitScopes;
    /// The syntax mode the build tool passes to the compiler (Lazarus's -M: "objfpc" unless the
    /// project says otherwise); empty for the compiler's own default.
    std::string SyntaxMode;
    /// The Delphi configuration and platform the file was read for (empty for other files).
    std::string Config, Platform;
    /// The compiler target the project builds for ("fpc-linux-x86_64", "delphi-win32", ...).
    std::string Target;
    /// What was taken from the project file, one line each ("Unit folder: /src/lib").
    std::vector<std::string> Taken;
    /// Status lines for what could not be taken ("Can't find package NAME").
    std::vector<std::string> Status;
};

/// The choices that steer the reading of a project file.
struct TProjectOptions {
    /// A Lazarus build mode by name (any letter case); empty for the project's default mode.
    std::string BuildMode;
    /// The Delphi configuration and platform; empty for the project's own default (its
    /// `<Config Condition="'$(Config)'==''">`), else Debug and Win32.
    std::string Config;
    std::string Platform;
    /// The Lazarus folder (holding lcl/); empty to look under /usr/lib/lazarus and
    /// /usr/share/lazarus.
    std::string LazarusDir;
    /// Lazarus's configuration folder, whose packagefiles.xml links the packages the user has
    /// opened or built to their files; empty for ~/.lazarus.
    std::string LazarusConfigDir;
    /// Further folders whose trees hold Lazarus packages (the lines of packages.dat).
    std::vector<std::string> PackageFolders;
    /// The Lazarus target and widget set.
    std::string TargetOS = "linux";
    std::string TargetCPU = "x86_64";
    std::string LCLWidgetType = "gtk2";
    /// The Free Pascal version $(FPCVer) names.
    std::string FPCVer = "3.2.2";
};

/// A project file larger than this is refused unread.
inline constexpr std::uint64_t kMaxProjectFileSize = 16u << 20;

/// True for the names of project files ReadProjectFile reads: *.lpi, *.lpk, *.dproj, *.dpk, any
/// letter case.
bool IsProjectFile(std::string_view fileName);

/// Reads the project file `fileName`. Throws "Invalid project file NAME: REASON" (NAME as
/// given) for a file that is not well-formed XML, lacks what it must say or is too large, and
/// "Cannot open file NAME" for one that cannot be read. A missing main source is not checked
/// here: the build reports it when it opens it.
TProjectSettings ReadProjectFile(const std::string& fileName, const TProjectOptions& options);

/// The error "Invalid project file NAME: REASON".
std::string InvalidProjectFile(const std::string& name, const std::string& reason);
