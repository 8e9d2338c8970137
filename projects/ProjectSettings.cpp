// Reads a project file by the reader its extension names: each reader has a header and source
// of its own (LazarusProject, DelphiProject), built on LoadProjectXml, ExpandMacros and a
// TSettingsBuilder that collects what it takes.
#include "projects/ProjectSettings.h"

#include "core/Errors.h"
#include "core/Strings.h"
#include "projects/DelphiProject.h"
#include "projects/LazarusProject.h"
#include "projects/MacroExpansion.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string InvalidProjectFile(const std::string& name, const std::string& reason)
{
    return "Invalid project file " + name + ": " + reason;
}

bool IsProjectFile(std::string_view fileName)
{
    return EndsWithIgnoringCase(fileName, ".lpi") || EndsWithIgnoringCase(fileName, ".lpk") ||
           EndsWithIgnoringCase(fileName, ".dproj") || EndsWithIgnoringCase(fileName, ".dpk");
}

TProjectSettings ReadProjectFile(const std::string& fileName, const TProjectOptions& options)
{
    TProjectSettings settings;
    std::error_code ec;
    settings.ProjectFile = fs::absolute(fileName, ec).lexically_normal().string();
    try {
        if (EndsWithIgnoringCase(fileName, ".lpi") || EndsWithIgnoringCase(fileName, ".lpk"))
            ReadLazarusProject(fileName, options, settings);
        else if (EndsWithIgnoringCase(fileName, ".dproj"))
            ReadDelphiProject(fileName, options, settings);
        else if (EndsWithIgnoringCase(fileName, ".dpk"))
            ReadDelphiPackage(fileName, settings);
        else
            throw TQmError(InvalidProjectFile(fileName, "not a project file"));
    } catch (const TProjectBoundError& e) {
        throw TQmError(InvalidProjectFile(fileName, e.what()));
    }
    return settings;
}
