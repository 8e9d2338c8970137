#pragma once
// The two ways to read a file's uses clauses. A reader sees the scan only through IUsesEvents:
// it tells what it finds, in the order it stands in the file, and asks for include files. What
// happens then (nodes, repeats, the sweep) is the scanner's, the same for both.
#include "pascal/Defines.h"

#include <string>
#include <string_view>

/// What a reader tells the scan about the file it reads, and what it may ask of it.
class IUsesEvents {
public:
    virtual ~IUsesEvents() = default;
    /// A unit named by a quoted path: a form unit (`Main in 'Main.pas'` in the line rules, a
    /// project's or package's `Name in 'path'` in the Pascal syntax).
    virtual void FileUnit(std::string_view path) = 0;
    /// A unit named by its name: an interface unit until Implementation, then an
    /// implementation unit.
    virtual void SectionUnit(std::string_view name) = 0;
    /// The project's entry `Name in 'path'`: for the rest of the build the unit of that name
    /// is read from `path`.
    virtual void ProjectUnitPath(std::string_view name, std::string_view path) = 0;
    /// The implementation section starts.
    virtual void Implementation() = 0;
    /// The file declares a form.
    virtual void Form() = 0;
    /// Finds and reads the include file `name` named in the file `includer`, as the compiler
    /// finds it. True with its path and bytes; false when none is found or it cannot be read.
    virtual bool FindIncludeFile(std::string_view name, const std::string& includer, std::string& path,
                                 std::string& bytes) = 0;
    /// A {$UNITPATH} folder of the file, for the units it names after this point.
    virtual void UnitPathOfFile(std::string_view folder) = 0;
    /// An {$INCLUDEPATH} folder of the file, for its include files.
    virtual void IncludePathOfFile(std::string_view folder) = 0;
    /// The file names units in MACPAS mode: a unit it names may also be a Name.p file.
    virtual void DotPUnitsOfFile() = 0;
    /// A status line ("Can't load file : NAME").
    virtual void Status(const std::string& message) = 0;
};

/// The file a reader reads.
struct TUsesSource {
    /// The file's bytes; they end at the first NUL byte.
    std::string_view Text;
    /// The file as it was opened.
    const std::string& Path;
    /// The Pascal syntax: the build's defines, and the syntax mode the compiler starts each file
    /// in (-M), empty for its own default.
    const TDefines& Defines;
    std::string_view Mode;
    /// The project's main file: its `Name in 'path'` entries name the project's own units.
    bool IsProject = false;
};

/// Reads one file's uses clauses, telling `events` what it finds.
class IUsesReader {
public:
    virtual ~IUsesReader() = default;
    virtual void ReadUses(const TUsesSource& source, IUsesEvents& events) = 0;
};
