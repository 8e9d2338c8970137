/*
 * Describes the last build in short texts read off the scanner, which is left unchanged. The
 * status line and the short defines text are empty while no project file is named, whereas the
 * full list of defines makes no such test. The short text tells the target's defines from the
 * others by comparing them with a fresh set made for the build's target.
 */
#include "analysis/BuildSummary.h"

#include "analysis/UnitGraph.h"
#include "scanner/Scanner.h"

namespace {

std::string Counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// The value of the line "PREFIX: VALUE" of what the project file gave, or empty.
std::string TakenValue(const TProjectSettings& project, const std::string& prefix)
{
    // The colon and blank belong to the match, so "Platform" does not pick up a line starting
    // "Platforms: "; the first match wins.
    for (const std::string& line : project.Taken)
        if (line.starts_with(prefix + ": "))
            return line.substr(prefix.size() + 2);
    return {};
}

} // namespace

std::string BuildStatusText(const TScanner& scanner)
{
    if (scanner.ProjectFileName.empty())
        return {};
    const std::string& file = scanner.ProjectFileName;
    const std::size_t slash = file.find_last_of("/\\");
    std::string text = slash == std::string::npos ? file : file.substr(slash + 1);
    for (const char* prefix : {"Build mode", "Configuration", "Platform"})
        if (std::string value = TakenValue(scanner.Project, prefix); !value.empty())
            text += ", " + value;
    text += ", " + scanner.BuildTarget();
    text += scanner.PascalBuild() ? ", Pascal syntax" : ", line syntax";
    // Shown after every build: counted without building the graph.
    const TUnitGraph::TUnitCounts counts = TUnitGraph::CountUnits(scanner);
    text += ", " + Counted(counts.Units, "unit", "units");
    text += ", " + std::to_string(counts.NotFound) + " not found";
    return text;
}

std::string DefinesSummary(const TScanner& scanner)
{
    if (scanner.ProjectFileName.empty())
        return {};
    TDefines target;
    TargetDefines(scanner.BuildTarget(), target);
    std::string named;
    std::size_t fromTarget = 0;
    for (const auto& [name, value] : scanner.Defines.All()) {
        // Name and value must both agree: a define the target also has, but with another value, is
        // listed by name.
        const std::string* before = target.ValueOf(name);
        if (before && *before == value) {
            ++fromTarget;
            continue;
        }
        named += (named.empty() ? "" : ", ") + name;
    }
    if (fromTarget == 0)
        return named.empty() ? "none" : named;
    // Without names to list, the text is the count alone, with no plus sign.
    return (named.empty() ? "" : named + " + ") + std::to_string(fromTarget) + " of " + scanner.BuildTarget();
}

std::string DefinesList(const TScanner& scanner)
{
    std::string text;
    for (const auto& [name, value] : scanner.Defines.All())
        text += name + (value.empty() ? "" : "=" + value) + "\n";
    return text;
}
