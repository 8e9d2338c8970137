#pragma once
#include "projects/ProjectSettings.h"

#include <map>
#include <string>
#include <vector>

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
