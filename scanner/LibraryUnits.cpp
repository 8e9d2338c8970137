/*
 * Tells which unit names belong to a compiler's own library, and how the units of a scanned tree
 * were looked up. For an "fpc-" target the way leads from the installation found on this machine,
 * through its configuration file or else its standard folders, to a list of unit folders whose
 * .ppu files give the names; if that yields none, a shipped list stands in. A "delphi-" target
 * takes its shipped list at once. ForTarget builds the library of a target on first use and keeps
 * it. TLibraryNodes works apart from this: it follows the scanner's resolutions and reads those
 * added since its last call.
 */
#include "scanner/LibraryUnits.h"

#include "scanner/Scanner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

// The shipped lists, made from resources/library/*.txt when the program is built.
extern const char* const kFpcLibraryList;
extern const char* const kDelphiLibraryList;

namespace {

/// The unit scopes of a current Delphi: a unit of the library is also known by the rest of
/// its name after one of them (System.Win.Registry as Win.Registry and Registry).
const std::vector<std::string_view> kDelphiScopes = {
    "System", "System.Win", "Winapi", "Vcl", "Vcl.Imaging", "Vcl.Touch", "Vcl.Samples", "Vcl.Shell",
    "Data", "Data.Win", "Datasnap", "Datasnap.Win", "Web", "Web.Win", "Soap", "Soap.Win",
    "Xml", "Xml.Win", "Bde", "FMX", "IBX"};

char Lower(char c) { return TFoldedText::Lower(c); }

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view start)
{
    return s.size() >= start.size() && TFoldedText::Equal(s.substr(0, start.size()), start);
}

/// `s` with every `macro` (letter case ignored) replaced by `value`, left to right.
void ReplaceMacro(std::string& s, std::string_view macro, std::string_view value)
{
    const std::string lowerMacro = LowerCase(macro);
    std::size_t from = 0;
    for (;;) {
        // The lowered copy has the same length as `s`, so a position found in it fits `s`; it is
        // made anew on each turn because a replacement shifts what follows.
        const std::string lower = LowerCase(s);
        const std::size_t at = lower.find(lowerMacro, from);
        if (at == std::string::npos)
            return;
        s.replace(at, macro.size(), value);
        // Going on behind the inserted value keeps a value that contains the macro's own name from
        // being replaced without end.
        from = at + value.size();
    }
}

/// The folder with one slash at the end cut off, as the compiler's paths are compared here.
std::string Normal(const fs::path& p)
{
    std::string s = p.lexically_normal().string();
    // lexically_normal leaves the slash at the end of "/a/b/"; the size test keeps the root "/"
    // from becoming empty.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool IsFolder(const std::string& path)
{
    // With an error code the test answers false for a path that cannot be examined, instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

/// The subfolders of `folder` in name order.
std::vector<std::string> Subfolders(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_directory(e))
            out.push_back(it->path().filename().string());
    }
    // A directory is listed in no particular order; sorting makes the folders a '*' stands for
    // come out the same on each run.
    std::sort(out.begin(), out.end());
    return out;
}

/// Reads fpc.cfg files as the compiler's option reader does, keeping the unit folders.
class TFpcConfigReader {
public:
    // #define and #undef lines change the reader's own defines_, not those of `install`. `install`
    // is kept by reference and must outlive the reader.
    explicit TFpcConfigReader(const TFpcInstall& install) : install_(install), defines_(install.Defines) {}

    void ReadFile(const std::string& name)
    {
        // An #include line comes back here through ReadLines, so the limit of 16 files open at
        // once also ends a file that includes itself.
        if (++depth_ > 16) {
            --depth_;
            return;
        }
        std::string file;
        // Folders named by #cfgdir lines so far are tried first, in their order; a name found in
        // none of them is taken as a path, a relative one from the working directory.
        for (const auto& folder : configFolders_)
            if (IsFile(folder + "/" + name)) {
                file = folder + "/" + name;
                break;
            }
        if (file.empty())
            file = Absolute(name);
        std::ifstream in(file, std::ios::binary);
        // On Linux a folder can be opened as a stream without an error, hence the second test.
        if (in && !IsFolder(file))
            ReadLines(in);
        --depth_;
    }

    // The unit folders in the order they were met, each once; the caller takes them when ReadFile
    // is done.
    std::vector<std::string> Folders;

private:
    /// The compiler's line trim: blanks, tabs and commas at both ends.
    static std::string_view RemoveSeparators(std::string_view s)
    {
        auto sep = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
        while (!s.empty() && sep(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && sep(s.back()))
            s.remove_suffix(1);
        return s;
    }
    /// The name at the start of `s` (letters, digits, '_' and '-'), taken off `s`.
    static std::string_view TakeName(std::string_view& s)
    {
        std::size_t n = 0;
        while (n < s.size() && (std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_' || s[n] == '-'))
            ++n;
        std::string_view name = s.substr(0, n);
        s.remove_prefix(n);
        return name;
    }

    void ReadLines(std::istream& in)
    {
        // skip[level]: the lines at this depth of conditional blocks are not read.
        constexpr int maxLevel = 15;
        bool skip[maxLevel + 1] = {};
        int level = 0;
        std::string raw;
        while (std::getline(in, raw)) {
            // getline leaves the '\r' of a Windows line end, which would otherwise stick to the
            // last name or folder of the line.
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            // `line` and the names taken from it point into `raw`, so they are good only until the
            // next getline.
            std::string_view line = RemoveSeparators(raw);
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '-') {
                if (!skip[level])
                    Option(line);
                continue;
            }
            if (line[0] != '#')
                continue;
            line.remove_prefix(1);
            const std::string directive = LowerCase(TakeName(line));
            if (directive == "section") {
                line = RemoveSeparators(line);
                // A section lasts until the next #section line. Inside an open conditional block
                // the directive has no effect.
                const std::string name(TakeName(line));
                // As the compiler has it: a COMMON section is skipped too.
                if (level == 0)
                    skip[0] = !defines_.IsDefined(name) || LowerCase(name) == "common";
            } else if (directive == "ifdef" || directive == "ifndef") {
                line = RemoveSeparators(line);
                if (level >= maxLevel)
                    return; // the compiler stops here
                const bool defined = defines_.IsDefined(TakeName(line));
                ++level;
                // A block within a skipped one is skipped whatever its own name says. Otherwise,
                // with X undefined, "#ifdef X" sets the flag and "#ifndef X" clears it.
                skip[level] = skip[level - 1] || (directive == "ifdef" ? !defined : defined);
            } else if (directive == "else") {
                // An #else without an open block ends the reading of this file; the folders kept
                // before it remain.
                if (level == 0)
                    return;
                // The flag is turned round for the other branch, but under a skipped parent both
                // branches stay skipped.
                skip[level] = skip[level - 1] || !skip[level];
            } else if (directive == "endif") {
                skip[level] = false;
                if (level == 0)
                    return;
                --level;
            } else if (skip[level]) {
                // The section and conditional directives come before this test because they must
                // be followed in skipped lines too, or `level` would lose count. The ones below
                // act only where lines are read.
                continue;
            } else if (directive == "define" || directive == "undef") {
                line = RemoveSeparators(line);
                const std::string_view name = TakeName(line);
                if (name.empty())
                    continue;
                if (directive == "define")
                    defines_.Define(name);
                else
                    defines_.Undefine(name);
            } else if (directive == "include" || directive == "cfgdir") {
                // The one character after the directive's name is its separator.
                if (!line.empty())
                    line.remove_prefix(1);
                std::string name = Replaced(std::string(line));
                // An included file is read at once, with the defines as they stand here, and what
                // it defines or adds to configFolders_ still holds for the lines after the
                // #include.
                if (directive == "include")
                    ReadFile(name);
                else
                    for (const auto& folder : Split(name))
                        configFolders_.push_back(folder);
            }
        }
    }

    void Option(std::string_view option)
    {
        // The letter case counts here: "-Fu" names unit folders, while "-FU" or "-Fi" are other
        // options and are passed over.
        if (option.size() < 3 || option[1] != 'F' || option[2] != 'u')
            return;
        for (const auto& folder : Split(Replaced(std::string(option.substr(3)))))
            AddFolder(folder);
    }

    /// The compiler's macros, then $NAME$ environment variables while they are set.
    std::string Replaced(std::string s) const
    {
        ReplaceMacro(s, "$FPCVERSION", install_.Version);
        ReplaceMacro(s, "$FPCFULLVERSION", FullVersion());
        ReplaceMacro(s, "$FPCCPU", install_.Cpu);
        ReplaceMacro(s, "$FPCOS", install_.Os);
        ReplaceMacro(s, "$FPCTARGET", install_.Cpu + "-" + install_.Os);
        ReplaceMacro(s, "$FPCMEMORYMODEL", "flat");
        for (std::size_t i = s.find('$'); i != std::string::npos;) {
            const std::size_t end = s.find('$', i + 1);
            if (end == std::string::npos || !install_.Environment)
                break;
            // In "$HOME$/units" `i` is 0 and `end` is 5: the name is the four characters between,
            // and the replacement covers six, both dollar signs included.
            const std::string name = s.substr(i + 1, end - i - 1);
            const std::optional<std::string> value = install_.Environment(name);
            if (!value)
                break; // an unset variable stays, and ends the replacing
            s.replace(i, end - i + 1, *value);
            i = s.find('$');
        }
        return s;
    }

    /// "30202" for "3.2.2".
    std::string FullVersion() const
    {
        std::string out;
        std::size_t start = 0;
        for (int part = 0; part < 3; ++part) {
            const std::size_t dot = install_.Version.find('.', start);
            std::string n = install_.Version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // The first part keeps its length, the later ones are filled up to two digits:
            // "3.10.0" gives "31000". A version of two parts ends early, "3.2" giving "302".
            if (part > 0 && n.size() < 2)
                n.insert(0, 2 - n.size(), '0');
            out += n;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return out;
    }

    /// The folders of a path list: ';' and ':' part them, each trimmed and unquoted, `~` and
    /// relative ones made absolute.
    std::vector<std::string> Split(const std::string& list) const
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find_first_of(";:", start);
            if (end == std::string::npos)
                end = list.size();
            std::string part = std::string(RemoveBlanks(std::string_view(list).substr(start, end - start)));
            if (part.size() >= 2 && part.front() == '\'' && part.back() == '\'') {
                part = part.substr(1, part.size() - 2);
                // Two quotes within a quoted part stand for one. In "it''s" `q` is 2: one quote is
                // erased there, and the search goes on at 3, behind the one that stays.
                for (std::size_t q = part.find("''"); q != std::string::npos; q = part.find("''", q + 1))
                    part.erase(q, 1);
            }
            // Empty parts add nothing, so "/a;;/b:" gives just two folders.
            if (!part.empty())
                out.push_back(Absolute(part));
            start = end + 1;
        }
        return out;
    }
    static std::string_view RemoveBlanks(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    }

    std::string Absolute(std::string path) const
    {
        std::replace(path.begin(), path.end(), '\\', '/');
        // Only "~" alone or before a slash means the home folder. "~name/units", or "~" while HOME
        // is unset, is treated as a relative path like others.
        if (path.size() >= 1 && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
            const std::optional<std::string> home = install_.Environment ? install_.Environment("HOME") : std::nullopt;
            if (home)
                path = *home + path.substr(1);
        }
        std::error_code ec;
        return Normal(fs::absolute(path, ec));
    }

    void AddFolder(const std::string& folder)
    {
        const std::size_t star = folder.find('*');
        if (star == std::string::npos) {
            // A folder that does not exist is dropped without a message.
            if (IsFolder(folder))
                Keep(folder);
            return;
        }
        // The folder part before the '*', and what follows the '*'.
        const std::size_t cut = folder.rfind('/', star);
        const std::string prefix = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
        const std::string suffix = folder.substr(star + 1);
        for (const auto& sub : Subfolders(prefix.empty() ? "." : prefix)) {
            const std::string path = Normal(prefix + sub + suffix);
            // Without a suffix the path is one of the subfolders just listed, so it needs no
            // second look at the disk.
            if (suffix.empty() || IsFolder(path))
                Keep(path);
        }
    }

    void Keep(const std::string& folder)
    {
        // The first mention decides a folder's place in the order; later ones are ignored.
        if (std::find(Folders.begin(), Folders.end(), folder) == Folders.end())
            Folders.push_back(folder);
    }

    const TFpcInstall& install_;
    TDefines defines_;
    std::vector<std::string> configFolders_;
    int depth_ = 0;
};

bool IsVersion(std::string_view s)
{
    // Accepts numbers parted by single dots, with at least one dot: "3.2" and "3.2.2" pass, while
    // "3", "3.", ".2" and "3.2.2-rc1" do not.
    int dots = 0;
    bool digit = false;
    for (char c : s) {
        if (c == '.') {
            if (!digit)
                return false;
            ++dots;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return digit && dots >= 1;
}

/// Version texts compared by their numbers: "3.10.0" after "3.2.2".
bool VersionBefore(const std::string& a, const std::string& b)
{
    // Both texts must hold only digits and dots, which IsVersion ensures for the caller here. A
    // missing part counts as 0, so neither of "3.2" and "3.2.0" comes before the other. For
    // "3.2.2" and "3.10.0" the second turn compares 2 with 10, where a comparison as text would
    // put '1' before '2'.
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
            x = x * 10 + (a[i++] - '0');
        while (j < b.size() && b[j] != '.')
            y = y * 10 + (b[j++] - '0');
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    return false;
}

std::optional<std::string> Environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // An unset variable and one set to nothing stay distinct: Replaced stops at the first but puts
    // in the empty text of the second.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::unique_ptr<TLibraryUnits> ShippedList(const char* text, const std::vector<std::string_view>& scopes, const char* name)
{
    auto library = std::make_unique<TLibraryUnits>(TLibraryUnits::FromNames(text, scopes));
    library->SetSource(name);
    return library;
}

std::unique_ptr<TLibraryUnits> LibraryOfTarget(std::string_view target)
{
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    if (target.rfind("delphi-", 0) == 0)
        return ShippedList(kDelphiLibraryList, kDelphiScopes, "shipped list delphi.txt");
    // A target of neither family gets a library without names, so Contains answers false for it.
    if (target.rfind("fpc-", 0) != 0)
        return std::make_unique<TLibraryUnits>();
    auto library = std::make_unique<TLibraryUnits>(LibraryOfUnitFolders(FpcUnitFolders(SystemFpcInstall(target))));
    // No installation, or one without compiled units for this target, leaves the count at 0.
    if (library->Count() == 0)
        return ShippedList(kFpcLibraryList, {}, "shipped list fpc.txt");
    return library;
}

} // namespace

const TLibraryUnits& TLibraryUnits::ForTarget(std::string_view target)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TLibraryUnits>, std::less<>> libraries;
    // The lock is held while a library is built, so threads asking for the same target at once
    // build it a single time. The price is that the first call for an "fpc-" target, which reads
    // folders, holds up callers for other targets too.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = libraries.find(target);
    if (it == libraries.end())
        it = libraries.emplace(std::string(target), LibraryOfTarget(target)).first;
    // The map owns each library through a pointer and no entry is removed or replaced, so the
    // reference stays good after the lock is released.
    return *it->second;
}

TLibraryUnits TLibraryUnits::FromNames(std::string_view text, const std::vector<std::string_view>& scopes)
{
    TLibraryUnits library;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view name = text.substr(start, end - start);
        // Moved on before the `continue` below, so that a blank or comment line is not read again.
        start = end + 1;
        // Control characters are trimmed along with blanks, which also takes care of a '\r' at the
        // line's end.
        while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
            name.remove_prefix(1);
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
            name.remove_suffix(1);
        if (name.empty() || name[0] == '#')
            continue;
        library.Add(name);
        // The loop does not stop at the first scope that fits, since one scope can be the start of
        // another. The dot test keeps "Data" from matching "Database.Tools", and the size test
        // rules out an empty rest.
        for (std::string_view scope : scopes)
            if (name.size() > scope.size() + 1 && name[scope.size()] == '.' && StartsWithNoCase(name, scope))
                library.Add(name.substr(scope.size() + 1));
    }
    return library;
}

bool TLibraryUnits::Contains(std::string_view unit) const
{
    // find with the hash given reads the table only: lookups may come from several threads.
    return names_.find(unit, names_.Hash(unit)) != names_.end();
}

void TLibraryUnits::Add(std::string_view unit)
{
    if (!unit.empty())
        names_.emplace(unit, true);
}

TFpcInstall SystemFpcInstall(std::string_view target)
{
    TFpcInstall install;
    install.Environment = Environment;
    TargetDefines(target, install.Defines);
    // "fpc-OS-CPU", or "fpc-win64" / "fpc-win32".
    std::string_view rest = target.substr(std::min<std::size_t>(target.size(), 4));
    // These two targets name no processor, so it is filled in here. "fpc-linux-x86_64" reaches the
    // last branch with "linux-x86_64" and is cut at the first dash into Os "linux" and Cpu
    // "x86_64".
    if (rest == "win64") {
        install.Cpu = "x86_64";
        install.Os = "win64";
    } else if (rest == "win32") {
        install.Cpu = "i386";
        install.Os = "win32";
    } else if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        install.Os = rest.substr(0, dash);
        install.Cpu = rest.substr(dash + 1);
    }
    const std::string program = install.Cpu == "i386" ? "ppc386" : install.Cpu == "aarch64" ? "ppca64" : "ppcx64";
    const std::string multiarch = install.Cpu == "i386" ? "i386-linux-gnu" : install.Cpu + "-linux-gnu";
    install.StandardFolders = {"/usr/lib/" + multiarch + "/fpc", "/usr/lib/fpc", "/usr/local/lib/fpc"};
    if (const auto path = Environment("PATH")) {
        std::size_t start = 0;
        while (start <= path->size()) {
            std::size_t end = path->find(':', start);
            if (end == std::string::npos)
                end = path->size();
            const std::string candidate = path->substr(start, end - start) + "/" + program;
            start = end + 1;
            std::error_code ec;
            if (path->empty() || !IsFile(candidate))
                continue;
            // The program found in PATH may be a link. If /usr/bin/ppcx64 points to
            // /usr/lib/fpc/3.2.2/ppcx64, the compiler's folder becomes /usr/lib/fpc/3.2.2, whose
            // last part gives the version below.
            const fs::path real = fs::canonical(candidate, ec);
            if (ec)
                continue;
            install.CompilerFolder = real.parent_path().string();
            break;
        }
    }
    // The compiler lives in a folder named after its version (/usr/lib/fpc/3.2.2/ppcx64).
    const std::string folderName = fs::path(install.CompilerFolder).filename().string();
    if (IsVersion(folderName)) {
        install.Version = folderName;
    } else {
        // With no version in the compiler's path, or no compiler found, the highest version that
        // has a "units" folder is taken from the standard folders together: 3.2.2 wins over 3.0.4
        // wherever each of them lies.
        for (const auto& folder : install.StandardFolders)
            for (const auto& sub : Subfolders(folder))
                if (IsVersion(sub) && IsFolder(folder + "/" + sub + "/units") &&
                    (install.Version.empty() || VersionBefore(install.Version, sub)))
                    install.Version = sub;
    }
    return install;
}

std::string FpcConfigFile(const TFpcInstall& install)
{
    // An unset variable and an empty one are treated alike here, both as not given.
    auto env = [&](const char* name) {
        std::optional<std::string> v = install.Environment ? install.Environment(name) : std::nullopt;
        return v ? *v : std::string();
    };
    std::vector<std::string> candidates;
    if (const std::string home = env("HOME"); !home.empty())
        candidates.push_back(home + "/.fpc.cfg");
    std::string configPath = env("PPC_CONFIG_PATH");
    // PPC_CONFIG_PATH takes the place of the folder beside the compiler rather than adding to it.
    // For the compiler folder /usr/lib/fpc/3.2.2 that one is /usr/lib/fpc/etc.
    if (configPath.empty() && !install.CompilerFolder.empty())
        configPath = install.CompilerFolder + "/../etc";
    if (!configPath.empty())
        candidates.push_back(configPath + "/fpc.cfg");
    // The order of the candidates is their rank: the first that exists is used alone, and the
    // files are not merged.
    candidates.push_back(install.SystemConfigFolder + "/fpc.cfg");
    // Folder names are taken apart as text, as the compiler expands them: bin/.. needs no bin.
    for (const auto& c : candidates)
        if (IsFile(Normal(c)))
            return Normal(c);
    // The empty name tells FpcUnitFolders to turn to the standard folders.
    return std::string();
}

std::vector<std::string> FpcConfigUnitFolders(const std::string& file, const TFpcInstall& install)
{
    TFpcConfigReader reader(install);
    reader.ReadFile(file);
    // Folders is a member of a local object, which a plain return would copy; the move hands its
    // contents over.
    return std::move(reader.Folders);
}

std::vector<std::string> FpcUnitFolders(const TFpcInstall& install)
{
    std::vector<std::string> folders;
    auto keep = [&](const std::string& folder) {
        if (IsFolder(folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    const std::string target = install.Cpu + "-" + install.Os;
    // Once there is a configuration file, its folders and the RTL folder are the whole answer,
    // even if none of them exists. The standard folders are searched only without such a file.
    if (const std::string config = FpcConfigFile(install); !config.empty()) {
        for (const auto& folder : FpcConfigUnitFolders(config, install))
            keep(folder);
        // The compiler's own RTL folder, searched after the configuration's.
        std::optional<std::string> fpcDir = install.Environment ? install.Environment("FPCDIR") : std::nullopt;
        // FPCDIR decides when it is set and not empty; otherwise the folder follows from the
        // version, the one under /usr/local being preferred if it exists.
        if ((!fpcDir || fpcDir->empty()) && !install.Version.empty())
            fpcDir = IsFolder("/usr/local/lib/fpc/" + install.Version) ? "/usr/local/lib/fpc/" + install.Version
                                                                        : "/usr/lib/fpc/" + install.Version;
        if (fpcDir && !fpcDir->empty())
            keep(Normal(*fpcDir + "/units/" + target + "/rtl"));
        return folders;
    }
    if (install.Version.empty())
        return folders;
    for (const auto& base : install.StandardFolders) {
        const std::string units = base + "/" + install.Version + "/units/" + target;
        // The units lie one level down, in a folder per package such as units/x86_64-linux/rtl, so
        // the subfolders are kept and not the target's folder itself.
        for (const auto& sub : Subfolders(units))
            keep(units + "/" + sub);
    }
    return folders;
}

TLibraryUnits LibraryOfUnitFolders(const std::vector<std::string>& folders)
{
    TLibraryUnits library;
    std::string source;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // "sysutils.ppu" gives "sysutils", and the extension may be in any letter case. The
            // size test leaves out a file named just ".ppu" and keeps the subtraction from going
            // below zero.
            if (name.size() > 4 && TFoldedText::Equal(std::string_view(name).substr(name.size() - 4), ".ppu"))
                library.Add(std::string_view(name).substr(0, name.size() - 4));
        }
        // A folder is listed in the source text even when it could not be read or held no units.
        source += (source.empty() ? "" : ";") + folder;
    }
    library.SetSource(std::move(source));
    return library;
}

TUnitLookup TLibraryNodes::LookupOf(const TScanner& scanner, const TTreeNode* node)
{
    // Nodes without a unit record are the root and loaded ones: no lookup of this build made them.
    if (!node || !node->Info || !scanner.PascalBuild())
        return TUnitLookup::Other;
    // A build clears the tree and starts the lookups anew; within one the lookups only grow.
    if (scanner_ != &scanner || generation_ != scanner.Tree.Generation() || resolutions_ > scanner.Resolutions.size()) {
        // Another scanner, another generation or fewer resolutions than were already read show
        // that the stored answers belong to an earlier build, so reading starts again from the
        // first resolution.
        units_.clear();
        scanner_ = &scanner;
        generation_ = scanner.Tree.Generation();
        resolutions_ = 0;
    }
    // A unit not found is looked up again where it is named again: the last lookup counts.
    // Units named by a path are left out: their names do not say which unit they are.
    for (; resolutions_ < scanner.Resolutions.size(); ++resolutions_) {
        const TScanner::TResolution& r = scanner.Resolutions[resolutions_];
        if (r.Name.find_first_of("/\\") != std::string::npos)
            continue;
        // A path that was found outweighs the library mark; only without one does the mark choose
        // between Library and Missing.
        const TUnitLookup lookup = !r.Path.empty() ? TUnitLookup::Other : r.Library ? TUnitLookup::Library : TUnitLookup::Missing;
        const std::string_view unit = UnitNameOf(r.Name);
        // A known name is overwritten even by Other, so a unit found at a later lookup no longer
        // counts as missing. A new name with Other is not stored, as its absence gives the same
        // answer at the end.
        if (auto known = units_.find(unit, units_.Hash(unit)); known != units_.end())
            known->second = lookup;
        else if (lookup != TUnitLookup::Other)
            units_.emplace(unit, lookup);
    }
    const std::string_view text = node->Text();
    if (units_.size() == 0 || text.find_first_of("/\\") != std::string_view::npos)
        return TUnitLookup::Other;
    // Both the resolutions and the node's text go through UnitNameOf, so that they meet under the
    // same key.
    const std::string_view unit = UnitNameOf(text);
    const auto known = units_.find(unit, units_.Hash(unit));
    return known == units_.end() ? TUnitLookup::Other : known->second;
}
