#include "projects/ProjectSettings.h"

#include "core/Errors.h"
#include "core/Strings.h"
#include "core/TextLines.h"
#include "projects/ProjectXml.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && LowerCase(text.substr(text.size() - tail.size())) == tail;
}

} // namespace

std::string InvalidProjectFile(const std::string& name, const std::string& reason)
{
    return "Invalid project file " + name + ": " + reason;
}

bool IsProjectFile(std::string_view fileName)
{
    return EndsWithNoCase(fileName, ".lpi") || EndsWithNoCase(fileName, ".lpk") ||
           EndsWithNoCase(fileName, ".dproj") || EndsWithNoCase(fileName, ".dpk");
}

TProjectSettings ReadProjectFile(const std::string& fileName, const TProjectOptions& options)
{
    TProjectSettings settings;
    std::error_code ec;
    settings.ProjectFile = fs::absolute(fileName, ec).lexically_normal().string();
    try {
        if (EndsWithNoCase(fileName, ".lpi") || EndsWithNoCase(fileName, ".lpk"))
            ReadLazarusProject(fileName, options, settings);
        else if (EndsWithNoCase(fileName, ".dproj"))
            ReadDelphiProject(fileName, options, settings);
        else if (EndsWithNoCase(fileName, ".dpk"))
            ReadDelphiPackage(fileName, settings);
        else
            throw TQmError(InvalidProjectFile(fileName, "not a project file"));
    } catch (const TProjectBoundError& e) {
        throw TQmError(InvalidProjectFile(fileName, e.what()));
    }
    return settings;
}

void LoadProjectXml(const std::string& fileName, pugi::xml_document& doc)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw CannotOpenFile(fileName);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxProjectFileSize)
        throw TQmError(InvalidProjectFile(fileName, "larger than " + std::to_string(kMaxProjectFileSize >> 20) + " MB"));
    const std::string bytes = ReadFileBytes(fileName);
    if (bytes.size() > kMaxProjectFileSize) // grew since it was measured
        throw TQmError(InvalidProjectFile(fileName, "larger than " + std::to_string(kMaxProjectFileSize >> 20) + " MB"));
    // No DOCTYPE is read, so no entity is ever declared, let alone expanded. Line ends inside
    // attribute values stay: a conditionals script ends its // comments there.
    const unsigned flags = pugi::parse_default & ~(pugi::parse_doctype | pugi::parse_wconv_attribute);
    pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), flags);
    if (!result)
        throw TQmError(InvalidProjectFile(fileName, std::string(result.description()) + " at offset " +
                                                        std::to_string(result.offset)));
    if (!doc.document_element())
        throw TQmError(InvalidProjectFile(fileName, "no root element"));
}

std::string Slashed(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string AbsoluteIn(const std::string& base, std::string_view path)
{
    fs::path p(Slashed(path));
    if (p.is_relative())
        p = fs::path(base) / p;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

std::vector<std::string> SplitList(std::string_view text, char separator)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string part = Trim(text.substr(start, end - start));
        if (!part.empty())
            out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

void TExpansionBudget::Charge(std::size_t valueSize, std::size_t bytes)
{
    if (valueSize > kMaxExpandedValue)
        throw TProjectBoundError("a value expands to more than " + std::to_string(kMaxExpandedValue >> 20) + " MB");
    spent_ += bytes;
    if (spent_ > kMaxExpansionWork)
        throw TProjectBoundError("values expand to more than " + std::to_string(kMaxExpansionWork >> 20) + " MB in all");
}

std::string ExpandMacros(std::string_view text, const std::function<bool(std::string_view, std::string&)>& lookup,
                         std::vector<std::string>* unknown, TExpansionBudget* budget)
{
    std::string out;
    auto append = [&](std::string_view part) {
        if (budget)
            budget->Charge(out.size() + part.size(), part.size());
        out.append(part);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find("$(", i);
        if (open == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        std::size_t close = text.find(')', open + 2);
        if (close == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        append(text.substr(i, open - i));
        std::string_view name = text.substr(open + 2, close - open - 2);
        std::string value;
        if (lookup(name, value)) {
            append(value); // a value is not expanded again: no macro can expand itself forever
        } else {
            append(text.substr(open, close + 1 - open));
            if (unknown)
                unknown->emplace_back(name);
        }
        i = close + 1;
    }
    return out;
}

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

void ReadCustomOptions(std::string_view options, const std::string& base, TSettingsBuilder& into,
                       const std::string& what, std::string* mode)
{
    std::string text = Slashed(options);
    // Tabs and line ends separate options as blanks do.
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    for (const std::string& part : SplitList(text, ' ')) {
            if (part.size() > 2 && part.compare(0, 2, "-d") == 0) {
                std::string define = part.substr(2);
                if (std::size_t assign = define.find(":="); assign != std::string::npos)
                    define = define.substr(0, assign) + "=" + define.substr(assign + 2);
                into.Define(define, what);
            } else if (part.size() > 3 && part.compare(0, 3, "-Fu") == 0) {
                into.UnitFolder(AbsoluteIn(base, part.substr(3)), what);
            } else if (part.size() > 3 && part.compare(0, 3, "-Fi") == 0) {
                into.IncludeFolder(AbsoluteIn(base, part.substr(3)), what);
            } else if (part.size() > 2 && part.compare(0, 2, "-M") == 0 && mode) {
                *mode = LowerCase(part.substr(2)); // the last -M given is the one the compiler keeps
            }
    }
}
