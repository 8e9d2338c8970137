/*
 * Finds and reads the line-based settings files and fills a scanner from them when a session
 * starts. StartSession first has SettingsFolder choose the folder, then reads each list through
 * the strict, the optional or the trimming reader, and records the folder as StartDirectory last.
 * An empty folder string stands for the current directory throughout. The readers leave the
 * caller's list alone when a read fails, and StartSession passes such errors on as messages and
 * continues.
 */
#include "lists/SettingsLists.h"

#include "core/Errors.h"
#include "core/FileLocator.h"
#include "core/Strings.h"
#include "scanner/Scanner.h"

#include <cstdlib>
#include <filesystem>

std::string SettingsFilePath(const std::string& folder, const std::string& name)
{
    std::string path = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    TFileLocator locator;
    // An exact match wins: the spelling found on disk is used only when the path as given does not
    // exist, so with both "path.dat" and "PATH.DAT" present, asking for "path.dat" reads the
    // first.
    if (auto found = locator.FindFile(path); found && !std::filesystem::exists(path))
        return *found;
    return path;
}

void ReadSettingsFile(const std::string& name, TLines& list)
{
    std::string bytes;
    try {
        bytes = ReadFileBytes(SettingsFilePath("", name));
    } catch (const TQmError&) {
        // The error carries the name as the caller gave it, not the path the lookup settled on.
        // Throwing here also skips the assignment below, which is what keeps the old entries.
        throw CannotOpenFile(name);
    }
    list = SplitLines(bytes);
}

void ReadOptionalSettingsFile(const std::string& name, TLines& list)
{
    std::error_code ec;
    if (!std::filesystem::exists(SettingsFilePath("", name), ec)) {
        list.clear();
        return;
    }
    ReadSettingsFile(name, list);
}

void ReadOptionalNameList(const std::string& name, TLines& list)
{
    // Read into a local list first, so that an error leaves `list` untouched.
    TLines lines;
    ReadOptionalSettingsFile(name, lines);
    list.clear();
    for (const auto& line : lines)
        if (std::string entry = Trim(line); !entry.empty())
            list.push_back(std::move(entry));
}

std::string UserSettingsFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/quillmont";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.config/quillmont";
    return {};
}

std::string SettingsFolder(bool userFolderWhenNone)
{
    std::error_code ec;
    // A "defines.dat" alone does not make the current directory the settings folder; only these
    // two files count.
    if (!userFolderWhenNone || std::filesystem::exists(SettingsFilePath("", kSystemUnitsFile), ec) ||
        std::filesystem::exists(SettingsFilePath("", kSearchPathsFile), ec))
        return {};
    const std::string folder = UserSettingsFolder();
    if (folder.empty())
        return {};
    std::filesystem::create_directories(folder, ec);
    // Success is judged by whether a folder stands there now, which also accepts one that existed
    // before.
    if (!std::filesystem::is_directory(folder, ec))
        throw CannotCreateFile(folder);
    for (const char* name : {kSystemUnitsFile, kSearchPathsFile, kDefinesFile}) {
        const std::string path = SettingsFilePath(folder, name);
        if (std::filesystem::exists(path, ec))
            continue;
        // Committing without writing any bytes leaves an empty file.
        TFileWriter file(path);
        file.Commit();
    }
    return folder;
}

void StartSession(TScanner& scanner, const std::function<void(const std::string&)>& onError, bool userFolderWhenNone)
{
    scanner.HideSystemUnits = scanner.AutoScan = scanner.AutoExpand = true;
    scanner.PascalSyntax = false;
    std::string folder;
    try {
        folder = SettingsFolder(userFolderWhenNone);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    // In the current directory a file is named as the user knows it, "sysunits.dat".
    auto file = [&](const char* name) { return folder.empty() ? std::string(name) : SettingsFilePath(folder, name); };
    TLines units;
    try {
        ReadSettingsFile(file(kSystemUnitsFile), units);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    // Reached after a failed read too; the scanner is then given an empty list.
    scanner.SetSystemUnits(std::move(units));
    // ReadSettingsFile keeps old entries when it fails, so clearing first is what turns an
    // unreadable file into an empty list.
    scanner.SearchPaths.clear();
    try {
        ReadSettingsFile(file(kSearchPathsFile), scanner.SearchPaths);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    scanner.DefineSettings.clear();
    try {
        ReadOptionalSettingsFile(file(kDefinesFile), scanner.DefineSettings);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    auto names = [&](const char* name, TLines& into) {
        try {
            ReadOptionalNameList(file(name), into);
        } catch (const TQmError& e) {
            onError(e.what());
        }
    };
    std::error_code ec;
    const std::filesystem::path start = folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(folder);
    // Entries are made absolute against `start` right after the read: with settings in
    // /home/u/proj, "../lib" becomes /home/u/lib, while an absolute entry keeps its own root.
    names(kPackagesFile, scanner.ProjectOptions.PackageFolders);
    // The folders mean what they meant where the settings are, wherever a build runs.
    for (auto& entry : scanner.ProjectOptions.PackageFolders)
        entry = std::filesystem::absolute(start / entry, ec).lexically_normal().string();
    names(kScopesFile, scanner.UnitScopes);
    scanner.StartDirectory = start.string();
}
