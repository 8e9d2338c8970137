// Lazarus project (*.lpi) and package (*.lpk) files: XML whose settings sit in Value attributes.
#include "projects/LazarusProject.h"

#include "core/Errors.h"
#include "core/FileLocator.h"
#include "core/Strings.h"
#include "projects/CompilerOptions.h"
#include "projects/LazarusConditionals.h"
#include "projects/MacroExpansion.h"
#include "projects/ProjectXml.h"
#include "projects/SettingsBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

const char* kLazarusFolders[] = {"/usr/lib/lazarus", "/usr/share/lazarus"};
/// A folder tree walked for packages is given up after this many entries.
constexpr std::size_t kMaxWalkEntries = 400000;

std::string ValueOf(const pugi::xml_node& node) { return node.attribute("Value").as_string(); }

/// The process's current directory, or "/" when it has none (it was removed).
std::string CurrentFolder()
{
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string("/") : cwd.string();
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

/// The Lazarus folder: the one given, else a folder holding lcl/ under the usual places (the
/// newest version when several are installed).
std::string FindLazarusDir(const std::string& given)
{
    if (!given.empty())
        return AbsoluteIn(CurrentFolder(), given);
    for (const char* base : kLazarusFolders) {
        if (IsFolder(std::string(base) + "/lcl"))
            return base;
        std::vector<std::string> versions;
        std::error_code ec;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
            if (IsFolder(it->path().string() + "/lcl"))
                versions.push_back(it->path().string());
        if (!versions.empty())
            return *std::max_element(versions.begin(), versions.end());
    }
    return {};
}

/// The SrcOS of a target OS, as the IDE derives it.
std::string SrcOSOf(const std::string& os)
{
    const std::string o = LowerCase(os);
    if (o == "win32" || o == "win64" || o == "wince")
        return "win";
    if (o == "linux" || o == "freebsd" || o == "netbsd" || o == "openbsd" || o == "darwin" || o == "solaris" ||
        o == "haiku" || o == "android" || o == "dragonfly")
        return "unix";
    return {};
}

std::string SrcOS2Of(const std::string& os)
{
    const std::string o = LowerCase(os);
    return o == "freebsd" || o == "netbsd" || o == "openbsd" || o == "darwin" || o == "dragonfly" ? "bsd" : "";
}

/// True when the build mode `mode` is one of `modes`, the Modes of a shared matrix option:
/// names separated by commas (two commas stand for one in a name), letter case ignored. No
/// mode fits an empty list.
bool MatrixModeFits(std::string_view mode, std::string_view modes)
{
    std::string name;
    for (std::size_t i = 0; i <= modes.size(); ++i) {
        if (i < modes.size() && modes[i] == ',' && i + 1 < modes.size() && modes[i + 1] == ',') {
            name += ',';
            ++i;
        } else if (i == modes.size() || modes[i] == ',') {
            if (!mode.empty() && UpperCase(name) == UpperCase(mode))
                return true;
            name.clear();
        } else {
            name += modes[i];
        }
    }
    return false;
}

/// True when `target` fits one pattern of `targets` (comma-separated; * any run, ? one
/// character, ASCII letters in any case) and no pattern written with a leading minus.
bool MatrixTargetFits(std::string_view target, std::string_view targets)
{
    auto fits = [&](std::string_view pattern) {
        auto same = [](char p, char t) {
            return p == '?' || p == t || (std::isalpha(static_cast<unsigned char>(p)) &&
                                          std::toupper(static_cast<unsigned char>(p)) == std::toupper(static_cast<unsigned char>(t)));
        };
        if (pattern.empty())
            return false;
        // Greedy matching with one point to come back to: each * only ever moves forward.
        std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
        while (t < target.size()) {
            if (p < pattern.size() && pattern[p] == '*') {
                star = p++;
                mark = t;
            } else if (p < pattern.size() && same(pattern[p], target[t])) {
                ++p;
                ++t;
            } else if (star != std::string_view::npos) {
                p = star + 1;
                t = ++mark;
            } else {
                return false;
            }
        }
        while (p < pattern.size() && pattern[p] == '*')
            ++p;
        return p == pattern.size();
    };
    if (target.empty())
        return false;
    bool result = false;
    for (std::size_t start = 0; start < targets.size();) {
        std::size_t end = targets.find(',', start);
        if (end == std::string_view::npos)
            end = targets.size();
        std::string_view pattern = targets.substr(start, end - start);
        const bool negated = !pattern.empty() && pattern[0] == '-';
        if (fits(negated ? pattern.substr(1) : pattern)) {
            if (negated)
                return false;
            result = true;
        }
        start = end + 1;
    }
    return result;
}

/// Lazarus packages by name (lower case) in a list of folder trees, each tree walked only when a
/// package is not found in the trees before it.
class TPackageIndex {
public:
    struct TRoot {
        std::string Folder;
        /// How deep below Folder packages are looked for.
        int MaxDepth;
    };
    explicit TPackageIndex(std::vector<TRoot> roots) : roots_(std::move(roots)) {}
    std::string Find(const std::string& name)
    {
        const std::string key = LowerCase(name);
        for (;;) {
            if (auto it = found_.find(key); it != found_.end())
                return it->second;
            if (walked_ >= roots_.size())
                return {};
            Walk(roots_[walked_++]);
        }
    }

private:
    void Walk(const TRoot& root)
    {
        std::map<std::string, std::string> here;
        std::error_code ec;
        fs::recursive_directory_iterator it(root.Folder, fs::directory_options::skip_permission_denied, ec), end;
        std::size_t entries = 0;
        for (; !ec && it != end && entries < kMaxWalkEntries; it.increment(ec), ++entries) {
            const fs::path& p = it->path();
            const std::string leaf = p.filename().string();
            std::error_code sec;
            if (it->is_directory(sec)) {
                // Version-control data and backups hold no package of the build.
                if ((!leaf.empty() && (leaf[0] == '.' || LowerCase(leaf) == "backup")) || it.depth() + 1 >= root.MaxDepth)
                    it.disable_recursion_pending();
                continue;
            }
            if (leaf.size() > 4 && LowerCase(leaf.substr(leaf.size() - 4)) == ".lpk") {
                const std::string key = LowerCase(leaf.substr(0, leaf.size() - 4));
                auto [slot, added] = here.emplace(key, p.string());
                if (!added && p.string() < slot->second)
                    slot->second = p.string(); // of two copies in one tree, the same one every time
            }
        }
        for (auto& [key, path] : here)
            found_.emplace(key, fs::path(path).lexically_normal().string());
    }
    std::vector<TRoot> roots_;
    std::size_t walked_ = 0;
    std::map<std::string, std::string> found_;
};

class TLazarusReader {
public:
    TLazarusReader(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings)
        : fileName_(fileName), options_(options), s_(settings), b_(settings)
    {
    }

    void Read()
    {
        pugi::xml_document doc;
        LoadProjectXml(fileName_, doc);
        const pugi::xml_node config = doc.child("CONFIG");
        const pugi::xml_node package = config.child("Package");
        const pugi::xml_node project = config.child("ProjectOptions");
        if (!package && !project)
            throw TQmError(InvalidProjectFile(fileName_, "neither ProjectOptions nor Package"));
        const std::string folder = FolderOf(s_.ProjectFile);
        s_.Target = "fpc-" + LowerCase(options_.TargetOS) + "-" + LowerCase(options_.TargetCPU);
        if (s_.Target == "fpc-win64-x86_64")
            s_.Target = "fpc-win64";
        lazarusDir_ = FindLazarusDir(options_.LazarusDir);
        macros_ = {{"TARGETOS", options_.TargetOS},       {"TARGETCPU", options_.TargetCPU},
                   {"SRCOS", SrcOSOf(options_.TargetOS)}, {"SRCOS2", SrcOS2Of(options_.TargetOS)},
                   {"LCLWIDGETTYPE", options_.LCLWidgetType}, {"FPCVER", options_.FPCVer},
                   {"PROJPATH", folder}};
        if (!lazarusDir_.empty())
            macros_["LAZARUSDIR"] = lazarusDir_;
        b_.Taken("Project file: " + s_.ProjectFile);
        if (!lazarusDir_.empty())
            b_.Taken("Lazarus folder: " + lazarusDir_);

        std::vector<TDependency> required;
        if (project) {
            ReadProject(config, project, folder);
            required = Required(project.child("RequiredPackages"), folder);
        } else {
            ReadPackageFile(package, folder);
            required = Required(package.child("RequiredPkgs"), folder);
        }
        if (!s_.SyntaxMode.empty())
            b_.Taken("Syntax mode: " + s_.SyntaxMode);
        const std::size_t ownUnits = s_.UnitFolders.size(), ownIncludes = s_.IncludeFolders.size();
        FollowPackages(required, folder);
        // The last matching folder wins: the project's own folders go after its packages', so
        // the project's copy of a unit is the one read.
        std::rotate(s_.UnitFolders.begin(), s_.UnitFolders.begin() + static_cast<std::ptrdiff_t>(ownUnits), s_.UnitFolders.end());
        std::rotate(s_.IncludeFolders.begin(), s_.IncludeFolders.begin() + static_cast<std::ptrdiff_t>(ownIncludes),
                    s_.IncludeFolders.end());
        s_.PackageUnitFolders = s_.UnitFolders.size() - ownUnits;
        s_.PackageIncludeFolders = s_.IncludeFolders.size() - ownIncludes;
    }

private:
    void ReadProject(const pugi::xml_node& config, const pugi::xml_node& project, const std::string& folder)
    {
        // The main source: the unit the project names as its main unit (the first by default).
        // Units are listed as Unit0, Unit1 ... (with a Count) or as Unit elements in order.
        const pugi::xml_node units = project.child("Units");
        const int mainUnit = project.child("General").child("MainUnit") ? project.child("General").child("MainUnit").attribute("Value").as_int(0) : 0;
        std::string main = ValueOf(units.child(("Unit" + std::to_string(mainUnit)).c_str()).child("Filename"));
        if (main.empty() && mainUnit >= 0 && !units.attribute("Count")) {
            int index = 0;
            for (const pugi::xml_node& unit : units.children("Unit"))
                if (index++ == mainUnit) {
                    main = ValueOf(unit.child("Filename"));
                    break;
                }
        }
        if (main.empty())
            for (const pugi::xml_node& unit : units.children()) {
                const std::string name = LowerCase(ValueOf(unit.child("Filename")));
                if (name.size() > 4 && (name.ends_with(".lpr") || name.ends_with(".dpr"))) {
                    main = ValueOf(unit.child("Filename"));
                    break;
                }
            }
        if (main.empty())
            throw TQmError(InvalidProjectFile(fileName_, "no main source"));
        s_.MainSource = AbsoluteIn(folder, main);
        b_.Taken("Main source: " + s_.MainSource);

        // The build mode: its own compiler options, or the project's for the default mode.
        pugi::xml_node options = config.child("CompilerOptions");
        std::string modeName;
        bool chosen = options_.BuildMode.empty();
        for (const pugi::xml_node& mode : project.child("BuildModes").children()) {
            const std::string name = mode.attribute("Name").as_string();
            const bool isDefault = mode.attribute("Default").as_bool();
            const bool wanted = options_.BuildMode.empty() ? isDefault : LowerCase(name) == LowerCase(options_.BuildMode);
            if (!wanted)
                continue;
            chosen = true;
            modeName = name;
            // Any other mode has options of its own: none written means Lazarus's defaults, not
            // the project's.
            if (!isDefault)
                options = mode.child("CompilerOptions");
            for (const pugi::xml_node& macro : mode.child("MacroValues").children())
                if (macro.attribute("Name"))
                    macros_[UpperCase(macro.attribute("Name").as_string())] = macro.attribute("Value").as_string();
            break;
        }
        if (!chosen)
            throw TQmError(InvalidProjectFile(fileName_, "no build mode " + options_.BuildMode));
        if (!modeName.empty())
            b_.Taken("Build mode: " + modeName);
        // The options the project shares among its build modes: IDE macros set before the
        // options are read, custom options after the mode's own.
        std::string matrixOptions;
        const std::string matrixMode = !modeName.empty() ? modeName : "default";
        for (const pugi::xml_node& item : MatrixItems(project.child("BuildModes").child("SharedMatrixOptions"))) {
            const pugi::xml_attribute targets = item.attribute("Targets");
            if (!MatrixModeFits(matrixMode, item.attribute("Modes").as_string()) ||
                !MatrixTargetFits("#project", targets ? targets.as_string() : "*"))
                continue;
            const std::string type = LowerCase(item.attribute("Type").as_string());
            const std::string value = item.attribute("Value").as_string();
            if (type == "idemacro") {
                if (const std::string name = item.attribute("MacroName").as_string(); !name.empty())
                    macros_[UpperCase(name)] = value;
            } else if (type != "outdir" && !Trim(value).empty()) {
                matrixOptions += (matrixOptions.empty() ? "" : " ") + Trim(value);
            }
        }
        ReadCompilerOptions(options, folder, "project", false, matrixOptions);
    }

    /// The items Item1 .. ItemCount of a list of matrix options, in that order.
    static std::vector<pugi::xml_node> MatrixItems(const pugi::xml_node& list)
    {
        const long long count = list.attribute("Count").as_llong(0);
        std::vector<std::pair<long long, pugi::xml_node>> items;
        for (const pugi::xml_node& item : list.children()) {
            const std::string_view name = item.name();
            if (name.size() < 5 || name.size() > 15 || name.substr(0, 4) != "Item" ||
                name.find_first_not_of("0123456789", 4) != std::string_view::npos)
                continue;
            const long long n = std::stoll(std::string(name.substr(4)));
            if (n >= 1 && n <= count)
                items.emplace_back(n, item);
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<pugi::xml_node> out;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (i == 0 || items[i].first != items[i - 1].first) // of two items of one number, the first
                out.push_back(items[i].second);
        return out;
    }

    /// The syntax mode of a set of compiler options as Lazarus passes it (-M): the SyntaxMode
    /// written, ObjFPC when none is; files of options version 1 to 5 say it by their Delphi and
    /// TP compatibility flags.
    static std::string SyntaxModeOf(const pugi::xml_node& options)
    {
        const pugi::xml_node syntax = options.child("Parsing").child("SyntaxOptions");
        const long long version = options.child("Version").attribute("Value").as_llong(0);
        if (version >= 1 && version < 6) {
            if (syntax.child("DelphiCompat").attribute("Value").as_bool())
                return "delphi";
            if (syntax.child("TPCompatible").attribute("Value").as_bool())
                return "tp";
        }
        const std::string mode = Trim(ValueOf(syntax.child("SyntaxMode")));
        return mode.empty() ? "objfpc" : LowerCase(mode);
    }

    void ReadPackageFile(const pugi::xml_node& package, const std::string& folder)
    {
        s_.IsPackage = true;
        s_.MainSource = s_.ProjectFile;
        b_.Taken("Package: " + std::string(ValueOf(package.child("Name"))));
        macros_["PKGDIR"] = folder;
        b_.UnitFolder(folder, "package");
        ReadCompilerOptions(package.child("CompilerOptions"), folder, "package", false, {});
        for (const pugi::xml_node& item : package.child("Files").children()) {
            const std::string file = ValueOf(item.child("Filename"));
            const std::string lower = LowerCase(file);
            if (!(lower.ends_with(".pas") || lower.ends_with(".pp") || lower.ends_with(".p")))
                continue;
            // A file is a unit unless its Type says otherwise (include, text, form ...); a type
            // Lazarus does not know counts as a unit, as it does for Lazarus.
            const std::string type = LowerCase(Trim(ValueOf(item.child("Type"))));
            if (type == "lfm" || type == "lrs" || type == "include" || type == "issues" || type == "text" || type == "binary")
                continue;
            // A unit is named by its file: a UnitName that is not the file's name is not taken.
            const std::string stem = fs::path(WithSlashes(file)).stem().string();
            std::string unit = ValueOf(item.child("UnitName"));
            if (LowerCase(unit) != LowerCase(stem))
                unit = stem;
            s_.PackageUnits.push_back({unit, file});
        }
        seen_.insert(LowerCase(ValueOf(package.child("Name"))));
    }

    /// The folders and defines of one set of compiler options, with `extraOptions` after its own
    /// custom options. For a required package only what it gives its users counts: its folders
    /// and its usage defines. The options of the file itself give its syntax mode.
    void ReadCompilerOptions(const pugi::xml_node& options, const std::string& base, const std::string& what,
                             bool required, const std::string& extraOptions)
    {
        if (!required)
            s_.SyntaxMode = SyntaxModeOf(options);
        const pugi::xml_node paths = options.child("SearchPaths");
        std::string unitPath = ValueOf(paths.child("OtherUnitFiles"));
        std::string incPath = ValueOf(paths.child("IncludeFiles"));
        std::string custom = required ? std::string() : ValueOf(options.child("Other").child("CustomOptions"));
        const std::string script = ValueOf(options.child("Conditionals"));
        if (!script.empty()) {
            bool failed = false;
            auto vars = RunLazarusConditionals(script, macros_, &failed, budget_);
            if (failed)
                b_.Status("Conditionals of " + what + " read only in part");
            auto append = [&](std::string& into, const char* name, const char* separator) {
                if (auto it = vars.find(name); it != vars.end() && !it->second.empty())
                    into += (into.empty() ? "" : separator) + it->second;
            };
            append(unitPath, "UNITPATH", ";");
            append(incPath, "INCPATH", ";");
            append(custom, required ? "USAGECUSTOMOPTIONS" : "CUSTOMOPTIONS", " ");
        }
        if (!extraOptions.empty())
            custom += (custom.empty() ? "" : " ") + extraOptions;
        for (const auto& folder : Folders(unitPath, base))
            b_.UnitFolder(folder, what);
        for (const auto& folder : Folders(incPath, base))
            b_.IncludeFolder(folder, what);
        ReadCustomOptions(Expand(custom), base, b_, what, required ? nullptr : &s_.SyntaxMode);
    }

    std::vector<std::string> Folders(const std::string& list, const std::string& base)
    {
        std::vector<std::string> out;
        for (const std::string& entry : SplitList(list, ';')) {
            std::vector<std::string> unknown;
            std::string expanded = ExpandMacros(entry, Lookup(), &unknown, budget_);
            if (!unknown.empty()) {
                b_.UnknownMacros(unknown, entry);
                continue;
            }
            out.push_back(AbsoluteIn(base, expanded));
        }
        return out;
    }

    std::string Expand(const std::string& text) { return ExpandMacros(text, Lookup(), nullptr, budget_); }

    std::function<bool(std::string_view, std::string&)> Lookup()
    {
        return [this](std::string_view name, std::string& value) {
            auto it = macros_.find(UpperCase(name));
            if (it == macros_.end())
                return false;
            value = it->second;
            return true;
        };
    }

    /// A package required by the project or by a package.
    struct TDependency {
        std::string Name;
        /// The file named by DefaultFilename (absolute), or empty.
        std::string DefaultFile;
        /// DefaultFilename Prefer="True": that file is taken before any search.
        bool Prefer = false;
        /// The folder of the file requiring it.
        std::string Owner;
        /// A package of Free Pascal's own (DependencyType FPMake): its units come with the
        /// compiler, there is no package file to read.
        bool FpMake = false;
    };

    static std::vector<TDependency> Required(const pugi::xml_node& list, const std::string& owner)
    {
        std::vector<TDependency> out;
        for (const pugi::xml_node& item : list.children())
            if (std::string name = ValueOf(item.child("PackageName")); !name.empty()) {
                const pugi::xml_node file = item.child("DefaultFilename");
                const std::string given = Trim(ValueOf(file));
                out.push_back({name, given.empty() ? std::string() : AbsoluteIn(owner, given),
                               file.attribute("Prefer").as_bool(), owner,
                               LowerCase(ValueOf(item.child("DependencyType"))) == "fpmake"});
            }
        return out;
    }

    /// The package file a dependency's DefaultFilename names, when it is NAME.lpk (any letter
    /// case) for the package's NAME and exists; else empty.
    static std::string DefaultFileOf(const TDependency& d)
    {
        const fs::path file(d.DefaultFile);
        if (d.DefaultFile.empty() || LowerCase(file.extension().string()) != ".lpk" ||
            LowerCase(file.stem().string()) != LowerCase(d.Name))
            return {};
        std::error_code ec;
        return fs::is_regular_file(file, ec) ? d.DefaultFile : std::string();
    }

    /// Where a required package is read from, as Lazarus opens a dependency: a preferred default
    /// file, else the packages it knows (the user's package links, then the folder trees
    /// searched), else the default file, else NAME.lpk beside the file requiring it.
    std::string PackageFileOf(const TDependency& d, TPackageIndex& index)
    {
        if (d.Prefer)
            if (std::string file = DefaultFileOf(d); !file.empty())
                return file;
        if (auto link = userLinks_.find(LowerCase(d.Name)); link != userLinks_.end())
            return link->second;
        if (std::string found = index.Find(d.Name); !found.empty())
            return found;
        if (std::string file = DefaultFileOf(d); !file.empty())
            return file;
        std::error_code ec;
        const std::string beside = d.Owner + "/" + d.Name + ".lpk";
        return fs::is_regular_file(beside, ec) ? fs::path(beside).lexically_normal().string() : std::string();
    }

    /// The nearest folder at or above `folder` holding a version-control folder (.git, .hg,
    /// .svn), at most eight levels up and never the home folder or the root; else empty.
    static std::string RepositoryOf(const std::string& folder, const std::string& home)
    {
        std::error_code ec;
        fs::path at(folder);
        for (int level = 0; level < 8 && at.has_relative_path() && at.string() != home; ++level, at = at.parent_path())
            for (const char* mark : {".git", ".hg", ".svn"})
                if (fs::exists(at / mark, ec))
                    return at.string();
        return {};
    }

    /// The user's package links of Lazarus (packagefiles.xml of its configuration folder), each
    /// package name (lower case) to its file, those whose file exists.
    void ReadUserLinks()
    {
        std::string config = options_.LazarusConfigDir;
        if (config.empty())
            if (const char* home = std::getenv("HOME"))
                config = std::string(home) + "/.lazarus";
        const std::string file = config + "/packagefiles.xml";
        std::error_code ec;
        if (config.empty() || !fs::is_regular_file(file, ec))
            return;
        pugi::xml_document doc;
        try {
            LoadProjectXml(file, doc);
        } catch (const TQmError&) {
            return; // links that cannot be read are no links
        }
        for (const pugi::xml_node& item : doc.child("CONFIG").child("UserPkgLinks").children()) {
            const std::string name = ValueOf(item.child("Name")), path = ValueOf(item.child("Filename"));
            if (!name.empty() && !path.empty() && fs::is_regular_file(path, ec))
                userLinks_.emplace(LowerCase(name), path);
        }
    }

    /// Every package the build requires, breadth first, each once (a cycle ends where it meets a
    /// package already taken).
    void FollowPackages(const std::vector<TDependency>& first, const std::string& folder)
    {
        if (first.empty())
            return;
        // The project's own tree first, then the checkout around it (projects keep the packages
        // they bundle beside them), then the folders of packages.dat, then the Lazarus folder:
        // a package bundled with the project wins over Lazarus's copy of it.
        // The checkout is searched only a few levels deep (components/NAME/NAME.lpk), so that a
        // project standing in a large folder does not walk all of it.
        constexpr int kAnyDepth = 1 << 30, kCheckoutDepth = 4;
        std::vector<TPackageIndex::TRoot> roots{{folder, kAnyDepth}};
        const std::string parent = FolderOf(folder);
        const char* home = std::getenv("HOME");
        const std::string homeFolder = home ? AbsoluteIn("/", home) : std::string();
        if (!parent.empty() && parent != "/" && parent != homeFolder)
            roots.push_back({parent, kCheckoutDepth});
        // The repository that holds the project, when it lies further up (app/demo/demo.lpi
        // beside package/package.lpk).
        const std::string repository = RepositoryOf(folder, homeFolder);
        if (!repository.empty() && repository != folder && repository != parent)
            roots.push_back({repository, kCheckoutDepth});
        ReadUserLinks();
        for (const auto& extra : options_.PackageFolders)
            roots.push_back({AbsoluteIn(CurrentFolder(), extra), kAnyDepth});
        if (!lazarusDir_.empty())
            roots.push_back({lazarusDir_, kAnyDepth});
        TPackageIndex index(std::move(roots));

        std::deque<TDependency> queue(first.begin(), first.end());
        while (!queue.empty()) {
            const TDependency dependency = queue.front();
            const std::string& name = dependency.Name;
            queue.pop_front();
            if (!seen_.insert(LowerCase(name)).second)
                continue;
            if (dependency.FpMake) {
                b_.Taken("Package " + name + ": Free Pascal's own, its units come with the compiler");
                continue;
            }
            const std::string path = PackageFileOf(dependency, index);
            if (path.empty()) {
                b_.Status("Can't find package " + name);
                continue;
            }
            b_.Taken("Package " + name + ": " + path);
            s_.RequiredPackages.push_back({name, path});
            pugi::xml_document doc;
            try {
                LoadProjectXml(path, doc);
            } catch (const TQmError& e) {
                b_.Status(e.what());
                continue;
            }
            const pugi::xml_node package = doc.child("CONFIG").child("Package");
            const std::string pkgFolder = FolderOf(path);
            const std::string savedPkgDir = macros_["PKGDIR"];
            macros_["PKGDIR"] = pkgFolder;
            b_.UnitFolder(pkgFolder, name);
            // Each package file has a budget of its own; one that goes past it is left out.
            TExpansionBudget packageBudget;
            TExpansionBudget* const ownBudget = budget_;
            budget_ = &packageBudget;
            try {
                ReadCompilerOptions(package.child("CompilerOptions"), pkgFolder, name, true, {});
                ReadCustomOptions(Expand(ValueOf(package.child("UsageOptions").child("CustomOptions"))), pkgFolder, b_, name);
            } catch (const TProjectBoundError& e) {
                b_.Status(InvalidProjectFile(path, e.what()));
            }
            budget_ = ownBudget;
            macros_["PKGDIR"] = savedPkgDir;
            for (const auto& next : Required(package.child("RequiredPkgs"), pkgFolder))
                queue.push_back(next);
        }
    }

    const std::string& fileName_;
    const TProjectOptions& options_;
    TProjectSettings& s_;
    TSettingsBuilder b_;
    std::string lazarusDir_;
    std::map<std::string, std::string> macros_;
    std::set<std::string> seen_;
    std::map<std::string, std::string> userLinks_;
    TExpansionBudget fileBudget_;
    /// The budget of the file being read: the project's, or a required package's.
    TExpansionBudget* budget_ = &fileBudget_;
};

} // namespace

void ReadLazarusProject(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings)
{
    TLazarusReader(fileName, options, settings).Read();
}
