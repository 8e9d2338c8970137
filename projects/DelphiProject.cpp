// Delphi project files (*.dproj, MSBuild XML) and package sources (*.dpk).
#include "projects/ProjectXml.h"

#include "core/Errors.h"
#include "core/Strings.h"
#include "core/TextLines.h"
#include "pascal/PascalTokenizer.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

/// MSBuild properties: names ignore letter case; the global ones (the configuration and the
/// platform chosen) cannot be set by the file.
class TProperties {
public:
    void SetGlobal(const std::string& name, const std::string& value)
    {
        values_[UpperCase(name)] = value;
        globals_.insert(UpperCase(name));
    }
    void Set(const std::string& name, const std::string& value)
    {
        if (!globals_.count(UpperCase(name)))
            values_[UpperCase(name)] = value;
    }
    const std::string* Get(std::string_view name) const
    {
        auto it = values_.find(UpperCase(name));
        return it == values_.end() ? nullptr : &it->second;
    }
    /// `text` with its $(NAME)s expanded: an undefined property is empty in a condition; in a
    /// value it stays as written and is added to `unknown`.
    std::string Expand(std::string_view text, std::vector<std::string>* unknown, std::string_view self = {}) const
    {
        return ExpandMacros(
            text,
            [&](std::string_view name, std::string& value) {
                if (const std::string* v = Get(name)) {
                    value = *v;
                    return true;
                }
                // A property naming itself before it has a value adds nothing.
                if (unknown && UpperCase(name) != UpperCase(self))
                    return false;
                value.clear();
                return true;
            },
            unknown, budget_);
    }
    /// Every expansion is charged to `budget`.
    void SetBudget(TExpansionBudget* budget) { budget_ = budget; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> globals_;
    TExpansionBudget* budget_ = nullptr;
};

/// A condition of MSBuild: 'a'=='b', 'a'!='b', and, or, !, parentheses, Exists('path'),
/// HasTrailingSlash('path'), true, false. What cannot be read counts as false.
class TCondition {
public:
    TCondition(std::string_view text, const TProperties& props, const std::string& folder)
        : t_(text), props_(props), folder_(folder)
    {
    }
    bool Evaluate()
    {
        if (TrimView(t_).empty())
            return true;
        try {
            bool v = Or(0);
            Skip();
            return i_ == t_.size() && v;
        } catch (const Stop&) {
            return false;
        }
    }

private:
    struct Stop {};
    static constexpr int kMaxDepth = 100;

    void Skip()
    {
        while (i_ < t_.size() && static_cast<unsigned char>(t_[i_]) <= ' ')
            ++i_;
    }
    bool Word(const char* w)
    {
        Skip();
        std::size_t n = std::strlen(w);
        if (i_ + n <= t_.size() && UpperCase(t_.substr(i_, n)) == w &&
            (i_ + n == t_.size() || !std::isalnum(static_cast<unsigned char>(t_[i_ + n])))) {
            i_ += n;
            return true;
        }
        return false;
    }
    bool Sym(const char* s)
    {
        Skip();
        if (t_.compare(i_, std::strlen(s), s) == 0) {
            i_ += std::strlen(s);
            return true;
        }
        return false;
    }
    bool Or(int depth)
    {
        if (depth > kMaxDepth)
            throw Stop{};
        bool v = And(depth + 1);
        while (Word("OR"))
            v = And(depth + 1) || v;
        return v;
    }
    bool And(int depth)
    {
        bool v = Not(depth + 1);
        while (Word("AND"))
            v = Not(depth + 1) && v;
        return v;
    }
    bool Not(int depth)
    {
        if (depth > kMaxDepth)
            throw Stop{};
        if (Sym("!"))
            return !Not(depth + 1);
        if (Sym("(")) {
            bool v = Or(depth + 1);
            if (!Sym(")"))
                throw Stop{};
            return v;
        }
        std::string left = Operand();
        if (Sym("=="))
            return Same(left, Operand());
        if (Sym("!="))
            return !Same(left, Operand());
        const std::string upper = UpperCase(left);
        if (upper == "TRUE" || upper == "FALSE")
            return upper == "TRUE";
        throw Stop{};
    }
    static bool Same(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }
    std::string Operand()
    {
        Skip();
        if (i_ < t_.size() && t_[i_] == '\'') {
            std::size_t close = t_.find('\'', i_ + 1);
            if (close == std::string_view::npos)
                throw Stop{};
            std::string v = props_.Expand(t_.substr(i_ + 1, close - i_ - 1), nullptr);
            i_ = close + 1;
            return v;
        }
        for (const char* fn : {"EXISTS", "HASTRAILINGSLASH"}) {
            std::size_t save = i_;
            if (Word(fn) && Sym("(")) {
                std::string arg = Operand();
                if (!Sym(")"))
                    throw Stop{};
                if (std::strcmp(fn, "EXISTS") == 0) {
                    std::error_code ec;
                    return !arg.empty() && fs::exists(AbsoluteIn(folder_, arg), ec) ? "true" : "false";
                }
                return !arg.empty() && (arg.back() == '\\' || arg.back() == '/') ? "true" : "false";
            }
            i_ = save;
        }
        std::size_t start = i_;
        while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '_' || t_[i_] == '.'))
            ++i_;
        if (start == i_)
            throw Stop{};
        return std::string(t_.substr(start, i_ - start));
    }

    std::string_view t_;
    std::size_t i_ = 0;
    const TProperties& props_;
    const std::string& folder_;
};

/// Imports nested deeper than this are no real project: the file is refused.
constexpr int kMaxImportDepth = 32;

/// The evaluation of a project's properties: its PropertyGroups in file order, with the files it
/// imports read in place of their Import elements, each file once.
class TPropertyPass {
public:
    TPropertyPass(TProperties& props, TSettingsBuilder& b, TExpansionBudget& budget)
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
        return TCondition(node.attribute("Condition").as_string(), props_, folder).Evaluate();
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

    TProperties& props_;
    TSettingsBuilder& b_;
    TExpansionBudget& budget_;
    std::set<std::string> imported_;
};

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

    // A configuration or platform chosen is fixed for the whole file; else the file's own
    // default (<Config Condition="'$(Config)'==''">Release</Config>) sets it as it is read.
    TProperties props;
    if (!options.Config.empty())
        props.SetGlobal("Config", options.Config);
    if (!options.Platform.empty())
        props.SetGlobal("Platform", options.Platform);
    props.Set("MSBuildProjectDirectory", folder);
    props.Set("MSBuildProjectFullPath", settings.ProjectFile);
    props.Set("MSBuildProjectName", fs::path(settings.ProjectFile).stem().string());
    props.Set("MSBuildThisFileDirectory", folder + "/");
    const std::size_t chosenAt = settings.Taken.size();

    TExpansionBudget budget;
    props.SetBudget(&budget);
    TPropertyPass pass(props, b, budget);
    pass.File(project, settings.ProjectFile, 0);
    props.SetBudget(nullptr);
    auto chosen = [&](const char* name, const char* fallback) {
        const std::string* value = props.Get(name);
        return value && !TrimView(*value).empty() ? Trim(*value) : std::string(fallback);
    };
    settings.Config = chosen("Config", "Debug");
    settings.Platform = chosen("Platform", "Win32");
    settings.Taken.insert(settings.Taken.begin() + static_cast<std::ptrdiff_t>(chosenAt),
                          {"Configuration: " + settings.Config, "Platform: " + settings.Platform});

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
