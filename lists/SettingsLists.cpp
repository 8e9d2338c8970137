#include "lists/SettingsLists.h"

#include "core/Errors.h"
#include "core/FileLocator.h"
#include "core/Strings.h"
#include "scanner/Scanner.h"

#include <filesystem>

std::string SettingsFilePath(const std::string& folder, const std::string& name)
{
    std::string path = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    TFileLocator locator;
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
    TLines lines;
    ReadOptionalSettingsFile(name, lines);
    list.clear();
    for (const auto& line : lines)
        if (std::string entry = Trim(line); !entry.empty())
            list.push_back(std::move(entry));
}

void StartSession(TScanner& scanner, const std::function<void(const std::string&)>& onError)
{
    scanner.HideSystemUnits = scanner.AutoScan = scanner.AutoExpand = true;
    scanner.PascalSyntax = false;
    TLines units;
    try {
        ReadSettingsFile(kSystemUnitsFile, units);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    scanner.SetSystemUnits(std::move(units));
    scanner.SearchPaths.clear();
    try {
        ReadSettingsFile(kSearchPathsFile, scanner.SearchPaths);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    scanner.DefineSettings.clear();
    try {
        ReadOptionalSettingsFile(kDefinesFile, scanner.DefineSettings);
    } catch (const TQmError& e) {
        onError(e.what());
    }
    auto names = [&](const char* file, TLines& into) {
        try {
            ReadOptionalNameList(file, into);
        } catch (const TQmError& e) {
            onError(e.what());
        }
    };
    names(kPackagesFile, scanner.ProjectOptions.PackageFolders);
    // The folders mean what they meant where the settings are, wherever a build runs.
    for (auto& folder : scanner.ProjectOptions.PackageFolders)
        folder = std::filesystem::absolute(folder).lexically_normal().string();
    names(kScopesFile, scanner.UnitScopes);
    std::error_code ec;
    scanner.StartDirectory = std::filesystem::current_path(ec).string();
}
