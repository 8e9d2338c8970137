#pragma once
#include "core/FileLocator.h"
#include "core/TextLines.h"
#include "projects/ProjectSettings.h"
#include "pascal/Defines.h"
#include "scanner/LibraryUnits.h"
#include "scanner/LineBuffer.h"
#include "scanner/UnitInfo.h"
#include "scanner/UnitTree.h"
#include "scanner/UsesReader.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <unordered_set>
#include <vector>

/// The state a session of the program keeps (option flags, settings lists, the tree, the
/// current-file lines, the unit records) and the logic of every scan command on it.
/// Errors are raised as TQmError; what a command changed before an error stays.
/// A reader of a file's uses clauses sees the scanner only as IUsesEvents (ReaderEvents).
class TScanner : private IUsesEvents {
public:
    // Option switches, all on at start.
    bool AutoScan = true;
    bool AutoExpand = true;
    bool HideSystemUnits = true;
    /// Off at start: files are read by the line rules. On: as Pascal tokens (comments,
    /// conditional compilation, include files), and units are told apart by their names.
    /// Read when a build starts: the build, the expansions and Show File after it keep the
    /// syntax it started with (PascalBuild).
    bool PascalSyntax = false;
    /// The syntax of the last build: true when it read Pascal tokens.
    bool PascalBuild() const { return pascalBuild_; }

    /// Folders searched for unit files, in order; each entry used exactly as stored.
    TLines SearchPaths;
    /// Folder of the settings files, taken at start-up.
    std::string StartDirectory;
    /// Unit scope names set outside any project file (scopes.dat, --unit-scope), looked up
    /// after the project's own.
    TLines UnitScopes;
    /// How project files are read (build mode, configuration, platform, Lazarus folder,
    /// the folders of packages.dat).
    TProjectOptions ProjectOptions;
    /// What the project file of the last build said; empty settings for a plain source.
    TProjectSettings Project;
    /// The defines of the Pascal syntax, one "NAME" or "NAME=VALUE" an entry (defines.dat,
    /// then any given on the command line).
    TLines DefineSettings;
    /// The target whose predefined symbols a build starts from; empty for the project's
    /// default (DefaultTarget of its file name).
    std::string Target;
    /// The target the last build started from: Target, else its project file's, else the
    /// default of its file name; empty before the first build.
    const std::string& BuildTarget() const { return libraryTarget_; }
    /// The build's defines: the target's symbols, then DefineSettings. Set by BuildProject;
    /// every file read starts from them.
    TDefines Defines;
    /// The units the build's target brings, which the Pascal syntax does not report missing;
    /// null: TLibraryUnits::ForTarget of the build's target, read when first needed.
    const TLibraryUnits* LibraryUnits = nullptr;

    /// The project last built; empty until the first build.
    std::string ProjectFileName;
    /// The file being scanned, as named in the tree (recorded as FoundIn of each unit).
    std::string CurrentFileName;
    /// The file whose bytes CurrentFile holds, as it was opened.
    std::string CurrentFilePath;
    TTreeNode* RootNode = nullptr;
    /// The node under which found units are added.
    TTreeNode* CurrentNode = nullptr;

    TUnitTree Tree;
    /// The lines of the file loaded last; its selection is the scanner's read cursor.
    TLineBuffer CurrentFile;
    TUnitRegistry UnitRegistry;
    TFileLocator Locator;
    /// Receives the status line for a unit file that cannot be found ("Can't load file : X").
    std::function<void(const std::string&)> OnStatus;
    /// Told, during the sweep (ScanPendingNodes), of each node once nothing will change its
    /// text or place, in tree order, with its level: the tree can be written while it is built.
    /// LastFinalNode is the last node told of (null for none); the nodes after it are not final
    /// when the sweep stopped on an error.
    std::function<void(const TTreeNode* node, std::size_t level)> OnNodeFinal;
    const TTreeNode* LastFinalNode() const { return lastFinal_; }

    /// How LoadUnitFile looked up one file name.
    struct TResolution {
        /// The name looked up, without the pending mark.
        std::string Name;
        /// The file loaded (absolute); empty when none was found.
        std::string Path;
        /// Every search-folder entry that holds the file, in list order; the last one won.
        /// Empty when the file was found as named (the folders are then not looked at).
        std::vector<std::string> Folders;
        /// Pascal syntax: the file was not found and the name is a unit of the target's library
        /// (LibraryUnits): a library unit, not a missing one. No status line was given.
        bool Library = false;
    };
    /// How a unit node came into the tree, for the analyses of the finished tree.
    struct TNodeRecord {
        /// The node's unit record; the entry belongs to a node only while this is its Info.
        const TUnitInfo* Info = nullptr;
        /// The kind the unit was added with (the icon turns to the form icon when the unit's own
        /// file declares a form).
        TUnitKind Kind = TUnitKind::ukInterface;
        /// True when the use stood before its file's implementation line.
        bool InInterface = true;
        /// Index into Resolutions of the last lookup of the node's file, or -1.
        std::int32_t Resolution = -1;
    };
    /// Every lookup of the last build, in order.
    std::vector<TResolution> Resolutions;
    /// Indexed by node Serial(); cleared by each build. A deque: it grows by a record a node,
    /// and a vector would copy millions of them each time it doubled.
    std::deque<TNodeRecord> NodeRecords;
    /// The record of `node`, or null when this scanner did not add it (root, loaded nodes).
    const TNodeRecord* RecordOf(const TTreeNode* node) const;

    /// Units left out of the tree while HideSystemUnits is on.
    const TLines& SystemUnits() const { return systemUnits_; }
    void SetSystemUnits(TLines units);

    // Commands.
    /// Clears the tree and builds it from the project file `fileName`, which becomes
    /// ProjectFileName; with AutoScan on every pending unit is then read. A project file
    /// (IsProjectFile) is read first: an invalid one raises its error before anything changes;
    /// its main source is the root and its folders, defines and scopes serve the build.
    void BuildProject(const std::string& fileName);
    /// BuildProject with the project file already read by ReadProject.
    void BuildProject(const std::string& fileName, TProjectSettings project);
    /// The settings of `fileName` when it is a project file (IsProjectFile), else empty ones.
    /// Throws the project file's errors; changes nothing.
    TProjectSettings ReadProject(const std::string& fileName) const;
    /// Rebuilds ProjectFileName, the project last built; does nothing before the first build.
    void Rebuild();
    /// Expands one node on the user's request (a double click).
    void ExpandByUser(TTreeNode* node);
    /// Shows a node's file in the current-file list without scanning it.
    void ShowFileOf(TTreeNode* node);
    /// What Show Details reports for `node` (null when nothing is selected): the node's
    /// absolute index (-1 for none) and the message "Unit Name :NAME" or "No object found".
    struct TDetails {
        long Index;
        std::string Message;
    };
    TDetails DetailsOf(TTreeNode* node);
    /// The file read for `node` in the last build (the last lookup of its name), or empty.
    std::string FileReadFor(const TTreeNode* node) const;

    // The steps of a build, usable one by one.
    /// Adds the root node (icon 1) for ProjectFileName and makes it current.
    void AddProjectRoot();
    /// Reads the file in CurrentFile from the top, adding the units of its uses clauses under
    /// CurrentNode: by the line rules (TLineUsesReader), or as Pascal tokens (TPascalUsesReader)
    /// after a build with PascalSyntax on. The selection ends on the file's last line.
    void ScanCurrentFile();
    /// What a reader of the current file tells the scan: its units go under CurrentNode (as
    /// interface units until its implementation section), its form gives CurrentNode the form
    /// icon, its include files are looked for as the compiler does. ScanCurrentFile starts each
    /// file in its interface section.
    IUsesEvents& ReaderEvents() { return *this; }
    /// Moves the selection one line down and returns the new index, or returns -1 at the end.
    long SelectNextLine();
    /// Pascal syntax: finds an include file named in the file `includer` as the compiler does.
    /// A name without an extension is looked for as written, then with .inc, .pp and .pas added;
    /// each form in every place before the next form: beside the includer, in the current
    /// folder, in the {$INCLUDEPATH} folders of the file being read, in the project's include
    /// folders, then in the search folders. The first found wins. False when no regular file is
    /// found or it cannot be read.
    bool FindIncludeFile(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override;
    /// Pascal syntax, while a file is read: an {$INCLUDEPATH} folder of that file (relative ones
    /// taken from the current folder), searched for its include files.
    void AddIncludePathOfFile(std::string_view folder);
    /// True when `name` (a node text) or its scoped form (Scope.Name, for each scope) is a
    /// system unit.
    bool IsSystemUnit(std::string_view name) const;
    /// The unit scopes of the last build, in lookup order: the project's, then UnitScopes.
    const std::vector<std::string>& Scopes() const { return scopes_; }
    /// The last node in tree order whose text is `text`, or null.
    TTreeNode* FindNodeByText(std::string_view text) const { return Tree.FindNodeByText(text); }
    /// Finds the file of a unit (as named, else in every search folder, the last match
    /// winning) and loads it into CurrentFile. False, with a status message, when not found.
    bool LoadUnitFile(std::string name);
    /// Reads a pending node's file and adds its units under it; removes the mark.
    void ExpandNode(TTreeNode* node);
    /// Walks the tree in order and expands every pending node, new ones included.
    void ScanPendingNodes();

private:
    // What a reader tells (IUsesEvents).
    void FileUnit(std::string_view path) override { AddFileUnit(path); }
    void SectionUnit(std::string_view name) override { AddSectionUnit(name); }
    void ProjectUnitPath(std::string_view name, std::string_view path) override { AddProjectUnitPath(name, path); }
    void Implementation() override { inInterfacePart_ = false; }
    void Form() override { MarkForm(); }
    void UnitPathOfFile(std::string_view folder) override { AddUnitPathOfFile(folder); }
    void IncludePathOfFile(std::string_view folder) override { AddIncludePathOfFile(folder); }
    void DotPUnitsOfFile() override { AllowDotPUnitsOfFile(); }
    void Status(const std::string& message) override
    {
        if (OnStatus)
            OnStatus(message);
    }

    /// Gives CurrentNode the form icon: its file declares a form.
    void MarkForm();
    /// A unit named by a quoted path (a form unit), by name in the interface section, in the
    /// implementation section, or in the section the current file is in.
    void AddFileUnit(std::string_view name);
    void AddInterfaceUnit(std::string_view name);
    void AddImplementationUnit(std::string_view name);
    void AddSectionUnit(std::string_view name);
    /// Pascal syntax: the project's entry `name in 'path'`; for the rest of the build a unit
    /// of that name (letter case ignored) is read from `path` and no other file.
    void AddProjectUnitPath(std::string_view name, std::string_view path);
    /// Pascal syntax, while a file is read: a {$UNITPATH} folder of that file (relative ones
    /// taken from the file's folder), searched for the units the file names.
    void AddUnitPathOfFile(std::string_view folder);
    /// Pascal syntax, while a file is read: the file names units in MACPAS mode, so a unit it
    /// names may also be a Name.p file.
    void AllowDotPUnitsOfFile();
    /// True until the scan of the current file meets its implementation section.
    bool inInterfacePart_ = true;

    /// Appends the node text of a unit name with the pending mark to `into` and returns it there:
    /// ".pas" is added unless the name holds ".PAS"; an `identifier` (a name of the Pascal
    /// syntax, not a quoted path) always gets it.
    std::string_view AppendPendingText(std::string& into, std::string_view name, bool identifier) const;
    /// Adds the unit `name` (blanks around it cut off; none when nothing is left) as a pending
    /// text of `kind` (AddPendingText); while a file is read, into its batch.
    void AddNamedUnit(std::string_view name, bool identifier, TUnitKind kind);
    /// True when a node for the unit of `lookupName` (a node text without its mark, trimmed)
    /// counts as read: the same text (line rules), the same unit name (Pascal syntax).
    bool IsRead(std::string_view lookupName) const;
    /// The file of a unit as the locator finds it: `name` as named, else in each search folder
    /// and then each of the project's unit folders, the last match winning. The Pascal syntax
    /// looks as the compiler does (LocatePascalUnit).
    std::optional<std::string> LocateUnit(const std::string& name, std::vector<std::string>& folders);
    /// The file of the unit of the node text `name` as the compiler finds it: the project's
    /// `in` path of the unit when that file exists; else the current folder, the main source's
    /// folder, the {$UNITPATH} folders of the file naming it, the search folders, the project's
    /// unit folders. In each place Name.pp, then Name.pas (Free Pascal targets; Name.p too in
    /// MACPAS mode), Name.pas alone for Delphi targets; the first place that has one wins.
    /// `folders` gets every search or unit folder that holds one, in list order.
    std::optional<std::string> LocatePascalUnit(const std::string& name, std::vector<std::string>& folders);
    /// The rest of ExpandNode for a pending node, once it is known whether its unit was read.
    void ExpandPending(TTreeNode* node, bool read);
    /// Loads a file into CurrentFile (lines and bytes).
    void LoadFile(const std::string& path);
    /// Names with the letters a to z and A to Z taken as the same.
    using TUpperSet = TStringTable<bool, TFoldedText>;
    TLines systemUnits_;
    std::vector<std::string> scopes_;
    /// Upper-cased entries + ".PAS" and + ".PAS*": the names IsSystemUnit matches.
    TUpperSet systemPlain_, systemPending_;
    bool pascalBuild_ = false;
    /// The library of the build (LibraryUnits), null until a unit is not found; its target.
    const TLibraryUnits* library_ = nullptr;
    std::string libraryTarget_;
    /// The tree whose entries hold what this scanner found out about their texts (WithFacts).
    std::uint64_t factsGeneration_ = 0;
    /// Clears what was found out about the texts when the tree has been cleared or replaced since.
    void ForgetFactsOfOldTree();
    /// Adds a unit node for the node text `pending` (with its mark) as a unit of `kind`: an
    /// implementation unit already in the tree without the mark. While a file is scanned the
    /// units wait in batch_ until it has been read (AddBatchedUnits).
    void AddPendingText(std::string_view pending, TUnitKind kind);
    /// As AddPendingText, with the text's TUnitTree::TextHash.
    void AddPendingText(std::string_view pending, TUnitKind kind, std::uint64_t hash);
    void AddBatchedUnits();
    struct TBatchedUnit {
        std::size_t offset, length; // of the text in batchTexts_
        TUnitKind kind;
        bool inInterface; // InInterfacePart when the unit came
        std::uint64_t hash;
    };
    bool batching_ = false;
    /// While a file's batch is added: the registry's copy of its name and its last line's index.
    const std::string* batchFoundIn_ = nullptr;
    std::int32_t batchLastLine_ = 0;
    std::vector<TBatchedUnit> batch_;
    /// The hashes of batch_'s texts, in its order.
    std::vector<std::uint64_t> batchHashes_;
    std::string batchTexts_;
    /// `entry`, once it holds what a node with its text needs to know: whether the text names a
    /// system unit, and the registry's copy. Found out the first time, then kept in the entry.
    TUnitTree::TTextEntry* WithFacts(TUnitTree::TTextEntry* entry);
    /// Adds a unit node with the text of `entry` (WithFacts) under CurrentNode with the icon of
    /// `kind` and records it, unless it is a hidden system unit. `repeatCopy` marks an unmarked
    /// implementation repeat. A unit found read during the sweep gets the text `read` (the text
    /// of `entry` without the mark) and AddedRead.
    void AddUnitNode(TUnitTree::TTextEntry* entry, TUnitKind kind, bool repeatCopy, TUnitTree::TTextEntry* read = nullptr);
    /// Whether the unit of a pending text counts as read, answered from its entries; none when
    /// the text has blanks around it and must be looked up trimmed.
    std::optional<bool> ReadFromEntries(TUnitTree::TTextEntry* pending);
    /// True while ScanPendingNodes walks the tree.
    bool sweeping_ = false;
    /// Where a node text is put together, so adding a node allocates nothing.
    std::string textBuffer_;
    const TTreeNode* lastFinal_ = nullptr;
    /// The storage of a file's bytes read before the one loaded now, filled by the next read.
    std::string spareText_;
    /// Pascal syntax: where a file's units are looked for besides the build's folders, by the
    /// node of the file that names them.
    struct TFileSearch {
        std::vector<std::string> UnitPaths;
        bool DotP = false;
    };
    std::unordered_map<const TTreeNode*, TFileSearch> fileSearch_;
    /// Pascal syntax: the {$INCLUDEPATH} folders of the file being read.
    std::vector<std::string> includePaths_;
    /// True when the build's target is a Free Pascal one (units may be .pp files).
    bool fpcTarget_ = true;
    /// The main source's folder when it is not the current folder, else empty.
    std::string mainFolder_;
    /// The project's unit and include folders in the order the compiler is given them.
    std::vector<std::string> compilerUnitFolders_, compilerIncludeFolders_;
    /// Pascal syntax: the project's `Name in 'path'` entries, unit name to path.
    std::unordered_map<std::string, std::string, unit_tree_detail::FoldedHash, unit_tree_detail::FoldedEqual>
        projectUnitPaths_;
};

