#pragma once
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

/// Expands the macros $(NAME) of `text` (names ignore letter case). `lookup` gives a macro's
/// value, or false for an unknown one; an unknown macro stays as written and its name is added
/// to `unknown`.
std::string ExpandMacros(std::string_view text, const std::function<bool(std::string_view, std::string&)>& lookup,
                         std::vector<std::string>* unknown);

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
/// -FuDIR, -FiDIR. Folders relative to `base`.
void ReadCustomOptions(std::string_view options, const std::string& base, TSettingsBuilder& into,
                       const std::string& what);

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
/// cannot read stops where it fails; what was set so far stays.
std::map<std::string, std::string> RunLazarusConditionals(std::string_view script,
                                                          const std::map<std::string, std::string>& macros,
                                                          bool* failed = nullptr);
