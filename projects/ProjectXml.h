#pragma once
#include "core/Errors.h"
#include "core/Strings.h"
#include "projects/ProjectSettings.h"

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// Loads the XML project file `fileName` into `doc`: refuses a file over kMaxProjectFileSize
/// unread, expands no entity (a DOCTYPE is skipped). Throws InvalidProjectFile / CannotOpenFile.
void LoadProjectXml(const std::string& fileName, pugi::xml_document& doc);

/// `text` with backslashes turned into slashes.
std::string Slashed(std::string_view text);
/// The absolute, lexically normal form of `path` (slashes) taken relative to `base` (absolute)
/// when it is relative.
std::string AbsoluteIn(const std::string& base, std::string_view path);
/// The folder of the file `path` (absolute).
std::string FolderOf(const std::string& path);
/// `text` split at `separator`, each part trimmed, empty parts dropped.
std::vector<std::string> SplitList(std::string_view text, char separator);

/// The most bytes one expanded value (a property, a macro's use, a script's string) may hold.
inline constexpr std::size_t kMaxExpandedValue = 1u << 20;
/// The most bytes of expanded values the reading of one project file may produce in all.
inline constexpr std::size_t kMaxExpansionWork = 16u << 20;

/// Thrown where the reading of a project file goes past a bound; what() is the reason, which the
/// reader of the file turns into InvalidProjectFile.
class TProjectBoundError : public TQmError {
public:
    using TQmError::TQmError;
};

/// What the reading of one project file may still expand: values that refer to themselves twice
/// double at each step, so every value made is charged here before it is made.
class TExpansionBudget {
public:
    /// Charges `bytes` more output to a value that will then hold `valueSize` bytes. Throws
    /// TProjectBoundError past kMaxExpandedValue or kMaxExpansionWork.
    void Charge(std::size_t valueSize, std::size_t bytes);

private:
    std::size_t spent_ = 0;
};

/// Expands the macros $(NAME) of `text` (names ignore letter case). `lookup` gives a macro's
/// value, or false for an unknown one; an unknown macro stays as written and its name is added
/// to `unknown`. The output is charged to `budget` when one is given.
std::string ExpandMacros(std::string_view text, const std::function<bool(std::string_view, std::string&)>& lookup,
                         std::vector<std::string>* unknown, TExpansionBudget* budget = nullptr);

/// Collects the settings of one project file as it is read, the folders and defines each once,
/// and names each unknown macro once.
class TSettingsBuilder {
public:
    explicit TSettingsBuilder(TProjectSettings& settings) : s_(settings) {}
    /// Adds a folder (already absolute) unless it names an unknown macro; `what` tells where it
    /// comes from for the list of what was taken.
    void UnitFolder(const std::string& folder, const std::string& what);
    void IncludeFolder(const std::string& folder, const std::string& what);
    void Define(const std::string& define, const std::string& what);
    void Scope(const std::string& scope, const std::string& what);
    /// One status line per macro name: the folder naming it is left out.
    void UnknownMacros(const std::vector<std::string>& names, const std::string& value);
    void Taken(const std::string& line) { s_.Taken.push_back(line); }
    void Status(const std::string& line);

private:
    TProjectSettings& s_;
    std::map<std::string, bool> seen_;
};

/// The defines and folders of compiler options written as a command line: -dNAME, -dNAME:=V,
/// -FuDIR, -FiDIR. Folders relative to `base`. A -MMODE sets `mode` (lower case) when given.
void ReadCustomOptions(std::string_view options, const std::string& base, TSettingsBuilder& into,
                       const std::string& what, std::string* mode = nullptr);

/// Lazarus project (*.lpi) and package (*.lpk) files.
void ReadLazarusProject(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings);
/// Delphi project (*.dproj) files.
void ReadDelphiProject(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings);
/// The contains clause of a Delphi package source (*.dpk) as the package's units; its
/// requires clause as a line of what was taken.
void ReadDelphiPackage(const std::string& fileName, TProjectSettings& settings);

/// A Lazarus conditionals script ("if TargetOS='linux' then UnitPath += 'x';"): runs it with
/// the macros `macros` (names upper-cased) and returns the values it gave to its variables
/// (names upper-cased: UNITPATH, INCPATH, CUSTOMOPTIONS, USAGECUSTOMOPTIONS ...). A script it
/// cannot read stops where it fails; what was set so far stays. Strings compare byte for byte;
/// a comparison with an undefined variable is false. The strings it makes are charged to
/// `budget` (its own when none is given): past a bound it throws TProjectBoundError.
std::map<std::string, std::string> RunLazarusConditionals(std::string_view script,
                                                          const std::map<std::string, std::string>& macros,
                                                          bool* failed = nullptr, TExpansionBudget* budget = nullptr);
