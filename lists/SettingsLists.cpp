#include "lists/SettingsLists.h"

#include "core/Errors.h"
#include "core/FileLocator.h"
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
    std::error_code ec;
    scanner.StartDirectory = std::filesystem::current_path(ec).string();
}
