/*
 * Finds the source files of library units that are present only in compiled form, for one
 * processor and system. Find reads the compiled units in the given folders and notes which source
 * package each belongs to. FileOf and FindInclude then look names up in a listing of that package,
 * made on first use and kept, so that a source tree is walked only when something in it is wanted.
 * Unit names are compared in upper case and file names in lower case, and both sides of each
 * lookup must be converted alike.
 */
#include "analysis/LibrarySources.h"

#include "core/Strings.h"
#include "core/TextLines.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Folders holding the variant of a source for one operating system or processor.
constexpr std::string_view SystemFolders[] = {
    "aix", "amicommon", "amiga", "android", "aros", "atari", "beos", "bsd", "darwin", "dragonfly", "embedded",
    "emx", "freebsd", "freertos", "gba", "go32v2", "haiku", "iphonesim", "java", "linux", "macos", "macosx",
    "morphos", "msdos", "nativent", "nds", "netbsd", "netware", "netwlibc", "openbsd", "os2", "os2commn",
    "palmos", "qnx", "sinclairql", "solaris", "symbian", "unix", "wasi", "watcom", "wii", "win", "win16",
    "win32", "win64", "wince", "zxspectrum",
};
// Folder names are put in lower case before they are looked up, so entries here must be lower case
// to match.
constexpr std::string_view ProcessorFolders[] = {
    "aarch64", "arm", "avr", "i386", "i8086", "jvm", "m68k", "mips", "mipsel", "powerpc", "powerpc64",
    "riscv32", "riscv64", "sparc", "sparc64", "wasm32", "x86", "x86_64", "xtensa", "z80",
};
// Folders whose sources are no part of a package's units.
constexpr std::string_view OtherFolders[] = {"demo", "demos", "example", "examples", "test", "tests", "utils"};
// Systems that may use a folder named "bsd". Each is also in UnixSystems, so a "unix" folder suits
// them too, with a lower score (2 against 3).
constexpr std::string_view BsdSystems[] = {"darwin", "dragonfly", "freebsd", "iphonesim", "netbsd", "openbsd"};
constexpr std::string_view UnixSystems[] = {"aix",     "android", "beos",    "darwin",  "dragonfly", "freebsd", "haiku",
                                            "iphonesim", "linux", "netbsd", "openbsd", "qnx",       "solaris"};

template <std::size_t N> bool In(const std::string_view (&list)[N], std::string_view word)
{
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// How well a file of the folders `parts` fits a build for `cpu` and `os`: -1 when it is meant
// for another system or processor or is no part of the units, else higher for a closer fit.
int Fit(const std::vector<std::string>& parts, std::string_view cpu, std::string_view os)
{
    int fit = 0;
    // The scores of nested folders add up, and one unsuitable folder rejects the file whatever the
    // others gave. For x86_64 and linux, "linux/x86_64" gives 4 + 2 = 6, "unix" 2, "inc" 0 and
    // "win32" -1.
    for (const std::string& part : parts) {
        if (In(OtherFolders, part))
            return -1;
        if (In(SystemFolders, part)) {
            if (part == os)
                fit += 4;
            else if (part == "win" && (os == "win32" || os == "win64" || os == "wince"))
                fit += 3;
            else if (part == "bsd" && In(BsdSystems, os))
                fit += 3;
            else if (part == "unix" && In(UnixSystems, os))
                fit += 2;
            else
                return -1;
        } else if (In(ProcessorFolders, part)) {
            if (part == cpu)
                fit += 2;
            else if (part == "x86" && (cpu == "i386" || cpu == "x86_64"))
                fit += 1;
            else
                return -1;
        }
    }
    return fit;
}

std::string Lower(std::string text)
{
    // Changes ASCII letters only, so the result does not depend on the locale and the bytes of
    // other characters stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every file under `root` that fits the build, by lower-case file name: the best fit, then the
// shortest path, then the first in name order.
std::unordered_map<std::string, std::string> ListFiles(const std::string& root, std::string_view cpu, std::string_view os)
{
    std::unordered_map<std::string, std::pair<int, std::string>> best;
    std::error_code ec;
    // The error code keeps an unreadable folder from throwing. If the walk itself fails it ends
    // there, and the files found so far are used.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path& path = it->path();
        std::vector<std::string> parts;
        // Only the folders below the root are judged, so a source tree that itself lies in a
        // folder called "test" or "win32" is not rejected. A file directly in the root gives the
        // part ".", which is in no list.
        for (const fs::path& p : path.parent_path().lexically_relative(root))
            parts.push_back(Lower(p.string()));
        const int fit = Fit(parts, cpu, os);
        if (fit < 0)
            continue;
        const std::string name = Lower(path.filename().string());
        auto [slot, added] = best.try_emplace(name, fit, path.string());
        const auto& [oldFit, oldPath] = slot->second;
        // The order in which a directory is read is unspecified; these ties make the choice the
        // same on every run. A better fit wins even with a longer path.
        if (!added && (fit > oldFit || (fit == oldFit && (path.string().size() < oldPath.size() ||
                                                          (path.string().size() == oldPath.size() && path.string() < oldPath)))))
            slot->second = {fit, path.string()};
    }
    std::unordered_map<std::string, std::string> files;
    for (auto& [name, found] : best)
        files.emplace(name, std::move(found.second));
    return files;
}

} // namespace

TLibrarySources TLibrarySources::Find(const std::string& root, const std::vector<std::string>& unitFolders,
                                      std::string_view cpu, std::string_view os)
{
    TLibrarySources sources;
    sources.cpu_ = cpu;
    sources.os_ = os;
    std::error_code ec;
    // The result then knows no units or packages, and FileOf answers with an empty string for
    // every name.
    if (root.empty() || !fs::is_directory(root, ec))
        return sources;
    for (const std::string& folder : unitFolders) {
        fs::path normal = fs::path(folder).lexically_normal();
        // A folder written with a closing slash has an empty last part, so the package name has to
        // come from its parent path.
        if (normal.filename().empty())
            normal = normal.parent_path();
        const std::string package = normal.filename().string();
        // The package is named by the last part of the unit folder: ".../fcl-base" leads to
        // packages/fcl-base, while "rtl" lies directly under the root.
        const std::string packageRoot = package == "rtl" ? root + "/rtl" : root + "/packages/" + package;
        if (!fs::is_directory(packageRoot, ec))
            continue;
        if (std::find(sources.roots_.begin(), sources.roots_.end(), packageRoot) == sources.roots_.end())
            sources.roots_.push_back(packageRoot);
        // The stem of each .ppu file is taken as a unit name. When two folders hold the same unit,
        // the first one in unitFolders keeps it.
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec))
            if (Lower(it->path().extension().string()) == ".ppu")
                sources.units_.try_emplace(UpperCase(it->path().stem().string()), packageRoot);
    }
    // Longest first, because FindInclude stops at the first root that contains the file; a package
    // inside another must be met before the outer one.
    std::sort(sources.roots_.begin(), sources.roots_.end(),
              [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    return sources;
}

const std::unordered_map<std::string, std::string>& TLibrarySources::FilesOf(const std::string& packageRoot) const
{
    // The lock is held while the files are listed, so a second thread wanting the same package
    // waits instead of walking it again. The reference outlives the lock: standard maps keep
    // entries in place when others are added, and a filled entry is not changed here.
    std::lock_guard<std::mutex> lock(*mutex_);
    auto [slot, added] = files_.try_emplace(packageRoot);
    if (added)
        slot->second = ListFiles(packageRoot, cpu_, os_);
    return slot->second;
}

std::string TLibrarySources::FpcSourceRoot(std::string_view version)
{
    std::vector<std::string> candidates;
    // An empty variable counts as unset. It comes first in the list, so it takes precedence over
    // the standard places.
    if (const char* env = std::getenv("FPCSRC"); env && *env)
        candidates.emplace_back(env);
    if (!version.empty()) {
        const std::string v(version);
        candidates.push_back("/usr/share/fpcsrc/" + v);
        candidates.push_back("/usr/local/share/fpcsrc/" + v);
        candidates.push_back("/usr/lib/fpc/" + v + "/src");
        candidates.push_back("/usr/local/lib/fpc/" + v + "/src");
    }
    std::error_code ec;
    // A candidate counts only if it has an "rtl" folder; a variable pointing elsewhere is passed
    // over and the next place is tried.
    for (const std::string& c : candidates)
        if (fs::is_directory(c + "/rtl", ec))
            return c;
    return {};
}

std::string TLibrarySources::FileOf(std::string_view unit) const
{
    auto it = units_.find(UpperCase(unit));
    if (it == units_.end())
        return {};
    const auto& files = FilesOf(it->second);
    const std::string stem = Lower(std::string(unit));
    // With both name.pp and name.pas in the package, the .pp file is returned, whichever fits the
    // build better.
    for (const char* ext : {".pp", ".pas"}) {
        auto f = files.find(stem + ext);
        if (f != files.end())
            return f->second;
    }
    return {};
}

bool TLibrarySources::FindInclude(std::string_view name, const std::string& includer, std::string& path,
                                  std::string& bytes) const
{
    std::string wanted(name);
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    if (wanted.empty())
        return false;
    // A name without an extension is looked for as written, then as .inc, .pp and .pas.
    const std::size_t slash = wanted.rfind('/');
    // The dot is looked for after the last slash only, so "../inc/defs" counts as having no
    // extension and is also tried as "../inc/defs.inc".
    const bool bare = wanted.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
    std::vector<std::string> forms{wanted};
    if (bare)
        for (const char* ext : {".inc", ".pp", ".pas"})
            forms.push_back(wanted + ext);
    const std::string folder = fs::path(includer).parent_path().string();
    // The place the name itself points to, seen from the including file, comes before the package
    // listing. Only there do the folders written in the name count.
    for (const std::string& form : forms) {
        const std::string candidate = form.front() == '/' ? form : folder + "/" + form;
        if (TryReadFileBytes(candidate, bytes)) {
            path = candidate;
            return true;
        }
    }
    for (const std::string& root : roots_) {
        // The character after the root must be a slash, so a file under "packages/fcl-base2" is
        // not taken for one of "packages/fcl-base".
        if (includer.compare(0, root.size(), root) != 0 || (includer.size() > root.size() && includer[root.size()] != '/'))
            continue;
        const auto& files = FilesOf(root);
        for (const std::string& form : forms) {
            // Folders in the name are dropped here: "../inc/Defs.inc" is looked up as "defs.inc"
            // and gives the file that fits the build best.
            auto it = files.find(Lower(fs::path(form).filename().string()));
            if (it != files.end() && TryReadFileBytes(it->second, bytes)) {
                path = it->second;
                return true;
            }
        }
        // Only the package of the including file is searched; a file of the same name in another
        // package is not used.
        return false;
    }
    return false;
}
