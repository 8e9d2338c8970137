/*
 * Appends folders, defines, unit scopes and status lines to the settings record it was given, in
 * the order of the calls. One map serves as the set of what was already taken: a letter before the
 * key (U, I, D, S, M) keeps the kinds apart, so one folder can be both a unit folder and an
 * include folder.
 */
#include "projects/SettingsBuilder.h"

#include "core/Strings.h"

void TSettingsBuilder::UnitFolder(const std::string& folder, const std::string& what)
{
    if (seen_.emplace("U" + folder, true).second) {
        s_.UnitFolders.push_back(folder);
        s_.Taken.push_back("Unit folder: " + folder + (what.empty() ? "" : " (" + what + ")"));
    }
}

void TSettingsBuilder::IncludeFolder(const std::string& folder, const std::string& what)
{
    if (seen_.emplace("I" + folder, true).second) {
        s_.IncludeFolders.push_back(folder);
        s_.Taken.push_back("Include folder: " + folder + (what.empty() ? "" : " (" + what + ")"));
    }
}

void TSettingsBuilder::Define(const std::string& define, const std::string& what)
{
    // Only the name before '=' makes the key, so after "LEVEL=1" a later "level=2" is dropped.
    // Without '=' the whole text is the name.
    const std::size_t eq = define.find('=');
    if (seen_.emplace("D" + UpperCase(define.substr(0, eq)), true).second) {
        s_.Defines.push_back(define);
        s_.Taken.push_back("Define: " + define + (what.empty() ? "" : " (" + what + ")"));
    }
}

void TSettingsBuilder::Scope(const std::string& scope, const std::string& what)
{
    if (seen_.emplace("S" + UpperCase(scope), true).second) {
        s_.UnitScopes.push_back(scope);
        s_.Taken.push_back("Unit scope: " + scope + (what.empty() ? "" : " (" + what + ")"));
    }
}

void TSettingsBuilder::UnknownMacros(const std::vector<std::string>& names, const std::string& value)
{
    for (const auto& name : names)
        if (seen_.emplace("M" + UpperCase(name), true).second)
            Status("Unknown macro $(" + name + "): folder " + value + " left out");
}

void TSettingsBuilder::Status(const std::string& line)
{
    s_.Status.push_back(line);
    s_.Taken.push_back(line);
}
