#include "analysis/UnusedUnits.h"

#include "analysis/UnitGraph.h"
#include "core/Strings.h"
#include "pascal/NameUses.h"
#include "pascal/UnitSymbols.h"
#include "scanner/Scanner.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

} // namespace

const char* UnusedKindText(TUnusedKind kind)
{
    switch (kind) {
    case TUnusedKind::NotUsed: return "not used";
    case TUnusedKind::InitializationOnly: return "used for its initialization only";
    case TUnusedKind::CouldMove: return "could move to implementation";
    }
    return "";
}

TUnusedUnits FindUnusedUnits(TScanner& scanner)
{
    TUnusedUnits found;
    // The files the build read: the main source, then each unit's file, once each.
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    const std::string& main = scanner.Project.MainSource.empty() ? scanner.ProjectFileName : scanner.Project.MainSource;
    if (!main.empty() && !scanner.Project.IsPackage && seen.insert(main).second)
        files.push_back(main);
    const TUnitGraph graph = TUnitGraph::FromScanner(scanner);
    for (const TUnitVertex& v : graph.Vertices)
        if (v.Kind != TVertexKind::vkProject && !v.File.empty() && seen.insert(v.File).second)
            files.push_back(v.File);

    const TSymbolIncludeLoader load = [&scanner](std::string_view name, const std::string& includer, std::string& path,
                                                 std::string& bytes) {
        return scanner.FindIncludeFile(name, includer, path, bytes);
    };
    std::vector<TModuleSymbols> modules;
    modules.reserve(files.size());
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        std::string bytes;
        if (!ReadBytes(file, bytes))
            continue;
        modules.push_back(ReadModuleSymbols(bytes, file, scanner.Defines, load, scanner.Project.SyntaxMode));
        paths.push_back(file);
    }
    found.FilesRead = modules.size();

    TSymbolWorld world;
    std::unordered_map<std::string, const TModuleSymbols*> units;
    for (const TModuleSymbols& m : modules) {
        world.Add(m);
        if (m.Kind == TModuleKind::Unit && !m.Name.empty())
            units.emplace(UpperCase(m.Name), &m);
    }
    for (std::size_t f = 0; f < modules.size(); ++f) {
        const TModuleSymbols& m = modules[f];
        std::vector<const TModuleSymbols*> used;
        for (const TUsedUnit& u : m.Uses) {
            auto it = units.find(UpperCase(u.Name));
            used.push_back(it == units.end() || it->second == &m ? nullptr : it->second);
        }
        const std::vector<TUnitNeed> needs = UnitNeeds(m, used, world);
        for (std::size_t i = 0; i < needs.size(); ++i) {
            const TUsedUnit& u = m.Uses[i];
            switch (needs[i]) {
            case TUnitNeed::Unknown: ++found.UsesNotJudged; break;
            case TUnitNeed::Unused: found.Uses.push_back({paths[f], u.Line, u.Name, TUnusedKind::NotUsed}); break;
            case TUnitNeed::InitializationOnly:
                found.Uses.push_back({paths[f], u.Line, u.Name, TUnusedKind::InitializationOnly});
                break;
            case TUnitNeed::Implementation:
                if (u.InInterface && m.Kind == TModuleKind::Unit)
                    found.Uses.push_back({paths[f], u.Line, u.Name, TUnusedKind::CouldMove});
                break;
            case TUnitNeed::Interface: break;
            }
        }
    }
    std::stable_sort(found.Uses.begin(), found.Uses.end(), [](const TUnusedUse& a, const TUnusedUse& b) {
        return a.File != b.File ? a.File < b.File : a.Line < b.Line;
    });
    return found;
}

std::string UnusedUnitsText(const TUnusedUnits& found)
{
    std::string out;
    for (const TUnusedUse& u : found.Uses)
        out += u.File + "(" + std::to_string(u.Line) + "): unit " + u.Unit + " " + UnusedKindText(u.Kind) + "\n";
    return out;
}

std::string UnusedUnitsJson(const TUnusedUnits& found)
{
    std::string out = "{\"unused\": [";
    bool first = true;
    for (const TUnusedUse& u : found.Uses) {
        out += first ? "\n  {\"file\": " : ",\n  {\"file\": ";
        first = false;
        AppendJsonString(out, u.File);
        out += ", \"line\": " + std::to_string(u.Line) + ", \"unit\": ";
        AppendJsonString(out, u.Unit);
        out += ", \"kind\": ";
        AppendJsonString(out, UnusedKindText(u.Kind));
        out += "}";
    }
    out += first ? "]}\n" : "\n]}\n";
    return out;
}
