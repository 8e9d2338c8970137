#include "analysis/UnusedUnits.h"

#include "analysis/LibrarySources.h"
#include "analysis/UnitGraph.h"
#include "core/Strings.h"
#include "core/TextLines.h"
#include "pascal/NameUses.h"
#include "pascal/UnitSymbols.h"
#include "scanner/Scanner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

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

// For each module, for each unit its clauses name (by index into `modules`, -1 when not read):
// whether the compiler was still compiling that unit when it finished the module. It starts at
// `first`, then takes each module not reached yet in order (those `compiledBefore` it does not
// compile), and compiles a unit in full, its clauses' units first in the order they are named,
// the first time a clause names it. A unit named again while under way lends what its interface
// declared so far: its initialization is not known yet, and the compiler counts it unused even
// when it has some. A unit named while it still reads its interface's clause has nothing to
// lend: the compiler starts it afresh there, and the first start ends unfinished when that one
// is done. An explicit stack: chains of uses run thousands of units deep.
std::vector<std::vector<bool>> StillCompiling(const std::vector<TModuleSymbols>& modules,
                                              const std::vector<std::vector<int>>& usedIndex, std::size_t first,
                                              const std::vector<bool>& compiledBefore)
{
    enum : std::uint8_t { NotStarted, InterfaceUses, InterfaceDone, Done };
    std::vector<std::uint8_t> state(modules.size(), NotStarted);
    for (std::size_t m = 0; m < modules.size(); ++m)
        if (compiledBefore[m])
            state[m] = Done;
    // A unit may be started afresh several times; the limit guards against clauses that would
    // restart one another without end (code the compiler rejects).
    std::size_t restarts = 0;
    const std::size_t restartLimit = 64 * modules.size() + 64;
    std::vector<std::vector<bool>> still(modules.size());
    struct TFrame {
        std::size_t Module, Next;
    };
    std::vector<TFrame> stack;
    auto compile = [&](std::size_t start) {
        state[start] = InterfaceUses;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            const std::size_t m = frame.Module;
            if (state[m] == Done) { // a start overtaken by a fresh one
                stack.pop_back();
                continue;
            }
            const std::vector<TUsedUnit>& uses = modules[m].Uses;
            if (state[m] == InterfaceUses && (frame.Next == uses.size() || !uses[frame.Next].InInterface))
                state[m] = InterfaceDone;
            if (frame.Next < uses.size()) {
                const int j = usedIndex[m][frame.Next++];
                if (j < 0 || static_cast<std::size_t>(j) == m)
                    continue;
                const auto u = static_cast<std::size_t>(j);
                if (state[u] == NotStarted || (state[u] == InterfaceUses && restarts++ < restartLimit)) {
                    state[u] = InterfaceUses;
                    stack.push_back({u, 0});
                }
                continue;
            }
            std::vector<bool>& open = still[m];
            open.assign(uses.size(), false);
            for (std::size_t i = 0; i < uses.size(); ++i) {
                const int j = usedIndex[m][i];
                open[i] = j >= 0 && static_cast<std::size_t>(j) != m && state[static_cast<std::size_t>(j)] != Done;
            }
            state[m] = Done;
            stack.pop_back();
        }
    };
    if (first < modules.size())
        compile(first);
    for (std::size_t m = 0; m < modules.size(); ++m)
        if (state[m] == NotStarted)
            compile(m);
    return still;
}

// Calls work(i) for each i below `count`, spread over the processors; each i once. The first
// exception a call throws is thrown again here once all threads are done.
template <typename TWork> void ForEachOnProcessors(std::size_t count, const TWork& work)
{
    const std::size_t threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, count});
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    auto run = [&] {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                work(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failed);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Counts the files done for a progress call, from any thread; throws TCancelled once the call
// asks to stop.
struct TCancelled {};
class TPassProgress {
public:
    explicit TPassProgress(const TUnusedProgress& report) : report_(report) {}
    void Expect(std::size_t files) { total_ += files; }
    void Done()
    {
        const std::uint64_t done = ++done_;
        if (report_ && !report_(done, std::max<std::uint64_t>(done, total_)))
            throw TCancelled{};
    }

private:
    const TUnusedProgress& report_;
    std::atomic<std::uint64_t> done_{0}, total_{0};
};

TUnusedUnits FindUnused(TScanner& scanner, const TLibrarySources* librarySources, TPassProgress& pass);

// The places of `files` from the largest file to the smallest: read side by side in that order,
// no processor is left with a large file when the others are done. A file that cannot be
// measured comes last.
std::vector<std::size_t> LargestFirst(const std::vector<std::string>& files)
{
    std::vector<std::pair<std::uintmax_t, std::size_t>> sized;
    sized.reserve(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(files[f], ec);
        sized.emplace_back(ec ? 0 : size, f);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    order.reserve(sized.size());
    for (const auto& s : sized)
        order.push_back(s.second);
    return order;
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

TUnusedUnits FindUnusedUnits(TScanner& scanner, const TUnusedProgress& progress)
{
    const std::string& target = scanner.BuildTarget();
    if (target.rfind("fpc-", 0) != 0)
        return FindUnusedUnits(scanner, nullptr, progress);
    const TFpcInstall install = SystemFpcInstall(target);
    const TLibrarySources sources = TLibrarySources::Find(TLibrarySources::FpcSourceRoot(install.Version),
                                                          FpcUnitFolders(install), install.Cpu, install.Os);
    return FindUnusedUnits(scanner, &sources, progress);
}

TUnusedUnits FindUnusedUnits(TScanner& scanner, const TLibrarySources* librarySources, const TUnusedProgress& progress)
{
    TPassProgress pass(progress);
    try {
        return FindUnused(scanner, librarySources, pass);
    } catch (const TCancelled&) {
        TUnusedUnits cancelled;
        cancelled.Cancelled = true;
        return cancelled;
    }
}

namespace {

TUnusedUnits FindUnused(TScanner& scanner, const TLibrarySources* librarySources, TPassProgress& pass)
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

    // The build compiles each required package through its main unit (NAME.pas beside the
    // package file), which names every unit of the package.
    const std::size_t ownFiles = files.size();
    for (const TProjectSettings::TPackage& package : scanner.Project.RequiredPackages) {
        const std::string folder = package.File.substr(0, package.File.rfind('/') + 1);
        for (const std::string& name : {LowerCase(package.Name), package.Name}) {
            std::error_code ec;
            const std::string file = folder + name + ".pas";
            if (std::filesystem::is_regular_file(file, ec)) {
                if (seen.insert(file).second)
                    files.push_back(file);
                break;
            }
        }
    }
    // The files are read side by side; the scanner finds include files for one at a time.
    std::mutex includes;
    const TSymbolIncludeLoader load = [&](std::string_view name, const std::string& includer, std::string& path,
                                          std::string& bytes) {
        std::lock_guard<std::mutex> lock(includes);
        return scanner.FindIncludeFile(name, includer, path, bytes);
    };
    std::vector<TModuleSymbols> read(files.size());
    std::vector<char> readable(files.size(), 0);
    std::vector<bool> packageMain;
    pass.Expect(files.size());
    const std::vector<std::size_t> order = LargestFirst(files);
    ForEachOnProcessors(files.size(), [&](std::size_t i) {
        const std::size_t f = order[i];
        std::string bytes;
        if (TryReadFileBytes(files[f], bytes)) {
            read[f] = ReadModuleSymbols(bytes, files[f], scanner.Defines, load, scanner.Project.SyntaxMode);
            readable[f] = 1;
        }
        pass.Done();
    });
    // The files read, in place (a module's tables are many: moved only past a file not read).
    std::vector<TModuleSymbols> modules = std::move(read);
    std::vector<std::string> paths = std::move(files);
    std::size_t kept = 0;
    for (std::size_t f = 0; f < modules.size(); ++f)
        if (readable[f]) {
            if (kept != f) {
                modules[kept] = std::move(modules[f]);
                paths[kept] = std::move(paths[f]);
            }
            packageMain.push_back(f >= ownFiles);
            ++kept;
        }
    modules.resize(kept);
    paths.resize(kept);
    found.FilesRead = modules.size();

    std::unordered_map<std::string, std::size_t> units;
    for (std::size_t f = 0; f < modules.size(); ++f)
        if (modules[f].Kind == TModuleKind::Unit && !modules[f].Name.empty())
            units.emplace(UpperCase(modules[f].Name), f);

    // The units a package's main unit names that the scan did not read, from the package's
    // folder and the project's unit folders: what they declare decides whether the main unit
    // needs them. They are not judged themselves.
    std::vector<bool> library(modules.size(), false), packaged(modules.size(), false);
    {
        std::unordered_set<std::string> wanted;
        std::vector<std::string> found;
        for (std::size_t f = 0; f < modules.size(); ++f) {
            if (!packageMain[f])
                continue;
            const std::vector<std::string> own{paths[f].substr(0, paths[f].rfind('/'))};
            for (const TUsedUnit& u : modules[f].Uses) {
                const std::string name = UpperCase(u.Name);
                if (units.count(name) || !wanted.insert(name).second)
                    continue;
                // The first folder holding NAME.pas, else the first holding NAME.pp.
                for (const char* extension : {".pas", ".pp"}) {
                    const auto places = scanner.Locator.FindFileInEach({&own, &scanner.Project.UnitFolders}, u.Name + extension);
                    if (places.empty())
                        continue;
                    if (seen.insert(places.front().Path).second)
                        found.push_back(places.front().Path);
                    break;
                }
            }
        }
        std::vector<TModuleSymbols> got(found.size());
        std::vector<char> ok(found.size(), 0);
        pass.Expect(found.size());
        ForEachOnProcessors(found.size(), [&](std::size_t w) {
            std::string bytes;
            if (TryReadFileBytes(found[w], bytes)) {
                got[w] = ReadModuleSymbols(bytes, found[w], scanner.Defines, load, scanner.Project.SyntaxMode,
                                           TSymbolReading::Declarations);
                ok[w] = got[w].Kind == TModuleKind::Unit && !got[w].Incomplete;
            }
            pass.Done();
        });
        for (std::size_t w = 0; w < found.size(); ++w)
            if (ok[w] && units.emplace(UpperCase(got[w].Name), modules.size()).second) {
                modules.push_back(std::move(got[w]));
                paths.push_back(found[w]);
                packageMain.push_back(false);
                library.push_back(true);
                packaged.push_back(true);
            }
    }

    // The library's units the files name, and those these name in turn, read from their sources
    // where the library has them: what they declare decides whether a file needs them. One whose
    // include files are not all found is not judged (what it declares is not all known).
    if (librarySources && !librarySources->Empty()) {
        std::unordered_set<std::string> tried;
        // Wave by wave: the units that the modules read last name, read side by side.
        for (std::size_t from = 0; from < modules.size();) {
            std::vector<std::string> wave;
            for (std::size_t f = from; f < modules.size(); ++f)
                for (const TUsedUnit& u : modules[f].Uses) {
                    std::string name = UpperCase(u.Name);
                    if (!units.count(name) && tried.insert(name).second)
                        wave.push_back(std::move(name));
                }
            from = modules.size();
            std::vector<TModuleSymbols> got(wave.size());
            std::vector<std::string> gotFiles(wave.size());
            pass.Expect(wave.size());
            ForEachOnProcessors(wave.size(), [&](std::size_t w) {
                std::string file = librarySources->FileOf(wave[w]);
                std::string bytes;
                const bool readable = !file.empty() && TryReadFileBytes(file, bytes);
                pass.Done();
                if (!readable)
                    return;
                bool complete = true;
                const TSymbolIncludeLoader loadLibrary = [&](std::string_view include, const std::string& includer,
                                                             std::string& path, std::string& text) {
                    const bool found = librarySources->FindInclude(include, includer, path, text);
                    complete = complete && found;
                    return found;
                };
                // Library units are not judged: what they declare is all that is wanted of them.
                TModuleSymbols read = ReadModuleSymbols(bytes, file, scanner.Defines, loadLibrary, {},
                                                        TSymbolReading::Declarations);
                if (complete && !read.Incomplete && read.Kind == TModuleKind::Unit) {
                    got[w] = std::move(read);
                    gotFiles[w] = std::move(file);
                }
            });
            for (std::size_t w = 0; w < wave.size(); ++w)
                if (!gotFiles[w].empty() && units.emplace(UpperCase(got[w].Name), modules.size()).second) {
                    modules.push_back(std::move(got[w]));
                    paths.push_back(std::move(gotFiles[w]));
                    library.push_back(true);
                    packaged.push_back(false);
                }
        }
    }

    TSymbolWorld world;
    world.AddAll(modules);
    std::vector<std::vector<int>> usedIndex(modules.size());
    std::string upper; // a used unit's name, upper-cased for `units`
    for (std::size_t f = 0; f < modules.size(); ++f)
        for (const TUsedUnit& u : modules[f].Uses) {
            UpperCaseInto(upper, u.Name);
            auto it = units.find(upper);
            // A package's main unit finds its units in the package's own folders, which the
            // scan did not search: one not read there is not judged, not taken from the library.
            const bool judged = it != units.end() && it->second != f &&
                                !(f < packageMain.size() && packageMain[f] && library[it->second] &&
                                  !packaged[it->second]);
            usedIndex[f].push_back(judged ? static_cast<int>(it->second) : -1);
        }
    // The main program is compiled first; a package's units in the order the files were read.
    // The library's units are compiled already.
    const std::vector<std::vector<bool>> stillCompiling = StillCompiling(modules, usedIndex, 0, library);
    std::vector<std::vector<TUnitNeed>> needs(modules.size());
    pass.Expect(static_cast<std::size_t>(std::count(library.begin(), library.end(), false)));
    ForEachOnProcessors(modules.size(), [&](std::size_t f) {
        if (library[f])
            return;
        pass.Done();
        std::vector<const TModuleSymbols*> used;
        for (int j : usedIndex[f])
            used.push_back(j < 0 ? nullptr : &modules[static_cast<std::size_t>(j)]);
        needs[f] = UnitNeeds(modules[f], used, world);
    });
    // The findings by file, then line: the files in the order of their paths, each file's in
    // the order of their lines (a clause's names in the order written).
    std::vector<std::size_t> byPath;
    std::size_t count = 0;
    for (std::size_t f = 0; f < modules.size(); ++f)
        if (!needs[f].empty()) {
            byPath.push_back(f);
            count += needs[f].size();
        }
    std::sort(byPath.begin(), byPath.end(), [&](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });
    found.Uses.reserve(count);
    for (const std::size_t f : byPath) {
        const TModuleSymbols& m = modules[f];
        const std::size_t first = found.Uses.size();
        for (std::size_t i = 0; i < needs[f].size(); ++i) {
            const TUsedUnit& u = m.Uses[i];
            switch (needs[f][i]) {
            case TUnitNeed::Unknown: ++found.UsesNotJudged; break;
            case TUnitNeed::Unused: found.Uses.push_back({paths[f], u.Line, u.Name, TUnusedKind::NotUsed}); break;
            case TUnitNeed::InitializationOnly:
                // A unit still being compiled when this file was done is one the program holds
                // through the units that named it first: its code runs whether this file names
                // it or not, and the compiler does not know yet that it has any.
                found.Uses.push_back({paths[f], u.Line, u.Name,
                                      stillCompiling[f][i] ? TUnusedKind::NotUsed : TUnusedKind::InitializationOnly});
                break;
            case TUnitNeed::Implementation:
                if (u.InInterface && m.Kind == TModuleKind::Unit)
                    found.Uses.push_back({paths[f], u.Line, u.Name, TUnusedKind::CouldMove});
                break;
            case TUnitNeed::Interface: break;
            }
        }
        std::stable_sort(found.Uses.begin() + static_cast<std::ptrdiff_t>(first), found.Uses.end(),
                         [](const TUnusedUse& a, const TUnusedUse& b) { return a.Line < b.Line; });
    }
    struct TRead {
        std::vector<TModuleSymbols> Modules;
        TSymbolWorld World;
    };
    found.Read = std::make_shared<const TRead>(TRead{std::move(modules), std::move(world)});
    return found;
}

} // namespace

std::string UnusedUnitsText(const TUnusedUnits& found)
{
    std::string out;
    std::size_t size = 0;
    for (const TUnusedUse& u : found.Uses)
        size += u.File.size() + u.Unit.size() + 64;
    out.reserve(size);
    for (const TUnusedUse& u : found.Uses) {
        out += u.File;
        out += '(';
        out += std::to_string(u.Line);
        out += "): unit ";
        out += u.Unit;
        out += ' ';
        out += UnusedKindText(u.Kind);
        out += '\n';
    }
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
