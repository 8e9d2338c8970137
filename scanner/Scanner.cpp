#include "scanner/Scanner.h"

#include "core/Strings.h"

#include <climits>

namespace {

char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Contains(UpperCase(line), upperNeedle) without building the upper-cased copy.
bool ContainsUpper(std::string_view line, std::string_view upperNeedle)
{
    return ContainsUpperCase(line, upperNeedle);
}

std::string WithExtension(std::string name)
{
    if (!ContainsUpper(name, ".PAS"))
        name += ".pas";
    return name;
}

bool IsNameText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

} // namespace

std::size_t TScanner::TUpperHash::operator()(std::string_view s) const
{
    std::size_t h = 1469598103934665603ull; // FNV-1a over the upper-cased bytes
    for (char c : s)
        h = (h ^ static_cast<unsigned char>(Up(c))) * 1099511628211ull;
    return h;
}

bool TScanner::TUpperEqual::operator()(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Up(a[i]) != Up(b[i]))
            return false;
    return true;
}

std::string NameWithoutComments(std::string_view name)
{
    // Most names hold no comment: then the name is only trimmed.
    bool plain = true;
    for (char c : name)
        plain = plain && c != '{' && c != '(' && c != '/';
    if (plain)
        return Trim(name);
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] == '{') {
            std::size_t end = name.find('}', i + 1);
            i = end == std::string_view::npos ? name.size() : end + 1;
            out += ' ';
        } else if (name.compare(i, 2, "(*") == 0) {
            std::size_t end = name.find("*)", i + 2);
            i = end == std::string_view::npos ? name.size() : end + 2;
            out += ' ';
        } else if (name.compare(i, 2, "//") == 0) {
            break;
        } else {
            out += name[i++];
        }
    }
    return Trim(out);
}

void TScanner::SetSystemUnits(TLines units)
{
    systemUnits_ = std::move(units);
    systemPlain_.clear();
    systemPending_.clear();
    for (const auto& e : systemUnits_) {
        std::string upper = UpperCase(e) + ".PAS";
        systemPending_.insert(upper + "*");
        systemPlain_.insert(std::move(upper));
    }
}

void TScanner::BuildProject(const std::string& fileName)
{
    Locator.ClearCache();
    Tree.Clear();
    Resolutions.clear();
    NodeRecords.clear();
    RootNode = CurrentNode = nullptr;
    ProjectFileName = fileName;
    AddProjectRoot();
    TLines lines;
    ReadLinesFile(ProjectFileName, lines);
    CurrentFile.Load(std::move(lines));
    ScanCurrentFile();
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
    if (node->Info)
        return {index, "Unit Name :" + node->Info->GetName()};
    return {index, "No object found"};
}

void TScanner::AddProjectRoot()
{
    RootNode = Tree.AddChild(nullptr, ProjectFileName, 1);
    CurrentNode = RootNode;
    CurrentFileName = ProjectFileName;
}

long TScanner::SelectNextLine()
{
    if (CurrentFile.Selected + 1 < CurrentFile.Count())
        return ++CurrentFile.Selected;
    return -1;
}

long TScanner::UsesKeywordPos(std::string_view line)
{
    if (line.size() >= 5 && ContainsUpper(line.substr(0, 5), "USES "))
        return 1;
    if (line.size() == 4 && ContainsUpper(line, "USES"))
        return 1;
    return -1;
}

void TScanner::ScanCurrentFile()
{
    InInterfacePart = true;
    const std::size_t count = CurrentFile.Lines.size();
    std::size_t position = 0;
    while (position < count) {
        CurrentFile.Selected = static_cast<long>(position);
        // A reference stays valid: nothing loads another file while one is scanned.
        const std::string& line = CurrentFile.Lines[position];
        if (ContainsUpper(line, "IMPLEMENTATION"))
            InInterfacePart = false;
        std::size_t next = position + 1;
        if (UsesKeywordPos(line) > 0)
            next = ReadUsesClause(position);
        if (ContainsUpper(line, "CLASS(TFORM)"))
            CurrentNode->Icon = 3;
        position = next;
    }
}

std::size_t TScanner::ReadUsesClause(std::size_t position)
{
    const std::size_t count = CurrentFile.Lines.size();
    for (;;) {
        CurrentFile.Selected = static_cast<long>(position);
        const std::string& text = CurrentFile.Lines[position];
        bool hasSemicolon = Contains(text, ";");
        if (hasSemicolon || Contains(text, ","))
            ParseUsesLine(text);
        ++position;
        if (hasSemicolon || position >= count)
            return position;
    }
}

void TScanner::AddSectionUnit(std::string_view name)
{
    if (InInterfacePart)
        AddInterfaceUnit(name);
    else
        AddImplementationUnit(name);
}

void TScanner::ParseUsesLine(std::string_view line)
{
    std::string_view rest = line;
    if (long k = UsesKeywordPos(line); k > 0)
        rest = rest.substr(std::min<std::size_t>(rest.size(), static_cast<std::size_t>(k + 4)));
    while (!rest.empty()) {
        if (std::size_t quote = rest.find('\''); quote != std::string_view::npos) {
            std::string_view after = rest.substr(quote + 1);
            std::size_t close = after.find('\'');
            AddFileUnit(close == std::string_view::npos ? std::string_view() : after.substr(0, close));
            return;
        }
        if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
            AddSectionUnit(NameWithoutComments(rest.substr(0, comma)));
            rest = rest.substr(comma + 1);
            continue;
        }
        if (std::size_t semi = rest.find(';'); semi != std::string_view::npos) {
            AddSectionUnit(NameWithoutComments(rest.substr(0, semi)));
            return;
        }
        // The rest of a line with no separator left: a name when it looks like one (a layout
        // with the commas at the start of the next line), else a comment or stray text.
        std::string name = NameWithoutComments(rest);
        if (IsNameText(name))
            AddSectionUnit(name);
        return;
    }
}

void TScanner::AddFileUnit(std::string_view name)
{
    std::string n = Trim(name);
    if (n.empty())
        return;
    AddUnitNode(WithExtension(std::move(n)) + "*", TUnitKind::ukForm);
}

void TScanner::AddInterfaceUnit(std::string_view name)
{
    std::string n = Trim(name);
    if (n.empty())
        return;
    AddUnitNode(WithExtension(std::move(n)) + "*", TUnitKind::ukInterface);
}

void TScanner::AddImplementationUnit(std::string_view name)
{
    std::string n = Trim(name);
    if (n.empty())
        return;
    std::string plain = WithExtension(std::move(n));
    std::string pending = plain + "*";
    // Already in the tree, read or still pending: add it without the mark, never read from here.
    if (Tree.HasText(plain) || Tree.HasText(pending))
        AddUnitNode(plain, TUnitKind::ukImplementation, true);
    else
        AddUnitNode(pending, TUnitKind::ukImplementation);
}

bool TScanner::IsSystemUnit(std::string_view name) const
{
    return Contains(name, "*") ? systemPending_.count(name) > 0 : systemPlain_.count(name) > 0;
}

void TScanner::AddUnitNode(const std::string& name, TUnitKind kind, bool repeatCopy)
{
    if (HideSystemUnits && IsSystemUnit(name))
        return;
    TTreeNode* node = Tree.AddChild(CurrentNode, std::string(name), IconOf(kind), repeatCopy);
    TUnitInfo& info = UnitRegistry.Add(name, static_cast<std::int32_t>(CurrentFile.Count() - 1), CurrentFileName);
    node->Info = &info;
    if (NodeRecords.size() <= node->Serial())
        NodeRecords.resize(node->Serial() + 1);
    NodeRecords[node->Serial()] = {&info, kind, InInterfacePart, -1};
}

const TScanner::TNodeRecord* TScanner::RecordOf(const TTreeNode* node) const
{
    if (!node || !node->Info || node->Serial() >= NodeRecords.size())
        return nullptr;
    const TNodeRecord& record = NodeRecords[node->Serial()];
    return record.Info == node->Info ? &record : nullptr;
}

bool TScanner::LoadUnitFile(std::string name)
{
    if (Contains(name, "*"))
        name.pop_back();
    std::optional<std::string> path = Locator.FindFile(name);
    std::vector<std::string> folders;
    if (!path) {
        // The last matching folder wins: every match would load again.
        for (const auto& entry : SearchPaths)
            if (auto found = Locator.FindFile(entry + "\\" + name)) {
                path = std::move(found);
                folders.push_back(entry);
            }
    }
    if (RecordOf(CurrentNode)) {
        NodeRecords[CurrentNode->Serial()].Resolution = static_cast<std::int32_t>(Resolutions.size());
        Resolutions.push_back({name, path ? *path : std::string(), std::move(folders)});
    }
    if (!path) {
        if (OnStatus)
            OnStatus("Can't load file : " + name);
        return false;
    }
    TLines lines;
    ReadLinesFile(*path, lines);
    CurrentFile.Load(std::move(lines));
    return true;
}

void TScanner::ExpandNode(TTreeNode* node)
{
    CurrentNode = node;
    CurrentFileName = node->Text();
    if (!Contains(CurrentFileName, "*"))
        return;
    CurrentFileName.pop_back();
    if (!Tree.HasReadText(TrimView(CurrentFileName)) && LoadUnitFile(CurrentFileName))
        ScanCurrentFile();
    Tree.SetText(node, CurrentFileName);
}

void TScanner::ScanPendingNodes()
{
    for (TTreeNode* node = Tree.First(); node; node = Tree.Next(node)) {
        const std::string& text = node->Text();
        std::string_view shortened(text.data(), text.empty() ? 0 : text.size() - 1);
        if (Tree.HasReadText(TrimView(shortened)))
            Tree.SetText(node, std::string(shortened));
        else
            ExpandNode(node);
    }
}
