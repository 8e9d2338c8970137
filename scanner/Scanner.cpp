#include "scanner/Scanner.h"

#include "core/Errors.h"
#include "core/HugePages.h"
#include "core/Strings.h"
#include "scanner/LineUsesReader.h"
#include "scanner/PascalUsesReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

bool IsPending(std::string_view text) { return !text.empty() && text.back() == '*'; }

/// ContainsUpperCase(name, ".PAS"), for a name of a few bytes: a byte ORed with 0x20 is p, a or
/// s only when it is that letter in either case. Most names hold no dot at all.
bool HasPasMark(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const char* p = name.data();
    const char* const last = p + name.size() - 4; // the last place a mark can start
    while ((p = static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(last - p) + 1)))) {
        if ((p[1] | 0x20) == 'p' && (p[2] | 0x20) == 'a' && (p[3] | 0x20) == 's')
            return true;
        if (p++ == last)
            break;
    }
    return false;
}

} // namespace

void TScanner::SetSystemUnits(TLines units)
{
    systemUnits_ = std::move(units);
    Tree.ForgetFacts();
    systemPlain_.clear();
    systemPending_.clear();
    for (const auto& e : systemUnits_) {
        std::string upper = UpperCase(e) + ".PAS";
        systemPending_.emplace(upper + "*", true);
        systemPlain_.emplace(std::move(upper), true);
    }
}

TProjectSettings TScanner::ReadProject(const std::string& fileName) const
{
    return IsProjectFile(fileName) ? ReadProjectFile(fileName, ProjectOptions) : TProjectSettings{};
}

void TScanner::BuildProject(const std::string& fileName)
{
    // A project file is read before anything changes: an invalid one leaves all as it was.
    BuildProject(fileName, ReadProject(fileName));
}

void TScanner::BuildProject(const std::string& fileName, TProjectSettings project)
{
    Project = std::move(project);
    scopes_.clear();
    for (const auto* list : {&Project.UnitScopes, &UnitScopes})
        for (const auto& scope : *list)
            if (std::none_of(scopes_.begin(), scopes_.end(), [&](const std::string& s) { return TFoldedText::Equal(s, scope); }))
                scopes_.push_back(scope);
    Locator.ClearCache();
    Tree.Clear();
    lastFinal_ = nullptr;
    pascalBuild_ = PascalSyntax;
    Tree.IndexUnitNames(pascalBuild_);
    Resolutions.clear();
    NodeRecords.clear();
    projectUnitPaths_.clear();
    fileSearch_.clear();
    RootNode = CurrentNode = nullptr;
    ProjectFileName = fileName;
    Defines = TDefines();
    // The target: the one chosen, else the project file's, else the project's default.
    libraryTarget_ = !Target.empty() ? Target : !Project.Target.empty() ? Project.Target : DefaultTarget(fileName);
    library_ = LibraryUnits;
    TargetDefines(libraryTarget_, Defines);
    for (const auto& line : DefineSettings)
        Defines.AddSetting(line);
    for (const auto& line : Project.Defines)
        Defines.AddSetting(line);
    fpcTarget_ = Defines.IsDefined("FPC");
    // The main source's folder is searched after the current one, when it is another folder.
    const std::string& main = Project.MainSource.empty() ? ProjectFileName : Project.MainSource;
    const std::size_t cut = main.find_last_of("/\\");
    mainFolder_ = cut == std::string::npos ? std::string() : main.substr(0, cut == 0 ? 1 : cut);
    std::error_code error;
    if (!mainFolder_.empty() && std::filesystem::equivalent(WithSlashes(mainFolder_), ".", error))
        mainFolder_.clear();
    // The compiler is given the project's own folders before its packages'.
    auto ownFirst = [](const std::vector<std::string>& folders, std::size_t packages, std::vector<std::string>& into) {
        packages = std::min(packages, folders.size());
        into.assign(folders.begin() + static_cast<std::ptrdiff_t>(packages), folders.end());
        into.insert(into.end(), folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(packages));
    };
    ownFirst(Project.UnitFolders, Project.PackageUnitFolders, compilerUnitFolders_);
    ownFirst(Project.IncludeFolders, Project.PackageIncludeFolders, compilerIncludeFolders_);
    AddProjectRoot();
    if (OnStatus)
        for (const auto& status : Project.Status)
            OnStatus(status);
    LoadFile(CurrentFileName);
    // A package's units are those it contains, its file is not scanned; the Pascal syntax reads
    // a Delphi package's contains clause itself, its conditionals included.
    if (Project.IsPackage && !(PascalSyntax && ContainsUpperCase(CurrentFileName, ".DPK"))) {
        for (const auto& unit : Project.PackageUnits) {
            const std::string_view path = TrimView(unit.Path);
            const std::string ext = UpperCase(path.substr(std::min(path.size(), path.rfind('.'))));
            if (ContainsUpperCase(unit.Path, ".PAS"))
                AddFileUnit(unit.Path);
            // The line rules would look for Name.pas: a package's .pp or .p file is its unit's file.
            else if (!pascalBuild_ && (ext == ".PP" || ext == ".P"))
                AddPendingText(std::string(path) + "*", TUnitKind::ukForm);
            else
                AddInterfaceUnit(unit.Name);
        }
    } else {
        ScanCurrentFile();
    }
    if (AutoScan)
        ScanPendingNodes();
}

void TScanner::Rebuild()
{
    if (!ProjectFileName.empty())
        BuildProject(ProjectFileName);
}

void TScanner::ExpandByUser(TTreeNode* node)
{
    if (!node)
        return;
    Locator.ClearCache();
    ExpandNode(node);
}

void TScanner::ShowFileOf(TTreeNode* node)
{
    if (!node)
        return;
    Locator.ClearCache();
    CurrentNode = node;
    LoadUnitFile(node->Text());
}

TScanner::TDetails TScanner::DetailsOf(TTreeNode* node)
{
    CurrentNode = node;
    if (!node)
        return {-1, "No object found"};
    long index = static_cast<long>(Tree.AbsoluteIndex(node));
    if (!node->Info) {
        if (node == RootNode && !Project.ProjectFile.empty()) {
            std::string taken;
            for (const auto& line : Project.Taken)
                taken += (taken.empty() ? "" : "\n") + line;
            return {index, taken};
        }
        return {index, "No object found"};
    }
    std::string message = "Unit Name :" + node->Info->GetName();
    if (pascalBuild_) {
        // A unit's node says Name.pas; the file read may be Name.pp or a project's own path.
        if (std::string file = FileReadFor(node); !file.empty())
            message += "\nFile :" + file;
    }
    return {index, message};
}

std::string TScanner::FileReadFor(const TTreeNode* node) const
{
    const TNodeRecord* record = RecordOf(node);
    if (!record || record->Resolution < 0)
        return std::string();
    return Resolutions[static_cast<std::size_t>(record->Resolution)].Path;
}

void TScanner::AddProjectRoot()
{
    // A project file's root is its main source, the file scanned.
    const std::string& root = Project.MainSource.empty() ? ProjectFileName : Project.MainSource;
    RootNode = Tree.AddChild(nullptr, root, niProject);
    CurrentNode = RootNode;
    CurrentFileName = root;
}

long TScanner::SelectNextLine()
{
    if (CurrentFile.Selected + 1 < CurrentFile.Count())
        return ++CurrentFile.Selected;
    return -1;
}

void TScanner::ScanCurrentFile()
{
    inInterfacePart_ = true;
    includePaths_.clear();
    TLineUsesReader lineRules;
    TPascalUsesReader pascalTokens;
    IUsesReader& reader = pascalBuild_ ? static_cast<IUsesReader&>(pascalTokens) : lineRules;
    std::string joined;
    std::string_view text = CurrentFile.Text();
    if (!pascalBuild_ && text.empty() && CurrentFile.Count() > 0) {
        // The line rules read lines loaded without their bytes as a file of those lines.
        for (std::string_view line : CurrentFile.LineViews())
            joined.append(line).append("\n");
        text = joined;
    }
    const TUsesSource source{text, CurrentFilePath, Defines, Project.SyntaxMode, CurrentNode == RootNode};
    // The file's units are added once it has been read, in the order they came.
    batch_.clear();
    batchHashes_.clear();
    batchTexts_.clear();
    batching_ = true;
    try {
        reader.ReadUses(source, *this);
    } catch (...) {
        AddBatchedUnits();
        throw;
    }
    // The line rules counted the file's lines as they searched its bytes.
    if (!pascalBuild_ && text.data() == CurrentFile.Text().data())
        CurrentFile.KnowCount(static_cast<long>(lineRules.LinesRead()));
    AddBatchedUnits();
    // The whole file was read: the selection rests on its last line.
    CurrentFile.Selected = CurrentFile.Count() - 1;
}

void TScanner::MarkForm()
{
    if (CurrentNode)
        CurrentNode->Icon = niForm;
}

void TScanner::AddSectionUnit(std::string_view name)
{
    if (inInterfacePart_)
        AddInterfaceUnit(name);
    else
        AddImplementationUnit(name);
}

std::string_view TScanner::AppendPendingText(std::string& into, std::string_view name, bool identifier) const
{
    // The Pascal syntax takes a quoted Name.pp or Name.p as it stands (UnitNameOf cuts it).
    std::string_view stem = name;
    const bool pas = identifier || !(HasPasMark(name) || (pascalBuild_ && CutUnitExtension(stem)));
    const std::size_t start = into.size();
    into.append(name);
    if (pas)
        into.append(".pas*", 5);
    else
        into.push_back('*');
    return std::string_view(into).substr(start);
}

void TScanner::AddNamedUnit(std::string_view name, bool identifier, TUnitKind kind)
{
    const std::string_view n = TrimView(name);
    if (n.empty())
        return;
    if (batching_) {
        // The text goes straight into the batch's text: each unit costs one copy of its name.
        const std::string_view pending = AppendPendingText(batchTexts_, n, identifier);
        const std::uint64_t hash = TUnitTree::TextHash(pending);
        // The slot is fetched while the rest of the file is read.
        Tree.FetchSlot(hash);
        batch_.push_back({batchTexts_.size() - pending.size(), pending.size(), kind, inInterfacePart_, hash});
        batchHashes_.push_back(hash);
        return;
    }
    // The name may lie in a reader's buffer, never in textBuffer_.
    textBuffer_.clear();
    AddPendingText(AppendPendingText(textBuffer_, n, identifier), kind);
}

bool TScanner::IsRead(std::string_view lookupName) const
{
    return pascalBuild_ ? Tree.HasReadUnit(UnitNameOf(lookupName)) : Tree.HasReadText(lookupName);
}

void TScanner::AddProjectUnitPath(std::string_view name, std::string_view path)
{
    std::string n = Trim(name), p = Trim(path);
    if (!n.empty() && !p.empty())
        projectUnitPaths_.try_emplace(std::move(n), std::move(p));
}

void TScanner::AddFileUnit(std::string_view name) { AddNamedUnit(name, false, TUnitKind::ukForm); }

void TScanner::AddInterfaceUnit(std::string_view name) { AddNamedUnit(name, pascalBuild_, TUnitKind::ukInterface); }

void TScanner::AddImplementationUnit(std::string_view name)
{
    AddNamedUnit(name, pascalBuild_, TUnitKind::ukImplementation);
}

void TScanner::AddPendingText(std::string_view pending, TUnitKind kind)
{
    const std::uint64_t hash = TUnitTree::TextHash(pending);
    if (batching_) {
        // The slot is fetched while the rest of the file is read.
        Tree.FetchSlot(hash);
        batch_.push_back({batchTexts_.size(), pending.size(), kind, inInterfacePart_, hash});
        batchHashes_.push_back(hash);
        batchTexts_.append(pending);
        return;
    }
    AddPendingText(pending, kind, hash);
}

void TScanner::AddPendingText(std::string_view pending, TUnitKind kind, std::uint64_t hash)
{
    ForgetFactsOfOldTree();
    TUnitTree::TTextEntry* entry = Tree.Entry(pending, hash);
    if (kind == TUnitKind::ukImplementation) {
        // Already in the tree, read or still pending: add it without the mark, never read from here.
        TUnitTree::TTextEntry* plain = Tree.Unmarked(entry);
        if (pascalBuild_ ? TUnitTree::UnitHasNodes(plain) : TUnitTree::HasNodes(plain) || TUnitTree::HasNodes(entry)) {
            AddUnitNode(WithFacts(plain), TUnitKind::ukImplementation, true);
            return;
        }
    }
    // During the sweep a unit read already is added as the sweep would leave it when it came to
    // the node: without the mark. Read units stay read, so the sweep would find it read too.
    std::optional<bool> read;
    if (sweeping_)
        read = ReadFromEntries(entry);
    AddUnitNode(WithFacts(entry), kind, false, read.value_or(false) ? entry->second.unmarked : nullptr);
}

std::optional<bool> TScanner::ReadFromEntries(TUnitTree::TTextEntry* pending)
{
    TUnitTree::TTextEntry* unmarked = Tree.Unmarked(pending);
    // A text with blanks around it is looked up trimmed (IsRead).
    if (!pending->second.unmarkedIsExact || (pascalBuild_ && !pending->second.unit))
        return std::nullopt;
    return pascalBuild_ ? TUnitTree::UnitHasReadNodes(pending) : TUnitTree::HasReadNodes(unmarked);
}

void TScanner::AddBatchedUnits()
{
    batching_ = false;
    // What was found out about an earlier tree's texts is not read, not even to fetch ahead.
    ForgetFactsOfOldTree();
    // Each lookup waits for memory far from the last one: the reads of all of them are asked
    // for before the first is used.
    Tree.PrepareLookups(batchHashes_);
    Tree.ReserveChildren(CurrentNode, batch_.size());
    const bool inInterface = inInterfacePart_;
    // Every unit of the file is found in it and after its last line: both are looked up once.
    if (!batch_.empty()) {
        batchFoundIn_ = UnitRegistry.FoundInText(CurrentFileName);
        batchLastLine_ = static_cast<std::int32_t>(CurrentFile.Count() - 1);
    }
    for (const TBatchedUnit& b : batch_) {
        inInterfacePart_ = b.inInterface;
        AddPendingText(std::string_view(batchTexts_).substr(b.offset, b.length), b.kind, b.hash);
    }
    batchFoundIn_ = nullptr;
    inInterfacePart_ = inInterface;
    batch_.clear();
    batchHashes_.clear();
    batchTexts_.clear();
}

void TScanner::ForgetFactsOfOldTree()
{
    if (factsGeneration_ != Tree.Generation()) {
        Tree.ForgetFacts();
        factsGeneration_ = Tree.Generation();
    }
}

TUnitTree::TTextEntry* TScanner::WithFacts(TUnitTree::TTextEntry* entry)
{
    auto& count = entry->second;
    if (!count.factsKnown) {
        count.system = IsSystemUnit(entry->first);
        count.registered = UnitRegistry.Keep(entry->first);
        count.factsKnown = true;
    }
    return entry;
}

bool TScanner::IsSystemUnit(std::string_view name) const
{
    const TUpperSet& system = IsPending(name) ? systemPending_ : systemPlain_;
    // Each name is new: looked up by its hash, not through the table's memory of the last key.
    auto has = [&](std::string_view n) { return system.find(n, TUpperSet::Hash(n)) != system.end(); };
    if (has(name))
        return true;
    if (scopes_.empty() || name.find_first_of("/\\") != std::string_view::npos)
        return false;
    std::string scoped;
    for (const auto& scope : scopes_) {
        scoped.assign(scope).append(".").append(name);
        if (has(scoped))
            return true;
    }
    return false;
}

void TScanner::AddUnitNode(TUnitTree::TTextEntry* entry, TUnitKind kind, bool repeatCopy, TUnitTree::TTextEntry* read)
{
    if (HideSystemUnits && entry->second.system)
        return;
    TTreeNode* node = Tree.AddChild(CurrentNode, read ? read : entry, IconOf(kind), repeatCopy);
    node->AddedRead = read != nullptr;
    TUnitInfo& info = batchFoundIn_ ? UnitRegistry.Add(entry->second.registered, batchLastLine_, batchFoundIn_)
                                    : UnitRegistry.Add(entry->second.registered, static_cast<std::int32_t>(CurrentFile.Count() - 1), CurrentFileName);
    node->Info = &info;
    const TNodeRecord record{&info, kind, inInterfacePart_, -1};
    // Nodes are numbered as they are added: the record most often goes at the end.
    if (NodeRecords.size() == node->Serial()) {
        NodeRecords.push_back(record);
    } else {
        if (NodeRecords.size() < node->Serial())
            NodeRecords.resize(node->Serial() + 1);
        NodeRecords[node->Serial()] = record;
    }
}

const TScanner::TNodeRecord* TScanner::RecordOf(const TTreeNode* node) const
{
    if (!node || !node->Info || node->Serial() >= NodeRecords.size())
        return nullptr;
    const TNodeRecord& record = NodeRecords[node->Serial()];
    return record.Info == node->Info ? &record : nullptr;
}

std::optional<std::string> TScanner::LocateUnit(const std::string& name, std::vector<std::string>& folders)
{
    if (pascalBuild_)
        return LocatePascalUnit(name, folders);
    if (auto found = Locator.FindFile(name))
        return found;
    // Else every search folder is looked in, the project's folders after those of path.dat:
    // the last folder that holds the file wins.
    std::optional<std::string> path;
    for (auto& found : Locator.FindFileInEach({&SearchPaths, &Project.UnitFolders}, name)) {
        const std::size_t place = found.Folder;
        folders.push_back(place < SearchPaths.size() ? SearchPaths[place] : Project.UnitFolders[place - SearchPaths.size()]);
        path = std::move(found.Path);
    }
    return path;
}

std::optional<std::string> TScanner::LocatePascalUnit(const std::string& name, std::vector<std::string>& folders)
{
    const std::string_view unit = UnitNameOf(name);
    const TFileSearch* search = nullptr;
    if (CurrentNode && CurrentNode->Parent())
        if (auto it = fileSearch_.find(CurrentNode->Parent()); it != fileSearch_.end())
            search = &it->second;
    std::string_view extensions[3] = {".pas"};
    std::size_t extensionCount = 1;
    if (fpcTarget_) {
        extensions[0] = ".pp";
        extensions[1] = ".pas";
        extensionCount = 2;
        if (search && search->DotP)
            extensions[extensionCount++] = ".p";
    }
    auto inPlace = [&](std::string_view folder, std::string_view stem) -> std::optional<std::string> {
        std::string file;
        for (std::size_t i = 0; i < extensionCount; ++i) {
            file.assign(stem).append(extensions[i]);
            if (auto found = folder.empty() ? Locator.FindFile(file) : Locator.FindFileIn(folder, file))
                return found;
        }
        return std::nullopt;
    };
    // The project's `in` path stands for its folder and name: Free Pascal tries it as .pp first.
    // When no such file exists, the unit is searched for by its name.
    if (auto mapped = projectUnitPaths_.find(unit); mapped != projectUnitPaths_.end()) {
        std::string_view stem = mapped->second;
        if (!fpcTarget_ || !CutUnitExtension(stem)) {
            if (auto found = Locator.FindFile(mapped->second))
                return found;
        } else if (auto found = inPlace({}, stem)) {
            return found;
        }
    }
    // A quoted path of a source that is no project entry: the file as named.
    if (name.find_first_of("/\\") != std::string::npos)
        if (auto found = Locator.FindFile(name))
            return found;
    // The current folder, then the main source's.
    if (auto found = inPlace({}, unit))
        return found;
    if (!mainFolder_.empty())
        if (auto found = inPlace(mainFolder_, unit))
            return found;
    if (search)
        for (const std::string& folder : search->UnitPaths)
            if (auto found = inPlace(folder, unit))
                return found;
    // The search folders, the project's after those of path.dat: one lookup of each name serves
    // every folder; the first folder that holds one of the names wins, in it the first name.
    std::vector<TFileLocator::TFound> inFolders;
    std::string file;
    for (std::size_t i = 0; i < extensionCount; ++i) {
        file.assign(unit).append(extensions[i]);
        for (auto& found : Locator.FindFileInEach({&SearchPaths, &compilerUnitFolders_}, file))
            inFolders.push_back(std::move(found));
    }
    std::stable_sort(inFolders.begin(), inFolders.end(), [](const auto& a, const auto& b) { return a.Folder < b.Folder; });
    for (std::size_t i = 0; i < inFolders.size(); ++i) {
        const std::size_t place = inFolders[i].Folder;
        if (i == 0 || place != inFolders[i - 1].Folder)
            folders.push_back(place < SearchPaths.size() ? SearchPaths[place] : compilerUnitFolders_[place - SearchPaths.size()]);
    }
    if (inFolders.empty())
        return std::nullopt;
    return std::move(inFolders.front().Path);
}

void TScanner::LoadFile(const std::string& path)
{
    // The tree and its tables grow with each file: new heap memory is backed by huge pages.
    AdviseHugePagesForHeap();
    // The file before's storage comes back to be filled by the next read.
    const std::size_t length = ReadFileInto(path, spareText_);
    CurrentFile.SwapInText(spareText_, length);
    CurrentFilePath = path;
}

bool TScanner::LoadUnitFile(std::string name)
{
    if (IsPending(name))
        name.pop_back();
    std::vector<std::string> folders;
    std::optional<std::string> path = LocateUnit(name, folders);
    // A unit not found as named may be found under a scope name: Forms as Vcl.Forms.
    if (!path && name.find_first_of("/\\") == std::string::npos)
        for (const auto& scope : scopes_)
            if ((path = LocateUnit(scope + "." + name, folders)))
                break;
    // A unit of the target's library that the project does not hold: nothing is missing.
    bool library = false;
    if (!path && pascalBuild_ && name.find_first_of("/\\") == std::string::npos) {
        if (!library_)
            library_ = &TLibraryUnits::ForTarget(libraryTarget_);
        library = library_->Contains(UnitNameOf(name));
    }
    if (RecordOf(CurrentNode)) {
        NodeRecords[CurrentNode->Serial()].Resolution = static_cast<std::int32_t>(Resolutions.size());
        Resolutions.push_back({name, path ? *path : std::string(), std::move(folders), library});
    }
    if (!path) {
        if (OnStatus && !library)
            OnStatus("Can't load file : " + name);
        return false;
    }
    LoadFile(*path);
    return true;
}

bool TScanner::FindIncludeFile(std::string_view name, const std::string& includer, std::string& path,
                               std::string& bytes)
{
    const std::string wanted = WithSlashes(name);
    if (wanted.empty())
        return false;
    std::optional<std::string> found;
    // A name without an extension is looked for as written, then as .inc, .pp and .pas: each
    // form in every place before the next form.
    const std::size_t slash = wanted.rfind('/');
    const bool bare = wanted.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
    std::string_view forms[] = {"", ".inc", ".pp", ".pas"};
    std::size_t formCount = bare ? 4 : 1;
    std::string stem = wanted;
    // `name.` has the extension "." (no other is tried): as written, then without the dot.
    if (wanted.back() == '.' && wanted.size() > 1 && wanted[wanted.size() - 2] != '.' && wanted[wanted.size() - 2] != '/') {
        stem.pop_back();
        forms[1] = "";
        forms[0] = ".";
        formCount = 2;
    }
    std::string file;
    if (wanted.front() == '/') {
        for (std::size_t f = 0; !found && f < formCount; ++f)
            found = Locator.FindFile(file.assign(stem).append(forms[f]));
    } else {
        const std::size_t cut = WithSlashes(includer).rfind('/');
        const std::string includerFolder = cut == std::string::npos ? std::string() : includer.substr(0, cut == 0 ? 1 : cut);
        // The search folders (path.dat) come last: Delphi takes include files from them.
        const std::vector<std::string>* lists[] = {&includePaths_, &compilerIncludeFolders_, &SearchPaths};
        for (std::size_t f = 0; !found && f < formCount; ++f) {
            file.assign(stem).append(forms[f]);
            found = includerFolder.empty() ? Locator.FindFile(file) : Locator.FindFileIn(includerFolder, file);
            if (!found)
                found = Locator.FindFile(file);
            for (const auto* list : lists)
                for (std::size_t i = 0; !found && i < list->size(); ++i)
                    found = Locator.FindFileIn((*list)[i], file);
        }
    }
    if (!found)
        return false;
    try {
        bytes = ReadFileBytes(*found);
    } catch (const TQmError&) {
        return false;
    }
    path = *found;
    return true;
}

void TScanner::AddUnitPathOfFile(std::string_view folder)
{
    std::string f = WithSlashes(TrimView(folder));
    if (f.empty() || !CurrentNode)
        return;
    if (f.front() != '/') {
        const std::size_t cut = WithSlashes(CurrentFilePath).rfind('/');
        if (cut != std::string::npos)
            f = CurrentFilePath.substr(0, cut + 1) + f;
    }
    fileSearch_[CurrentNode].UnitPaths.push_back(std::move(f));
}

void TScanner::AddIncludePathOfFile(std::string_view folder)
{
    std::string f = WithSlashes(TrimView(folder));
    if (!f.empty())
        includePaths_.push_back(std::move(f));
}

void TScanner::AllowDotPUnitsOfFile()
{
    if (CurrentNode)
        fileSearch_[CurrentNode].DotP = true;
}

void TScanner::ExpandNode(TTreeNode* node)
{
    CurrentNode = node;
    CurrentFileName = node->Text();
    if (!IsPending(CurrentFileName))
        return;
    const std::string_view unmarked(CurrentFileName.data(), CurrentFileName.size() - 1);
    ExpandPending(node, IsRead(TrimView(unmarked)));
}

void TScanner::ExpandPending(TTreeNode* node, bool read)
{
    CurrentNode = node;
    CurrentFileName.assign(node->Text(), 0, node->Text().size() - 1);
    if (!read && LoadUnitFile(CurrentFileName))
        ScanCurrentFile();
    Tree.SetText(node, CurrentFileName);
}

void TScanner::ScanPendingNodes()
{
    // A node that is not pending only becomes the current one, and the next expansion makes
    // another node current: only the last of them is made current, when the walk ends.
    TTreeNode* passed = nullptr;
    lastFinal_ = nullptr;
    std::size_t level = 0;
    TTreeNode* node = Tree.First();
    sweeping_ = true;
    try {
        for (; node; node = Tree.Next(node, level)) {
            if (!node->Pending()) {
                // A node added read is passed as a pending node found read is.
                if (!node->AddedRead)
                    passed = node;
            } else {
                TUnitTree::TTextEntry* entry = node->TextEntry();
                const std::optional<bool> known = ReadFromEntries(entry);
                const bool read = known ? *known : IsRead(TrimView(std::string_view(entry->first).substr(0, entry->first.size() - 1)));
                if (read) {
                    Tree.SetText(node, entry->second.unmarked);
                } else {
                    ExpandPending(node, false);
                    passed = nullptr;
                }
            }
            // Only this node's own expansion changes its text and adds under it.
            if (OnNodeFinal) {
                OnNodeFinal(node, level);
                lastFinal_ = node;
            }
        }
    } catch (...) {
        sweeping_ = false;
        // The sweep never came to the nodes after this one: those added read get back the
        // pending mark they would still carry.
        for (TTreeNode* n = node ? Tree.Next(node) : nullptr; n; n = Tree.Next(n))
            if (n->AddedRead) {
                Tree.SetText(n, Tree.Entry(n->Text() + "*"));
                n->AddedRead = false;
            }
        throw;
    }
    sweeping_ = false;
    if (passed)
        ExpandNode(passed);
}
