// quillmont-scan: builds the unit tree of a Delphi project without a window and writes it as
// an overview file, JSON, a Graphviz digraph or GraphML, or answers a question about its units.
#include "analysis/AnalysisText.h"
#include "analysis/Cycles.h"
#include "analysis/GraphExport.h"
#include "analysis/GraphML.h"
#include "analysis/GraphScopes.h"
#include "analysis/ResolutionReport.h"
#include "analysis/ScopeDot.h"
#include "analysis/ScopeRender.h"
#include "analysis/UnitGraph.h"
#include "analysis/UnitsTable.h"
#include "analysis/UnusedUnits.h"
#include "about/VersionInfo.h"
#include "core/Errors.h"
#include "core/TextLines.h"
#include "lists/SettingsLists.h"
#include "overview/OverviewFile.h"
#include "overview/TreeExport.h"
#include "scanner/Scanner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Goes to standard error behind a complaint from Usage, and to standard output ahead of kHelp when
// --help is asked for. An option added to the parsing loop in main has to be added here and in
// kHelp by hand.
const char* kUsage =
    "usage: quillmont-scan [--sysunits FILE] [--paths FILE] [--show-system-units]\n"
    "                      [--no-auto-scan] [--format overview|json|dot|graphml|csv] [-o OUT]\n"
    "                      [--syntax lines|pascal] [--target NAME] [--defines FILE]\n"
    "                      [-d NAME[=VALUE]]... [--build-mode NAME] [--config NAME]\n"
    "                      [--platform NAME] [--lazarus-dir DIR] [--lazarus-config DIR]\n"
    "                      [--unit-scope NAME]... PROJECT\n"
    "       quillmont-scan [options] --used-by UNIT | --why UNIT | --cycles | --report PROJECT\n"
    "       quillmont-scan [options] --unused [--format text|json] PROJECT\n"
    "       quillmont-scan [options] --graph SCOPE [--format dot|svg|png] [-o OUT] PROJECT\n"
    "       quillmont-scan --help | --version\n";

// The text must keep the mark %TARGETS%: main looks it up and puts the list of targets in its
// place. Without the mark, find would give npos and the replace would throw std::out_of_range.
const char* kHelp =
    "Builds the unit tree of a Delphi project (*.dpr) and writes it to standard output.\n"
    "PROJECT may also be a project file: a Lazarus project (*.lpi) or package (*.lpk), a Delphi\n"
    "project (*.dproj) or package (*.dpk). Its main source is the root; its unit folders are\n"
    "searched after those of the paths file; its defines and unit scope names serve the build;\n"
    "a package's units are the root's units.\n"
    "\n"
    "  --sysunits FILE       units left out of the tree (default sysunits.dat)\n"
    "  --paths FILE          folders searched for unit files (default path.dat)\n"
    "  --show-system-units   keep the system units in the tree\n"
    "  --no-auto-scan        read the project file only; its units stay pending (*)\n"
    "  --format F            overview (tab-indented, CR LF; default), json, dot, graphml\n"
    "                        or csv (dot and graphml: one node per unit, one edge per use;\n"
    "                        csv: one row per unit: name, file read or \"not found\",\n"
    "                        folder, kind, interface uses, implementation uses, used by\n"
    "                        (files naming it), in a cycle)\n"
    "  -o OUT                write to OUT instead of standard output\n"
    "  --version             print the program's version\n"
    "\n"
    "  --syntax S            how a file's uses clauses are read: lines (default for a\n"
    "                        .dpr or .lpr source) takes a clause that starts with\n"
    "                        \"uses \" in column one and runs to the line holding a\n"
    "                        semicolon; pascal (default for a project file: .lpi, .lpk,\n"
    "                        .dproj, .dpk) reads the file as Pascal\n"
    "                        tokens: comments skipped, clauses anywhere, {$IFDEF}/{$IF}\n"
    "                        evaluated, include files ({$I name}) read in place, units\n"
    "                        matched by name in any letter case and looked for as\n"
    "                        Name.pas, Name.pp, Name.p; the project's Name in 'path'\n"
    "                        entries say where unit Name is for the whole build\n"
    "  --target NAME         pascal syntax: the compiler whose symbols are predefined\n"
    "                        (default: a project file's own, delphi-win32 for a .dpr\n"
    "                        or .dpk project, fpc-linux-x86_64 for any other), one of:\n"
    "                        %TARGETS%\n"
    "                        A unit of the target's library not found is not reported:\n"
    "                        Free Pascal's are the units of the installed compiler's\n"
    "                        unit folders (its fpc.cfg), else those of Free Pascal 3.2.2;\n"
    "                        Delphi's the units of its RTL, VCL and FMX\n"
    "  --defines FILE        pascal syntax: more symbols, NAME or NAME=VALUE a line\n"
    "                        (default defines.dat; none when it does not exist)\n"
    "  -d NAME[=VALUE]       pascal syntax: one more symbol (repeatable)\n"
    "\n"
    "Project files:\n"
    "  --build-mode NAME     the Lazarus build mode (default: the project's default mode)\n"
    "  --config NAME         the Delphi configuration (default: the project's own)\n"
    "  --platform NAME       the Delphi platform (default: the project's own)\n"
    "  --lazarus-dir DIR     the Lazarus folder, where required packages are looked for\n"
    "  --lazarus-config DIR  Lazarus's configuration folder (default ~/.lazarus), whose\n"
    "                        package links name the files of required packages\n"
    "                        (default: found under /usr/lib/lazarus or /usr/share/lazarus)\n"
    "  --unit-scope NAME     a unit scope name (repeatable): a unit not found as named is\n"
    "                        looked for as NAME.Unit (Forms as Vcl.Forms)\n"
    "\n"
    "In place of the tree, one of:\n"
    "  --used-by UNIT        every file naming UNIT in a uses clause, once: the file, its\n"
    "                        sections naming UNIT, the path in the tree of its first use\n"
    "  --why UNIT            the shortest chain of uses from the project to UNIT\n"
    "  --cycles              a cycle for each group of units that reach each other through\n"
    "                        their uses; first the interface-only ones (the compiler rejects\n"
    "                        them), each use of them a candidate to move to the implementation\n"
    "                        section; then those through an implementation use; after each\n"
    "                        cycle, every unit of its group\n"
    "  --report              what was taken from the project file; units not found with the\n"
    "                        files naming them; units found in more than one search folder\n"
    "                        with the folder read; pascal syntax: the units of the target's\n"
    "                        library that were not found (the compiler brings them)\n"
    "  --unused              pascal syntax: the units each file read names in a uses clause\n"
    "                        and does not need, one line each, sorted by file and line:\n"
    "                        FILE(LINE): unit X not used (none of its names referred to,\n"
    "                        no code of its own), ... used for its initialization only\n"
    "                        (none of its names referred to; removing it may change what\n"
    "                        runs), ... could move to implementation (named in the\n"
    "                        interface, its names needed after it only); --format json\n"
    "                        gives the same as records. Conditional code counts as the\n"
    "                        build's defines select it; units whose files were not read\n"
    "                        (the target's library, units not found) are not judged\n"
    "  --graph SCOPE         a part of the unit graph as a Graphviz digraph (--format dot,\n"
    "                        the default) or drawn by Graphviz (--format svg or png);\n"
    "                        SCOPE is one of:\n"
    "                        neighbourhood:UNIT[:DEPTH]  UNIT, the units it uses and the\n"
    "                        units using it, DEPTH (1, 2 or 3; default 1) uses away;\n"
    "                        folders  one node per folder of the files read (a required\n"
    "                        package's folders as one), an edge labelled with the number\n"
    "                        of uses between two folders, folders in a cycle red;\n"
    "                        cycle:UNIT  the units in a cycle with UNIT, the uses of an\n"
    "                        interface-only cycle red, the candidates to move bold.\n"
    "                        Interface uses solid, implementation uses dashed, units not\n"
    "                        found grey; past 250 nodes the nearest are kept\n"
    "UNIT is a file name as in the tree, with or without its extension, in any letter case.\n"
    "\n"
    "The settings files (sysunits.dat, path.dat, and the optional defines.dat, packages.dat:\n"
    "folders holding Lazarus packages, scopes.dat: unit scope names) are read from the\n"
    "current directory; then the project's folder becomes the current directory, where\n"
    "unit files are looked for first.\n"
    "Exit status: 0 done, 1 an error (the partial tree is still written) or UNIT not in the\n"
    "tree, 2 bad usage, 3 an interface-only cycle found by --cycles.\n";

// What the command line said, filled in by the parsing loop of main. Paths stay as typed here;
// main makes absolute those it needs after changing the directory. The "Given" flags tell a value
// the user typed from a default, which the value alone cannot show.
struct Options {
    std::string sysunits = kSystemUnitsFile;
    std::string paths = kSearchPathsFile;
    bool showSystemUnits = false;
    bool autoScan = true;
    std::string format = "overview";
    // Lets --graph, --unused and the other questions refuse a format that was typed, yet ignore
    // the default "overview" and write their own kind of answer.
    bool formatGiven = false;
    /// The question asked in place of the tree ("used-by", "why", "cycles", "report"), if any.
    std::string analysis;
    /// The scope of --graph ("neighbourhood", "folders", "cycle"), its unit and depth.
    std::string graph;
    // For a neighbourhood this first holds UNIT:DEPTH, until the parser cuts the depth off. It
    // stays empty for folders.
    std::string graphUnit;
    // Uses away from the unit, 1 to 3; only a neighbourhood scope reads it.
    int graphDepth = 1;
    // The unit asked about by --used-by or --why.
    std::string unit;
    std::string out;
    std::string project;
    TProjectOptions projectOptions;
    std::vector<std::string> unitScopes;
    // Counts only when syntaxGiven is set; otherwise the kind of project file decides the syntax.
    bool pascal = false;
    bool syntaxGiven = false;
    std::string target;
    std::string defines = kDefinesFile;
    // A defines file that was named has to be readable, while the default one may be absent; main
    // picks the reading function by this flag.
    bool definesGiven = false;
    std::vector<std::string> symbols;
};

// Joins the names with ", ": the separator goes before each name but the first, so two names a and
// b give "a, b". Serves both the help text and the complaint about an unknown target.
std::string TargetList()
{
    std::string out;
    for (const auto& t : TargetNames())
        out += (out.empty() ? "" : ", ") + t;
    return out;
}

// Returns the exit status for bad usage, so that main can complain and leave in one statement. It
// is called only before the scan starts, when no output has been opened yet.
int Usage(const std::string& problem)
{
    std::cerr << "quillmont-scan: " << problem << "\n" << kUsage;
    return 2;
}

// Only prints. The exit status is left to the caller: a settings file that cannot be read is
// reported and the run goes on, while a failed build or write also sets status to 1.
void ReportError(const std::string& message)
{
    std::cerr << ErrorBoxText(message) << "\n";
}

} // namespace

// Works in stages whose order matters: parse the arguments, check them against each other, read
// the settings files and make paths absolute while still in the starting directory, move to the
// project's folder, build, then write one answer. Bad usage returns early; once the scan has
// begun, errors are collected in status and the run ends at the single exit at the bottom.
int main(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as an option. At the end of the list it returns false and leaves the target
        // unchanged. The argument is taken whatever it looks like: in "--paths -o", the paths file
        // is "-o". The reference a stays bound to the option itself, even after i has moved.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::string help = kHelp;
            // 9 is the length of "%TARGETS%". The text is copied first because kHelp is constant.
            help.replace(help.find("%TARGETS%"), 9, TargetList());
            std::cout << kUsage << "\n" << help;
            return 0;
        } else if (a == "--version") {
            // The version text ends in a blank after " (DEBUG)"; a line of its own needs none.
            std::string version = TVersionInfo().GetVersionText();
            while (!version.empty() && version.back() == ' ')
                version.pop_back();
            std::cout << "quillmont-scan " << version << "\n";
            return 0;
        } else if (a == "--sysunits") {
            if (!value(o.sysunits)) return Usage("--sysunits needs a file");
        } else if (a == "--paths") {
            if (!value(o.paths)) return Usage("--paths needs a file");
        } else if (a == "--show-system-units") {
            o.showSystemUnits = true;
        } else if (a == "--no-auto-scan") {
            o.autoScan = false;
        } else if (a == "--format") {
            // Any format known to some mode passes here. Whether it suits the mode is checked
            // after the loop, because --format may stand before the option that selects the mode.
            if (!value(o.format)) return Usage("--format needs overview, json, dot, graphml or csv");
            if (o.format != "overview" && o.format != "json" && o.format != "dot" && o.format != "graphml" &&
                o.format != "csv" && o.format != "svg" && o.format != "png" && o.format != "text")
                return Usage("unknown format " + o.format);
            o.formatGiven = true;
        } else if (a == "--used-by" || a == "--why" || a == "--cycles" || a == "--report" || a == "--unused") {
            // An empty analysis means that no question was asked yet, so giving the same one twice
            // is refused as well.
            if (!o.analysis.empty())
                return Usage("only one of --used-by, --why, --cycles, --report and --unused at a time");
            // Drops the two dashes: "--used-by" becomes "used-by". The later comparisons use this
            // short form, and the messages put the dashes back.
            o.analysis = a.substr(2);
            if ((a == "--used-by" || a == "--why") && !value(o.unit))
                return Usage(a + " needs a unit name");
        } else if (a == "--graph") {
            std::string scope;
            if (!value(scope))
                return Usage("--graph needs neighbourhood:UNIT[:DEPTH], folders or cycle:UNIT");
            if (!o.graph.empty())
                return Usage("only one --graph at a time");
            // Splits at the first colon: "neighbourhood:Forms:2" gives the scope "neighbourhood"
            // and the unit part "Forms:2". Without a colon, substr takes the whole text and the
            // unit part stays empty.
            const std::size_t colon = scope.find(':');
            o.graph = scope.substr(0, colon);
            if (colon != std::string::npos)
                o.graphUnit = scope.substr(colon + 1);
            if (o.graph == "neighbourhood") {
                // The last colon parts unit and depth: in "Forms:2" it is at 5, the digits are
                // "2", graphDepth becomes 2 and the unit is cut to "Forms". With no colon the
                // depth stays 1. A trailing colon, as in "Forms:", leaves no digit and is refused.
                const std::size_t depth = o.graphUnit.rfind(':');
                if (depth != std::string::npos) {
                    const std::string digits = o.graphUnit.substr(depth + 1);
                    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '3')
                        return Usage("the depth of --graph neighbourhood is 1, 2 or 3");
                    o.graphDepth = digits[0] - '0';
                    o.graphUnit.resize(depth);
                }
            }
            // The first test wants a colon exactly when the scope is not folders, so "folders:"
            // and a bare "cycle" both fail. The last one catches a unit that is empty after the
            // depth was cut off, as in "neighbourhood::2".
            if ((o.graph == "folders") != (colon == std::string::npos) ||
                (o.graph != "folders" && o.graph != "neighbourhood" && o.graph != "cycle") ||
                (o.graph != "folders" && o.graphUnit.empty()))
                return Usage("--graph needs neighbourhood:UNIT[:DEPTH], folders or cycle:UNIT");
        } else if (a == "--build-mode") {
            if (!value(o.projectOptions.BuildMode)) return Usage("--build-mode needs a name");
        } else if (a == "--config") {
            if (!value(o.projectOptions.Config)) return Usage("--config needs a name");
        } else if (a == "--platform") {
            if (!value(o.projectOptions.Platform)) return Usage("--platform needs a name");
        } else if (a == "--lazarus-dir") {
            if (!value(o.projectOptions.LazarusDir)) return Usage("--lazarus-dir needs a folder");
        } else if (a == "--lazarus-config") {
            if (!value(o.projectOptions.LazarusConfigDir)) return Usage("--lazarus-config needs a folder");
        } else if (a == "--unit-scope") {
            std::string scope;
            if (!value(scope)) return Usage("--unit-scope needs a name");
            o.unitScopes.push_back(scope);
        } else if (a == "--syntax") {
            std::string syntax;
            if (!value(syntax) || (syntax != "lines" && syntax != "pascal"))
                return Usage("--syntax needs lines or pascal");
            // Remembered apart from syntaxGiven, since "lines" typed by the user must win over the
            // default of a project file, and false alone would not tell the two apart.
            o.pascal = syntax == "pascal";
            o.syntaxGiven = true;
        } else if (a == "--target") {
            if (!value(o.target)) return Usage("--target needs a name");
            bool known = false;
            // The name must match one of the list exactly, letter case included. The check is made
            // only for a target that was given; otherwise Target stays empty.
            for (const auto& t : TargetNames())
                known = known || t == o.target;
            if (!known)
                return Usage("unknown target " + o.target + " (known: " + TargetList() + ")");
        } else if (a == "--defines") {
            if (!value(o.defines)) return Usage("--defines needs a file");
            o.definesGiven = true;
        } else if (a == "-d" || (a.size() > 2 && a.rfind("-d", 0) == 0 && a[2] != '-')) {
            // Takes both spellings: "-dDEBUG" gives "DEBUG" at once, while a bare "-d" leaves the
            // symbol empty and fetches the next argument. An argument with a dash after the d,
            // such as "-d-x", does not get here and ends as an unknown option.
            std::string symbol = a.size() > 2 ? a.substr(2) : std::string();
            if (symbol.empty() && !value(symbol))
                return Usage("-d needs a symbol");
            o.symbols.push_back(symbol);
        } else if (a == "-o") {
            // A value of "-" is kept as typed and later means standard output, the same as no -o
            // at all.
            if (!value(o.out)) return Usage("-o needs a file");
        } else if (a.size() > 1 && a[0] == '-') {
            // The size test lets a lone "-" through, which is then taken as the project's name.
            return Usage("unknown option " + a);
        } else if (o.project.empty()) {
            o.project = a;
        } else {
            return Usage("more than one project given");
        }
    }
    // The checks from here on compare options with each other, so they have to wait until the
    // whole command line is read. They also let the output code further down assume that mode and
    // format fit together.
    if (o.project.empty())
        return Usage("no project given");
    if (!o.graph.empty() && !o.analysis.empty())
        return Usage("--graph and --" + o.analysis + " each write their own answer");
    // Only a typed format can be wrong here. The untouched default "overview" passes and yields a
    // digraph.
    if (!o.graph.empty() && o.formatGiven && o.format != "dot" && o.format != "svg" && o.format != "png")
        return Usage("--graph writes dot, svg or png, not " + o.format);
    if (o.graph.empty() && (o.format == "svg" || o.format == "png"))
        return Usage("--format " + o.format + " draws a --graph scope");
    if (o.format == "text" && o.analysis != "unused")
        return Usage("--format text is what --unused writes");
    if (o.analysis == "unused" && o.formatGiven && o.format != "json" && o.format != "text")
        return Usage("--unused writes text or json, not " + o.format);
    // Leaves --unused out because it has formats of its own, checked just above. After this line a
    // typed format together with any other question is impossible.
    if (!o.analysis.empty() && o.formatGiven && o.analysis != "unused")
        return Usage("--format writes the tree; --" + o.analysis + " writes its own answer");

    TScanner scanner;
    // Progress goes to standard error, so that standard output holds nothing but the answer and
    // can be piped.
    scanner.OnStatus = [](const std::string& status) { std::cerr << status << "\n"; };
    TLines units;
    try {
        // Each of these settings files has a try block of its own, so one that fails is reported
        // and the next is still read.
        ReadSettingsFile(o.sysunits, units);
    } catch (const TQmError& e) {
        ReportError(e.what());
    }
    scanner.SetSystemUnits(std::move(units));
    try {
        ReadSettingsFile(o.paths, scanner.SearchPaths);
    } catch (const TQmError& e) {
        ReportError(e.what());
    }
    try {
        // The reading function for the default file accepts that there is none; a file the user
        // named must exist, or the error is reported.
        if (o.definesGiven)
            ReadSettingsFile(o.defines, scanner.DefineSettings);
        else
            ReadOptionalSettingsFile(o.defines, scanner.DefineSettings);
    } catch (const TQmError& e) {
        ReportError(e.what());
    }
    // The symbols of -d follow those of the file, in the order in which they were typed.
    scanner.DefineSettings.insert(scanner.DefineSettings.end(), o.symbols.begin(), o.symbols.end());
    // A project file is read as the build tool reads it: its conditions and includes count.
    scanner.PascalSyntax = o.syntaxGiven ? o.pascal : IsProjectFile(o.project);
    // Must come after the assignment above: --unused needs Pascal tokens and overrides even an
    // explicit "--syntax lines".
    if (o.analysis == "unused")
        scanner.PascalSyntax = true; // the files are read for their names as the compiler reads them
    scanner.Target = o.target;
    // The filesystem calls below report their errors into this in place of throwing. Their
    // exceptions would not be TQmError, so no handler here would catch them.
    std::error_code ec;
    scanner.ProjectOptions = o.projectOptions;
    // Has to happen before the directory changes: started in /home/me/work, "../laz" becomes
    // /home/me/laz, and afterwards it would be sought beside the project. The ".." is removed by
    // text alone, without following symbolic links. An empty name is left empty, so that "not
    // given" can still be recognised.
    if (!scanner.ProjectOptions.LazarusDir.empty())
        scanner.ProjectOptions.LazarusDir = fs::absolute(scanner.ProjectOptions.LazarusDir, ec).lexically_normal().string();
    if (!scanner.ProjectOptions.LazarusConfigDir.empty())
        scanner.ProjectOptions.LazarusConfigDir = fs::absolute(scanner.ProjectOptions.LazarusConfigDir, ec).lexically_normal().string();
    try {
        ReadOptionalNameList(kPackagesFile, scanner.ProjectOptions.PackageFolders);
        ReadOptionalNameList(kScopesFile, scanner.UnitScopes);
    } catch (const TQmError& e) {
        ReportError(e.what());
    }
    // The folders of the packages file are relative to the starting directory too, so they are
    // fixed before the change of directory.
    for (auto& folder : scanner.ProjectOptions.PackageFolders)
        folder = fs::absolute(folder, ec).lexically_normal().string();
    // Names from the scopes file stand first and those of --unit-scope after them.
    scanner.UnitScopes.insert(scanner.UnitScopes.end(), o.unitScopes.begin(), o.unitScopes.end());
    // Taken before the change of directory below; afterwards current_path would give the project's
    // folder.
    scanner.StartDirectory = fs::current_path(ec).string();
    scanner.HideSystemUnits = !o.showSystemUnits;
    scanner.AutoScan = o.autoScan;

    // Paths given on the command line mean what they meant where the tool was started.
    std::string out = o.out.empty() || o.out == "-" ? std::string() : fs::absolute(o.out, ec).lexically_normal().string();
    // Needed for two reasons: a relative name would no longer lead to the project after the change
    // of directory, and the parent folder is taken from this path. For "app.dpr" typed as it is,
    // parent_path would be empty.
    std::string project = fs::absolute(o.project, ec).lexically_normal().string();
    // As after the open dialog: the project's folder is where unit files are looked for first.
    if (::chdir(fs::path(project).parent_path().c_str()) != 0) {
        // The project cannot be opened either; BuildProject reports it.
    }

    // An overview is written while the sweep builds the tree, each node as soon as it is final;
    // the nodes after the last one (all of them without a sweep, or after an error) follow the
    // build. Not into a file written in place (a folder that takes no new file): a failed build
    // must not have cut it short, and that file might be one the build reads.
    std::unique_ptr<TFileWriter> file;
    // The pieces of an overview: node texts stay in place while the tree grows.
    auto overviewSink = [&](std::string_view piece) {
        // The variable file is captured by reference and looked at on each call, so a writer that
        // is opened only after the build is used as well. While out names a file that could not be
        // opened, nothing is streamed, and so no piece strays to standard output.
        if (file)
            file->WriteStable(piece);
        else if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
            throw StreamWriteError();
    };
    // Set by the callback below in place of letting the exception pass through BuildProject: the
    // scan runs to its end, later nodes are skipped, and the failure is raised once when the rest
    // is due.
    bool streamFailed = false;
    if (o.analysis.empty() && o.graph.empty() && o.format == "overview") {
        try {
            // Opened before the build so that nodes can go into it. If that fails, file stays
            // null, and the second attempt after the build raises the error again where it is
            // reported.
            if (!out.empty())
                file = std::make_unique<TFileWriter>(out);
        } catch (const TQmError&) {
            // Reported after the build, as when nothing is streamed.
        }
        struct stat st {};
        // Streaming is allowed to standard output, to a writer that does not work in place, and in
        // place only to something that exists and is no regular file, such as a named pipe, which
        // has no earlier contents to lose.
        const bool stream = out.empty() || (file && (!file->WritesInPlace() || (::stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode))));
        if (stream)
            scanner.OnNodeFinal = [&](const TTreeNode* node, std::size_t level) {
                if (streamFailed)
                    return;
                try {
                    // Writes in the same form as the overview writer used for standard output,
                    // since WriteOverviewAfter may later continue the same text through the same
                    // writer.
                    if (file)
                        file->WriteStableLine(level, node->Text());
                    else
                        WriteOverviewLine(level, node->Text(), overviewSink);
                } catch (const TQmError&) {
                    streamFailed = true; // reported when the rest is written
                }
            };
    }

    // 0 until something fails. A failed build sets 1 but does not skip the output, so the part of
    // the tree built so far is still written.
    int status = 0;
    try {
        scanner.BuildProject(project);
    } catch (const TQmError& e) {
        ReportError(e.what());
        status = 1;
    }
    // Streaming ends here; the nodes not yet written now belong to WriteOverviewAfter. The
    // callback also refers to local variables of main.
    scanner.OnNodeFinal = nullptr;

    try {
        // Opens the output for every mode that did not stream, and tries again when the first
        // attempt failed. That error then lands in the handler below.
        if (!out.empty() && !file)
            file = std::make_unique<TFileWriter>(out);
        // For finished texts, many of them temporaries that are gone after the call. That is why
        // it uses Write and not WriteStable, which serves node texts that stay in place.
        auto sink = [&](std::string_view bytes) {
            if (file)
                file->Write(bytes);
            else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
                throw StreamWriteError();
        };
        // The branches go from the narrowest request to the plainest: a graph scope, then unused
        // units, which are found from the scanner itself, then whatever is answered from the unit
        // graph, and last the formats of the tree.
        if (!o.graph.empty()) {
            TUnitGraph graph = TUnitGraph::FromScanner(scanner);
            // The last arm can only be "cycle", because the parser let just three scope names
            // through.
            const TScopeGraph scope = o.graph == "folders"       ? FoldersScope(graph, &scanner.Project)
                                    : o.graph == "neighbourhood" ? NeighbourhoodScope(graph, o.graphUnit, o.graphDepth)
                                                                 : CycleScope(graph, o.graphUnit);
            sink(o.format == "svg" || o.format == "png" ? ScopePicture(scope, o.format) : ScopeDot(scope));
        } else if (o.analysis == "unused") {
            const TUnusedUnits found = FindUnusedUnits(scanner);
            // What the pass read is never freed: the program ends (with _Exit) right after.
            static std::shared_ptr<const void> read;
            // The static copy keeps the data alive when found goes out of scope at the end of this
            // branch. _Exit runs no static destructors, so it is not freed later either.
            read = found.Read;
            sink(o.format == "json" ? UnusedUnitsJson(found) : UnusedUnitsText(found));
        } else if (!o.analysis.empty() || o.format == "graphml" || o.format == "csv") {
            TUnitGraph graph = TUnitGraph::FromScanner(scanner);
            if (o.analysis.empty() && o.format == "csv") {
                sink(UnitsCsv(UnitsTable(graph, &scanner)));
            } else if (o.analysis.empty()) {
                WriteUnitGraphML(graph, sink);
            } else if (o.analysis == "cycles") {
                std::vector<TCycle> cycles = FindCycles(graph);
                sink(CyclesText(graph, cycles));
                // An error of the build keeps its status 1; 3 is given only when the build
                // succeeded and at least one cycle runs through interface uses alone.
                if (status == 0 && HasInterfaceCycle(cycles))
                    status = 3;
            } else if (o.analysis == "report") {
                // Only a project file has such lines to show. The extra line end puts a blank line
                // between them and the report proper.
                if (!scanner.Project.ProjectFile.empty()) {
                    std::string taken;
                    for (const auto& line : scanner.Project.Taken)
                        taken += line + "\n";
                    sink(taken + "\n");
                }
                sink(ResolutionReportText(graph, scanner));
            } else if (long unit = graph.Find(o.unit); unit < 0) {
                // Find gives a negative number when the unit is not in the graph. The number stays
                // in scope for the two branches after this one, which can cast it to an unsigned
                // index because negative values end here.
                std::cerr << "quillmont-scan: no unit " << o.unit << " in the tree\n";
                status = 1;
            } else if (o.analysis == "used-by") {
                sink(UsedByText(graph, static_cast<std::uint32_t>(unit)));
            } else {
                auto u = static_cast<std::uint32_t>(unit);
                sink(ChainText(graph, WhyLinked(graph, u), u) + "\n");
            }
        } else if (o.format == "json") {
            sink(TreeJson(scanner.Tree, JsonFiles(scanner)));
        } else if (o.format == "dot") {
            sink(TreeDot(scanner.Tree));
        } else {
            // A streamed overview with a hole in it must not be continued. Throwing here also
            // skips the Commit below.
            if (streamFailed)
                throw StreamWriteError();
            // Carries on right behind the last node that was final, through the same sink, so that
            // streamed and remaining lines form one text without gaps or repeats.
            WriteOverviewAfter(scanner.Tree, scanner.LastFinalNode(), overviewSink);
        }
        // Reached only when everything was written, since any error above jumps past it. Standard
        // output is buffered, so a full disk may show only at this flush, which is why its result
        // is checked too.
        if (file)
            file->Commit();
        else if (std::fflush(stdout) != 0)
            throw StreamWriteError();
    } catch (const TQmError& e) {
        // The writer was given the absolute path, so its message names that one. The test asks
        // whether the message starts with these words and depends on the exact wording of the
        // error; other messages pass unchanged.
        std::string message = e.what();
        // Name the output as the user wrote it.
        if (message.rfind("Cannot create file ", 0) == 0)
            message = "Cannot create file " + o.out;
        ReportError(message);
        status = 1;
    }
    // Freeing a big tree node by node costs a good part of a run: the process ends here, and
    // the system takes its memory back at once.
    std::fflush(nullptr);
    // No destructor of a local or static object runs from here on, so whatever has to reach a file
    // must be finished by the Commit or the flushes above. A new object that needs cleaning up at
    // the end has to be dealt with before this line.
    std::_Exit(status);
}
