// Delphi project files (*.dproj, MSBuild XML) and package sources (*.dpk).
#include "projects/DelphiProject.h"

#include "core/Errors.h"
#include "core/FileLocator.h"
#include "core/Strings.h"
#include "core/TextLines.h"
#include "pascal/PascalTokenizer.h"
#include "projects/MacroExpansion.h"
#include "projects/MsBuildProperties.h"
#include "projects/ProjectXml.h"
#include "projects/SettingsBuilder.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

/// Imports nested deeper than this are no real project: the file is refused.
constexpr int kMaxImportDepth = 32;

/// The evaluation of a project's properties: its PropertyGroups in file order, with the files it
/// imports read in place of their Import elements, each file once.
class TPropertyPass {
public:
    TPropertyPass(TMsBuildProperties& props, TSettingsBuilder& b, TExpansionBudget& budget)
        : props_(props), b_(b), budget_(budget)
    {
    }

    /// Evaluates the elements of the file `file` (absolute), whose root is `project`.
    void File(const pugi::xml_node& project, const std::string& file, int depth)
    {
        imported_.insert(file);
        const std::string folder = FolderOf(file);
        const std::string* before = props_.Get("MSBuildThisFileDirectory");
        const std::string saved = before ? *before : std::string();
        props_.Set("MSBuildThisFileDirectory", folder + "/");
        Elements(project, folder, depth);
        props_.Set("MSBuildThisFileDirectory", saved);
    }

    /// Macros a value names that no property defines.
    std::vector<std::string> Unknown;

private:
    bool Holds(const pugi::xml_node& node, const std::string& folder) const
    {
        return TMsBuildCondition(node.attribute("Condition").as_string(), props_, folder).Evaluate();
    }

    void Elements(const pugi::xml_node& parent, const std::string& folder, int depth)
    {
        for (const pugi::xml_node& node : parent.children()) {
            const std::string_view name = node.name();
            if (node.type() != pugi::node_element || !(name == "PropertyGroup" || name == "Import" || name == "ImportGroup"))
                continue;
            if (!Holds(node, folder))
                continue;
            if (name == "ImportGroup") {
                for (const pugi::xml_node& import : node.children("Import"))
                    if (Holds(import, folder))
                        Import(import, folder, depth);
            } else if (name == "Import") {
                Import(node, folder, depth);
            } else {
                // A group's and a property's condition see the values set before them, and a
                // value naming its own property ($(DCC_Define)) takes its former value.
                for (const pugi::xml_node& prop : node.children()) {
                    if (prop.type() != pugi::node_element || !Holds(prop, folder))
                        continue;
                    props_.Set(prop.name(), props_.Expand(prop.text().as_string(), &Unknown, prop.name()));
                }
            }
        }
    }

    /// An imported file (an option set, targets), relative to the file importing it. A file that
    /// does not exist is left out, as is one imported already.
    void Import(const pugi::xml_node& import, const std::string& folder, int depth)
    {
        const std::string named = Trim(props_.Expand(import.attribute("Project").as_string(), nullptr));
        if (named.empty())
            return;
        const std::string file = AbsoluteIn(folder, named);
        std::error_code ec;
        if (imported_.count(file) || !fs::is_regular_file(file, ec))
            return;
        if (depth >= kMaxImportDepth)
            throw TProjectBoundError("imports nested more than " + std::to_string(kMaxImportDepth) + " deep");
        pugi::xml_document doc;
        try {
            LoadProjectXml(file, doc);
        } catch (const TQmError& e) {
            b_.Status(e.what());
            imported_.insert(file);
            return;
        }
        // Every file read counts as work: many imports of large files are as costly as values.
        const std::size_t size = fs::file_size(file, ec);
        budget_.Charge(0, ec ? 0 : static_cast<std::size_t>(size));
        b_.Taken("Imported: " + file);
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) == "Project")
            File(root, file, depth + 1);
        else
            imported_.insert(file);
    }

    TMsBuildProperties& props_;
    TSettingsBuilder& b_;
    TExpansionBudget& budget_;
    std::set<std::string> imported_;
};

/// The value the file gives `name` when nothing has set it: the first
/// <Config Condition="'$(Config)'==''">Release</Config> of its property groups; else `fallback`.
std::string OwnDefault(const pugi::xml_node& project, const char* name, const char* fallback)
{
    const std::string unset = "'$(" + std::string(name) + ")'==''";
    for (const pugi::xml_node& group : project.children("PropertyGroup"))
        for (const pugi::xml_node& value : group.children(name)) {
            std::string condition = value.attribute("Condition").as_string();
            std::erase(condition, ' ');
            if (condition == unset && !TrimView(value.text().as_string()).empty())
                return Trim(value.text().as_string());
        }
    return fallback;
}

} // namespace

void ReadDelphiProject(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings)
{
    pugi::xml_document doc;
    LoadProjectXml(fileName, doc);
    const pugi::xml_node project = doc.document_element();
    if (std::string_view(project.name()) != "Project")
        throw TQmError(InvalidProjectFile(fileName, "no Project element"));
    const std::string folder = FolderOf(settings.ProjectFile);
    TSettingsBuilder b(settings);
    b.Taken("Project file: " + settings.ProjectFile);

    // The configuration and platform are fixed for the whole file: those chosen, else the
    // file's own defaults, else Debug and Win32.
    settings.Config = !options.Config.empty() ? options.Config : OwnDefault(project, "Config", "Debug");
    settings.Platform = !options.Platform.empty() ? options.Platform : OwnDefault(project, "Platform", "Win32");
    TMsBuildProperties props;
    props.SetGlobal("Config", settings.Config);
    props.SetGlobal("Platform", settings.Platform);
    props.Set("MSBuildProjectDirectory", folder);
    props.Set("MSBuildProjectFullPath", settings.ProjectFile);
    props.Set("MSBuildProjectName", fs::path(settings.ProjectFile).stem().string());
    props.Set("MSBuildThisFileDirectory", folder + "/");
    b.Taken("Configuration: " + settings.Config);
    b.Taken("Platform: " + settings.Platform);

    TExpansionBudget budget;
    props.SetBudget(&budget);
    TPropertyPass pass(props, b, budget);
    pass.File(project, settings.ProjectFile, 0);
    props.SetBudget(nullptr);

    const std::string* main = props.Get("MainSource");
    if (!main || TrimView(*main).empty())
        throw TQmError(InvalidProjectFile(fileName, "no MainSource"));
    settings.MainSource = AbsoluteIn(folder, Trim(*main));
    b.Taken("Main source: " + settings.MainSource);
    settings.Target = UpperCase(settings.Platform) == "WIN64" ? "delphi-win64" : "delphi-win32";

    auto list = [&](const char* name) { return props.Get(name) ? SplitList(*props.Get(name), ';') : std::vector<std::string>{}; };
    auto folders = [&](const char* name, bool unit) {
        for (const std::string& entry : list(name)) {
            if (entry.find("$(") != std::string::npos) {
                std::vector<std::string> unknown;
                ExpandMacros(entry, [](std::string_view, std::string&) { return false; }, &unknown);
                b.UnknownMacros(unknown, entry);
                continue;
            }
            if (unit)
                b.UnitFolder(AbsoluteIn(folder, entry), name);
            else
                b.IncludeFolder(AbsoluteIn(folder, entry), name);
        }
    };
    folders("DCC_UnitSearchPath", true);
    folders("DCC_UnitSearchPath", false); // the compiler looks for include files there too
    folders("DCC_IncludePath", false);
    for (const std::string& define : list("DCC_Define"))
        if (define.find("$(") == std::string::npos)
            b.Define(define, "DCC_Define");
    for (const std::string& scope : list("DCC_Namespace"))
        if (scope.find("$(") == std::string::npos)
            b.Scope(scope, "DCC_Namespace");

    // A package project: its units are those of the package source.
    std::string lower = LowerCase(settings.MainSource);
    if (lower.ends_with(".dpk")) {
        std::error_code ec;
        if (fs::is_regular_file(settings.MainSource, ec))
            ReadDelphiPackage(settings.MainSource, settings);
    }
}

void ReadDelphiPackage(const std::string& fileName, TProjectSettings& settings)
{
    std::error_code ec;
    if (fs::file_size(fileName, ec) > kMaxProjectFileSize && !ec)
        throw TQmError(InvalidProjectFile(fileName, "larger than " + std::to_string(kMaxProjectFileSize >> 20) + " MB"));
    const std::string text = ReadFileBytes(fileName);
    settings.IsPackage = true;
    if (settings.MainSource.empty()) {
        settings.MainSource = settings.ProjectFile;
        settings.Target = "delphi-win32";
        settings.Taken.push_back("Project file: " + settings.ProjectFile);
    }
    TPascalTokenizer lex(std::string_view(text).substr(0, text.find('\0')));
    std::string clause; // "REQUIRES" or "CONTAINS" while inside one
    std::string required;
    TProjectSettings::TUnit unit;
    bool dotted = false; // the unit's name ends in a dot: its next word goes on
    for (TPascalToken tok = lex.Next(); tok.Kind != TPascalTokenKind::End; tok = lex.Next()) {
        const bool word = tok.Kind == TPascalTokenKind::Identifier;
        if (clause.empty()) {
            if (word && (SameKeyword(tok.Text, "REQUIRES") || SameKeyword(tok.Text, "CONTAINS")))
                clause = UpperCase(tok.Text);
            continue;
        }
        if (word && !tok.Escaped && SameKeyword(tok.Text, "IN"))
            continue;
        if (word && (unit.Name.empty() || dotted)) {
            unit.Name += tok.Text;
            dotted = false;
        } else if (tok.Kind == TPascalTokenKind::Symbol && tok.Text == "." && !unit.Name.empty()) {
            unit.Name += '.';
            dotted = true;
        } else if (tok.Kind == TPascalTokenKind::String) {
            unit.Path = UnquotePascalString(tok.Text);
        } else if (tok.Kind == TPascalTokenKind::Symbol && (tok.Text == "," || tok.Text == ";")) {
            if (!unit.Name.empty()) {
                if (clause == "CONTAINS")
                    settings.PackageUnits.push_back(unit);
                else
                    required += (required.empty() ? "" : ", ") + unit.Name;
            }
            unit = {};
            dotted = false;
            if (tok.Text == ";")
                clause.clear();
        }
    }
    if (!required.empty())
        settings.Taken.push_back("Requires: " + required);
    for (const auto& u : settings.PackageUnits)
        settings.Taken.push_back("Contains: " + u.Name + (u.Path.empty() ? "" : " in '" + u.Path + "'"));
}
