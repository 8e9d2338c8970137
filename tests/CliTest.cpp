/*
 * Runs the quillmont-scan executable through the shell on small projects written to temporary
 * folders, and compares its exit status, standard output and standard error with expected text. A
 * test writes its sources or takes those of CliFixture, then calls Scan, which returns the three
 * results in a TRun; a file asked for with -o is read back from the same folder. Several tests run
 * the tool more than once in one folder, adding or rewriting sources in between, so the order of
 * the steps matters. The statuses expected are 0 for success, 1 for a failed read, write or
 * lookup, 2 for a bad command line and 3 for an interface-only cycle.
 */
#include "about/VersionInfo.h"
#include "analysis/ScopeRender.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

struct TRun {
    // The exit code, or -1 when the shell did not end normally, which equals none of the statuses
    // the tests expect.
    int status;
    std::string out, err;
};

/// Runs quillmont-scan with `args` in the folder `cwd`.
TRun Scan(const TTempDir& dir, const std::string& cwd, const std::string& args)
{
    // Folders and the executable stand in single quotes, but args goes in bare so that the shell
    // splits it into separate options; a blank or shell character in args is therefore not taken
    // literally. The cd makes relative arguments, and settings files such as path.dat, resolve
    // against cwd.
    std::string cmd = "cd '" + cwd + "' && '" QUILLMONT_SCAN_EXE "' " + args + " >'" + (dir / ".out") + "' 2>'" +
                      (dir / ".err") + "'";
    // std::system gives a wait status, not an exit code, so it has to be unpacked with the
    // WIFEXITED and WEXITSTATUS macros.
    int raw = std::system(cmd.c_str());
    // A braced list is evaluated from left to right, and both captures are read before the lines
    // below remove them. After the removal the folder holds only the test's files and what the
    // tool itself wrote.
    TRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read(".out"), dir.Read(".err")};
    std::filesystem::remove(dir / ".out");
    std::filesystem::remove(dir / ".err");
    return r;
}

/// A project in proj/ whose settings files lie in the folder the tool is started from.
struct CliFixture {
    // Must be there before the constructor's body runs, since that body writes the whole project
    // into it.
    TTempDir dir;
    CliFixture()
    {
        // A unit listed here is left out of the tree unless --show-system-units is given or
        // --sysunits names another list.
        dir.Write("sysunits.dat", "SysUtils\r\n");
        // The entry is taken from the project's folder, not from the folder the tool starts in:
        // ..\lib seen from proj/ is the lib folder beside it. The backslash is accepted as a
        // separator here too.
        dir.Write("path.dat", "..\\lib\r\n");
        // Covers three kinds of use: a system unit, a unit with its file given, and one that has
        // no file anywhere.
        dir.Write("proj/Demo.dpr", CrLf("program Demo;\nuses\n  SysUtils,\n  Main in 'Main.pas' {Form1},\n  Missing;\n"));
        // Util is named in both sections, so the tree shows it twice, while the analyses join both
        // uses into one row.
        dir.Write("proj/Main.pas", CrLf("unit Main;\ninterface\nuses Util;\ntype TForm1 = class(TForm)\nimplementation\nuses SysUtils, Util;\nend.\n"));
        // The upper-case file name means the unit is found only by a search that ignores letter
        // case.
        dir.Write("lib/UTIL.PAS", CrLf("unit Util;\n"));
    }
    // The full path of the main source, which the tool prints as the root line of the tree.
    std::string Root() const { return (dir.Path() / "proj" / "Demo.dpr").string(); }
};

} // namespace

TEST(CliTest, PrintsTheOverviewAndReportsUnitsNotFound)
{
    CliFixture f;
    // The ./ in the argument must not show up in the root line.
    TRun r = Scan(f.dir, f.dir.Path().string(), "proj/./Demo.dpr");
    EXPECT_EQ(r.status, 0);
    // Tree lines end in CR LF and are indented by one tab per level, whereas messages on standard
    // error end in a plain LF. A unit not found keeps its node and leaves the status at 0.
    EXPECT_EQ(r.out, f.Root() + "\r\n\tMain.pas\r\n\t\tUtil.pas\r\n\t\tUtil.pas\r\n\tMissing.pas\r\n");
    EXPECT_EQ(r.err, "Can't load file : Missing.pas\n");
}

TEST(CliTest, OptionsSwitchSystemUnitsAndTheAutoScan)
{
    CliFixture f;
    TRun r = Scan(f.dir, f.dir.Path().string(), "--show-system-units --no-auto-scan proj/Demo.dpr");
    // With the automatic scan off, the units named by the main source are listed but not opened:
    // the star marks a node not yet read. That is why Util is absent, and why Missing causes no
    // message in the next run.
    EXPECT_EQ(r.out, f.Root() + "\r\n\tSysUtils.pas*\r\n\tMain.pas*\r\n\tMissing.pas*\r\n");
    r = Scan(f.dir, f.dir.Path().string(), "--format json --no-auto-scan --sysunits none.dat proj/Demo.dpr");
    // A list that cannot be opened is reported but does not stop the run. No system units are
    // known then, so SysUtils appears without --show-system-units.
    EXPECT_EQ(r.err, "Cannot open file none.dat.\n");
    EXPECT_NE(r.out.find("{\"text\": \"SysUtils.pas*\", \"icon\": 4, \"children\": []}"), std::string::npos);
    r = Scan(f.dir, f.dir.Path().string(), "--format dot -o graph.dot proj/Demo.dpr");
    EXPECT_EQ(r.status, 0);
    // A relative -o path lands in the folder the tool was started from, which is the root of the
    // temporary folder.
    EXPECT_NE(f.dir.Read("graph.dot").find("[label=\"Main.pas\", shape=box]"), std::string::npos);
}

TEST(CliTest, ErrorsGiveTheMessageAndTheExitStatus)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    TRun r = Scan(f.dir, here, "proj/Nothing.dpr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open file " + here + "/proj/Nothing.dpr.\n");
    // Even a main source that cannot be opened gets its root line, so standard output is not empty
    // on this failure.
    EXPECT_EQ(r.out, here + "/proj/Nothing.dpr\r\n"); // the root node alone

    // A folder given as the project exists but cannot be read as a source, and must fail like a
    // missing file.
    r = Scan(f.dir, here, "proj");
    EXPECT_EQ(r.status, 1);

    // The parent folders of the output file do not exist, and the tool does not create them.
    r = Scan(f.dir, here, "-o no/such/out.lst proj/Demo.dpr");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot create file no/such/out.lst.\n"), std::string::npos);

    // In turn: no project at all, an unknown format, an unknown option, two projects, and an
    // option without its value. These are errors of usage, told apart from failed files by status
    // 2.
    for (const char* bad : {"", "--format xml proj/Demo.dpr", "--bogus proj/Demo.dpr", "a.dpr b.dpr", "-o"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Scan(f.dir, here, bad).status, 2);
    }
    EXPECT_EQ(Scan(f.dir, here, "--help").status, 0);
}

TEST(CliTest, ABuildStoppedByAnErrorWritesTheWholeTreeAsItStands)
{
    // The tree is written while it is built; a unit file whose read fails (for every user: the
    // process's own memory) stops the sweep, and the nodes from there on follow as they are.
    TTempDir dir;
    // Three units in this order put the failing one in the middle: B is finished before it and D
    // comes after it.
    dir.Write("Demo.dpr", CrLf("uses B, A, D;\n"));
    dir.Write("B.pas", CrLf("uses C;\n"));
    // Reading starts at address 0, which is not mapped, so the read fails although the file opens.
    // Taking away read permission would not do, because root may read such a file all the same.
    std::filesystem::create_symlink("/proc/self/mem", dir.Path() / "A.pas");
    const std::string root = (dir.Path() / "Demo.dpr").string();
    // B and its child C were handled before the stop. A keeps its star because its read failed,
    // and D because the sweep never reached it.
    const std::string tree = root + "\r\n\tB.pas\r\n\t\tC.pas\r\n\tA.pas*\r\n\tD.pas*\r\n";
    // This folder has no settings files, hence the first two messages. C.pas not being found is
    // only reported and the build goes on; the failed read of A.pas is what ends it.
    const std::string err = "Cannot open file sysunits.dat.\nCannot open file path.dat.\nCan't load file : C.pas\n"
                            "Cannot open file " + (dir / "A.pas") + ".\n";
    TRun r = Scan(dir, dir.Path().string(), "Demo.dpr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree);
    EXPECT_EQ(r.err, err);
    r = Scan(dir, dir.Path().string(), "-o tree.lst Demo.dpr");
    EXPECT_EQ(r.status, 1);
    // The output file is kept after the error and holds the same partial tree that standard output
    // got.
    EXPECT_EQ(dir.Read("tree.lst"), tree);
    EXPECT_EQ(r.err, err);
}

TEST(CliTest, AnalysesAnswerInPlaceOfTheTree)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    // A unit may be asked for in any letter case, with or without .pas. A --used-by row holds the
    // using file, the sections and the chain from the root, separated by tabs; --why prints the
    // chain alone, which for the main source is just its own name.
    struct Case { const char* args; int status; const char* out; } cases[] = {
        {"--used-by util proj/Demo.dpr", 0, "Main.pas\tinterface and implementation\tDemo.dpr -> Main.pas -> Util.pas\n"},
        {"--why UTIL.pas proj/Demo.dpr", 0, "Demo.dpr -> Main.pas -> Util.pas\n"},
        {"--why Demo.dpr proj/Demo.dpr", 0, "Demo.dpr\n"},
        {"--cycles proj/Demo.dpr", 0, "no cycles\n"},
        {"--report proj/Demo.dpr", 0, "not found: Missing.pas, named by 1 file\n  Demo.dpr (interface): Demo.dpr -> Missing.pas\n"},
        {"--used-by Nothing proj/Demo.dpr", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TRun r = Scan(f.dir, here, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
    // The failure is explained on standard error after the messages of the scan itself, so a
    // caller reading standard output gets nothing rather than half an answer.
    EXPECT_EQ(Scan(f.dir, here, "--used-by Nothing proj/Demo.dpr").err,
              "Can't load file : Missing.pas\nquillmont-scan: no unit Nothing in the tree\n");

    // In the second case --why takes the project path as its unit, which leaves no project. The
    // last two ask for two answers in one run.
    for (const char* bad : {"--used-by", "--why proj/Demo.dpr", "--cycles --report proj/Demo.dpr",
                            "--format dot --cycles proj/Demo.dpr"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Scan(f.dir, here, bad).status, 2);
    }
    EXPECT_NE(Scan(f.dir, here, "--help").out.find("--used-by UNIT"), std::string::npos);
}

TEST(CliTest, AnInterfaceCycleExitsWithThree)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    // A and B name each other in their interface sections, which makes a cycle that no
    // implementation use takes part in.
    f.dir.Write("proj/Cyc.dpr", CrLf("program Cyc;\nuses A;\n"));
    f.dir.Write("proj/A.pas", CrLf("unit A;\ninterface\nuses B;\nimplementation\nend.\n"));
    f.dir.Write("proj/B.pas", CrLf("unit B;\ninterface\nuses A;\nimplementation\nend.\n"));
    TRun r = Scan(f.dir, here, "--cycles proj/Cyc.dpr");
    // Status 3 is returned here, while the second run below also finds a cycle but returns 0,
    // because one of its uses lies in an implementation section.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "interface-only cycle: A.pas -> B.pas -> A.pas\n"
                     "  candidate to move: B.pas in the interface of A.pas (Cyc.dpr -> A.pas -> B.pas)\n"
                     "  candidate to move: A.pas in the interface of B.pas (Cyc.dpr -> A.pas -> B.pas -> A.pas)\n"
                     "  2 units in its group, each reaching every other through interface uses\n"
                     "    A.pas\n"
                     "    B.pas\n");

    // Moved to the implementation section, the use leaves a cycle the compiler accepts.
    f.dir.Write("proj/B.pas", CrLf("unit B;\ninterface\nimplementation\nuses A;\nend.\n"));
    r = Scan(f.dir, here, "--cycles -o cycles.txt proj/Cyc.dpr");
    EXPECT_EQ(r.status, 0);
    // The cycle is written from B.pas, whose use of A.pas is the one in the implementation
    // section, and no candidates to move are listed.
    EXPECT_EQ(f.dir.Read("cycles.txt"), "cycle through an implementation use: B.pas -> A.pas -> B.pas\n"
                                        "  2 units in its group, each reaching every other through their uses\n"
                                        "    A.pas\n"
                                        "    B.pas\n");
}

TEST(CliTest, AUnitNamingAnotherByAStarlessNameIsNoCycle)
{
    // A.pas names A.pasZ in both sections; the repeat keeps its name, so A uses no A.
    CliFixture f;
    // The settings files of the fixture are still used; only the sources of this project are its
    // own.
    std::string here = f.dir.Path().string();
    f.dir.Write("proj/Z.dpr", CrLf("program Z;\nuses A;\n"));
    f.dir.Write("proj/A.pas", CrLf("unit A;\ninterface\nuses A.pasZ;\nimplementation\nuses A.pasZ;\nend.\n"));
    TRun r = Scan(f.dir, here, "--cycles proj/Z.dpr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no cycles\n");
    r = Scan(f.dir, here, "--used-by A proj/Z.dpr");
    // If the second A.pasZ were cut down to A.pas, A.pas would be listed here as a user of itself.
    EXPECT_EQ(r.out, "Z.dpr\tinterface\tZ.dpr -> A.pas\n");
    r = Scan(f.dir, here, "--used-by A.pasZ proj/Z.dpr");
    // Both sections are credited to the one unit A.pasZ, so the repeat was joined with the first
    // use under its full name.
    EXPECT_EQ(r.out, "A.pas\tinterface and implementation\tZ.dpr -> A.pas -> A.pasZ\n");
}

TEST(CliTest, GraphMLNamesEveryUnitWithItsFolder)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    TRun r = Scan(f.dir, here, "--format graphml -o units.graphml proj/Demo.dpr");
    EXPECT_EQ(r.status, 0);
    std::string xml = f.dir.Read("units.graphml");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix;
    // other tests here use the same idiom.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<graphml ", 0), 0u);
    // The tool writes the resolved folder, without the .. of path.dat and without links, so the
    // expected text has to be made canonical as well.
    std::string lib = std::filesystem::canonical(f.dir.Path() / "lib").string();
    EXPECT_NE(xml.find("<data key=\"name\">Util.pas</data><data key=\"kind\">unit</data><data key=\"found\">true</data>"
                       "<data key=\"folder\">" + lib + "</data>"),
              std::string::npos);
    // A unit without a file stays in the graph, marked as not found, so that the edges leading to
    // it keep their target.
    EXPECT_NE(xml.find("<data key=\"name\">Missing.pas</data><data key=\"kind\">unit</data><data key=\"found\">false</data>"),
              std::string::npos);
}

TEST(CliTest, PascalSyntaxTakesDefinesAndNamesTheFilesRead)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    // defines.dat is read from the starting folder without being asked for, so FROMFILE is defined
    // unless --defines names another file.
    f.dir.Write("defines.dat", "FROMFILE\r\n");
    // Two search folders hold the same unit, which is needed for the choice between them and for
    // the report on duplicates.
    f.dir.Write("two.dat", "..\\lib\r\n..\\lib2\r\n");
    // The clause is indented and its units depend on defines: FROMFILE brings in Filed, DEMO
    // brings in Extra, and Opts is used either way.
    f.dir.Write("proj/App.lpr", CrLf("program App;\n  uses\n    {$ifdef FROMFILE} Filed, {$endif}\n"
                                     "    {$ifdef DEMO} Extra, {$endif}\n    Opts;\nbegin\nend.\n"));
    f.dir.Write("proj/Extra.pas", CrLf("unit Extra;\n"));
    // The two copies differ in letter case and end in .pp, so the text of a result shows which of
    // them was read.
    f.dir.Write("lib/opts.pp", CrLf("unit Opts;\n"));
    f.dir.Write("lib2/OPTS.pp", CrLf("unit Opts;\n"));
    const std::string root = (f.dir.Path() / "proj" / "App.lpr").string();
    const std::string lib = std::filesystem::canonical(f.dir.Path() / "lib").string();

    // A define given with -d is added to those of defines.dat: both conditional units appear.
    TRun r = Scan(f.dir, here, "--syntax pascal --paths two.dat -d DEMO proj/App.lpr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, root + "\r\n\tFiled.pas\r\n\tExtra.pas\r\n\tOpts.pas\r\n");
    EXPECT_EQ(r.err, "Can't load file : Filed.pas\n");
    // The line rules see no indented clause; other defines leave Extra out.
    EXPECT_EQ(Scan(f.dir, here, "proj/App.lpr").out, root + "\r\n");
    // --defines replaces defines.dat instead of adding to it, so FROMFILE is gone along with DEMO
    // and only Opts is left.
    EXPECT_EQ(Scan(f.dir, here, "--syntax pascal --defines none.dat proj/App.lpr").out, root + "\r\n\tOpts.pas\r\n");
    EXPECT_EQ(Scan(f.dir, here, "--syntax pascal --defines none.dat proj/App.lpr").err, "Cannot open file none.dat.\n");

    // The exports and the report name the .pp file under the node Opts.pas: the first search
    // folder that holds it, as the compiler takes it.
    r = Scan(f.dir, here, "--syntax pascal --paths two.dat -d DEMO --format json proj/App.lpr");
    EXPECT_NE(r.out.find("{\"text\": \"Opts.pas\", \"icon\": 4, \"file\": \"" + lib + "/opts.pp\", \"children\": []}"),
              std::string::npos) << r.out;
    r = Scan(f.dir, here, "--syntax pascal --paths two.dat --format graphml proj/App.lpr");
    EXPECT_NE(r.out.find("<data key=\"folder\">" + lib + "</data><data key=\"file\">" + lib + "/opts.pp</data>"),
              std::string::npos) << r.out;
    r = Scan(f.dir, here, "--syntax pascal --paths two.dat --report proj/App.lpr");
    // Search folders are listed as two.dat spells them, in their order, and the file read is given
    // beside the first. Without -d DEMO the unit Extra is not part of this run, but FROMFILE still
    // comes from defines.dat.
    EXPECT_EQ(r.out, "not found: Filed.pas, named by 1 file\n  App.lpr (interface): App.lpr -> Filed.pas\n"
                     "in more than one search folder: Opts.pas\n  ..\\lib (read opts.pp)\n  ..\\lib2\n");

    // An unknown syntax, an unknown target, and two options lacking their value.
    for (const char* bad : {"--syntax tokens proj/App.lpr", "--target pdp11 proj/App.lpr", "-d", "--defines"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Scan(f.dir, here, bad).status, 2);
    }
    EXPECT_NE(Scan(f.dir, here, "--help").out.find("fpc-linux-x86_64, fpc-win64, delphi-win32, delphi-win64, none"),
              std::string::npos);
}

TEST(CliTest, VersionComesFromTheProgramsOwnRecord)
{
    CliFixture f;
    // The expected version is read from the executable under test, so this test holds no number
    // that would need changing with each release.
    TVersionInfo info(QUILLMONT_SCAN_EXE);
    std::string version = info.GetVersionText();
    ASSERT_TRUE(info.RecordFound());
    // A record of zeros alone would make the comparison below agree without showing anything.
    ASSERT_GT(info.MajorVersion + info.MinorVersion + info.ReleaseNumber + info.BuildNumber, 0);
    // The text from the record may end in blanks, which --version does not print.
    while (!version.empty() && version.back() == ' ')
        version.pop_back();
    TRun r = Scan(f.dir, f.dir.Path().string(), "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "quillmont-scan " + version + "\n");
}

TEST(CliTest, ManPageHoldsEveryOptionOfTheHelp)
{
    TTempDir dir;
    const std::string help = Scan(dir, dir.Path().string(), "--help").out;
    std::ifstream in(QUILLMONT_MAN_PAGE);
    const std::string man((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(man.empty()) << QUILLMONT_MAN_PAGE;
    // In roff source a literal hyphen is written \-, so --help has to be sought as \-\-help.
    auto roff = [](std::string s) {
        std::string out;
        for (char c : s)
            out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    int options = 0;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // Only lines indented by exactly two blanks before a dash introduce an option; usage and
        // continuation lines are passed over.
        if (line.rfind("  -", 0) != 0)
            continue;
        // The option, with its argument if it has one, ends at the next pair of blanks. In "
        // --cycles  text" that pair is at index 10, so 10 - 2 = 8 characters are taken from index
        // 2. Without a pair the rest of the line is taken.
        const std::string option = line.substr(2, line.find("  ", 2) - 2);
        SCOPED_TRACE(option);
        // The man page must give the option and its argument exactly as the help does, as a tagged
        // paragraph in bold.
        EXPECT_NE(man.find(".TP\n\\fB" + roff(option) + "\\fR\n"), std::string::npos);
        ++options;
    }
    // If the layout of the help changed and no line matched, the loop would check nothing; this
    // lower bound makes that fail.
    EXPECT_GE(options, 20);
    EXPECT_NE(man.find("quillmont\\-scan [options] \\-\\-used\\-by UNIT"), std::string::npos);
}

TEST(CliTest, ProjectFilesReportWhatWasTakenAndFailClearly)
{
    TTempDir dir;
    // Empty settings files keep messages about unopened files out of standard error; this is done
    // in the tests below too.
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    dir.Write("p/App.dpr", "program App;\r\nuses\r\n  Forms;\r\nbegin\r\nend.\r\n");
    // The program names Forms but the file is Vcl.Forms.pas, so the unit is found only with the
    // prefix given by --unit-scope Vcl.
    dir.Write("p/lib/Vcl.Forms.pas", "unit Vcl.Forms;\r\ninterface\r\nimplementation\r\nend.\r\n");
    dir.Write("p/App.dproj", "<Project><PropertyGroup><MainSource>App.dpr</MainSource>"
                             "<DCC_UnitSearchPath>lib</DCC_UnitSearchPath></PropertyGroup></Project>");
    TRun r = Scan(dir, dir.Path().string(), "--unit-scope Vcl --report p/App.dproj");
    EXPECT_EQ(r.status, 0);
    // The project names neither configuration nor platform, so Debug and Win32 are reported. The
    // one search path entry counts both as a unit folder and as an include folder.
    EXPECT_EQ(r.out, "Project file: " + (dir / "p/App.dproj") + "\nConfiguration: Debug\nPlatform: Win32\nMain source: " +
                         (dir / "p/App.dpr") + "\nUnit folder: " + (dir / "p/lib") + " (DCC_UnitSearchPath)\nInclude folder: " +
                         (dir / "p/lib") + " (DCC_UnitSearchPath)\n\nevery unit found, none in more than one search folder\n");
    // ProjectOptions is never closed, so the XML is malformed.
    dir.Write("bad.lpi", "<CONFIG><ProjectOptions></CONFIG>");
    r = Scan(dir, dir.Path().string(), "bad.lpi");
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is compared; what follows the colon is left open.
    EXPECT_EQ(r.err.rfind("Invalid project file " + (dir / "bad.lpi") + ": ", 0), 0u) << r.err;
}

TEST(CliTest, APascalReportListsTheLibraryUnitsApart)
{
    TTempDir dir;
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    // None of the three units has a file here, so only the Pascal syntax's knowledge of library
    // units separates SysUtils and Vcl.Forms from Own.
    dir.Write("p/App.dpr", "program App;\r\nuses\r\n  SysUtils, Vcl.Forms, Own;\r\nbegin\r\nend.\r\n");
    TRun r = Scan(dir, dir.Path().string(), "--syntax pascal --report p/App.dpr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Can't load file : Own.pas\n");
    EXPECT_EQ(r.out, "not found: Own.pas, named by 1 file\n  App.dpr (interface): App.dpr -> Own.pas\n"
                     "Library units (not searched):\n  SysUtils.pas (1 use)\n  Vcl.Forms.pas (1 use)\n");
    // The line rules report every unit not found.
    r = Scan(dir, dir.Path().string(), "--report p/App.dpr");
    EXPECT_EQ(r.err, "Can't load file : SysUtils.pas\nCan't load file : Vcl.Forms.pas\nCan't load file : Own.pas\n");
}

TEST(CliTest, AProjectFileIsReadInThePascalSyntaxUnlessLinesAreAsked)
{
    TTempDir dir;
    dir.Write("sysunits.dat", "");
    dir.Write("path.dat", "");
    // The line rules take the commented-out clause; Pascal tokens skip the comment.
    dir.Write("p/App.dpr", "program App;\r\n{\r\nuses Ghost;\r\n}\r\nuses Own;\r\nbegin\r\nend.\r\n");
    dir.Write("p/Own.pas", "unit Own;\r\ninterface\r\nimplementation\r\nend.\r\n");
    dir.Write("p/App.dproj", "<Project><PropertyGroup><MainSource>App.dpr</MainSource></PropertyGroup></Project>");
    const std::string here = dir.Path().string();
    const std::string pascal = Scan(dir, here, "--syntax pascal p/App.dpr").out;
    // Checks the reference itself first: the cases below compare with this output, and a wrong one
    // would make them meaningless. Its root is the main source, which a project file's tree must
    // show as well.
    ASSERT_EQ(pascal, (dir / "p/App.dpr") + "\r\n\tOwn.pas\r\n");
    struct Case {
        const char* name;
        const char* args;
        bool readsPascal;
    } cases[] = {
        {"a project file: the Pascal syntax", "p/App.dproj", true},
        {"a project file with the line syntax asked for", "--syntax lines p/App.dproj", false},
        {"a main source keeps the line syntax", "p/App.dpr", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun r = Scan(dir, here, c.args);
        // Equality alone would let any other output pass as the line syntax, so the next check
        // also looks for Ghost, which only the line rules see.
        EXPECT_EQ(r.out == pascal, c.readsPascal) << r.out;
        EXPECT_EQ(r.out.find("Ghost.pas") != std::string::npos, !c.readsPascal) << r.out;
    }
}

TEST(CliTest, GraphScopesAreWrittenAsDot)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    f.dir.Write("proj/Cyc.dpr", CrLf("program Cyc;\nuses A;\n"));
    f.dir.Write("proj/A.pas", CrLf("unit A;\ninterface\nuses B;\nimplementation\nend.\n"));
    f.dir.Write("proj/B.pas", CrLf("unit B;\ninterface\nuses A;\nimplementation\nend.\n"));
    // A folder is labelled from the parent of the folder the project's own folders share:
    // "<test folder>/proj", "<test folder>/lib".
    const std::string lib = std::filesystem::canonical(f.dir.Path()).filename().string() + "/lib";
    // In a neighbourhood n0 is the unit asked for, drawn with the thick border. An edge's label
    // counts the uses it stands for: Main names Util in both sections, so n0 -> n2 carries 2.
    // Cases without --format show that dot is the default.
    struct Case {
        const char* args;
        std::vector<std::string> lines; // each found in the output
    } cases[] = {
        {"--graph neighbourhood:main:2 --format dot proj/Demo.dpr",
         {"  label=\"neighbourhood of Main.pas\";\n", "  n0 [label=\"Main.pas\", fillcolor=\"#aed6f1\", penwidth=3];\n",
          "  n1 [label=\"Demo.dpr\", fillcolor=\"#f9e79f\", shape=folder];\n", "  n0 -> n2 [label=\"2\"];\n",
          "  n1 -> n0;\n"}},
        {"--graph neighbourhood:missing proj/Demo.dpr",
         {"  n0 [label=\"Missing.pas\", fillcolor=\"#d9d9d9\", fontcolor=\"#7f7f7f\", color=\"#9f9f9f\", penwidth=3];\n",
          "  n1 -> n0;\n"}},
        {"--graph folders proj/Demo.dpr",
         {"  label=\"folders\";\n", "[label=\"" + lib + "\", fillcolor=\"#eaeded\"];\n", "  n0 -> n1 [label=\"2\"];\n"}},
        {"--graph cycle:B proj/Cyc.dpr",
         {"  label=\"cycle of B.pas\";\n", "  n0 -> n1 [color=\"#c0392b\", penwidth=3];\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TRun r = Scan(f.dir, here, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("digraph scope {\n", 0), 0u);
        for (const auto& line : c.lines)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    TRun r = Scan(f.dir, here, "--graph cycle:B -o cycle.dot proj/Cyc.dpr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.dir.Read("cycle.dot").rfind("digraph scope {\n", 0), 0u);

    // Status 1 means the project was read but holds no such unit or cycle; status 2 means the
    // command line was refused. In "--graph proj/Demo.dpr" the path is taken as the scope.
    struct Failure {
        const char* args;
        int status;
        const char* err;
    } failures[] = {
        {"--graph cycle:Main proj/Demo.dpr", 1, "Main.pas is in no cycle.\n"},
        {"--graph neighbourhood:Nothing:3 proj/Demo.dpr", 1, "No unit Nothing in the tree.\n"},
        {"--graph proj/Demo.dpr", 2, "--graph needs neighbourhood:UNIT[:DEPTH], folders or cycle:UNIT"},
        {"--graph neighbourhood proj/Demo.dpr", 2, "--graph needs neighbourhood:UNIT[:DEPTH], folders or cycle:UNIT"},
        {"--graph folders:x proj/Demo.dpr", 2, "--graph needs neighbourhood:UNIT[:DEPTH], folders or cycle:UNIT"},
        {"--graph cycle: proj/Demo.dpr", 2, "--graph needs neighbourhood:UNIT[:DEPTH], folders or cycle:UNIT"},
        {"--graph neighbourhood:Main:4 proj/Demo.dpr", 2, "the depth of --graph neighbourhood is 1, 2 or 3"},
        {"--graph folders --format json proj/Demo.dpr", 2, "--graph writes dot, svg or png, not json"},
        {"--format svg proj/Demo.dpr", 2, "--format svg draws a --graph scope"},
        {"--graph folders --cycles proj/Demo.dpr", 2, "--graph and --cycles each write their own answer"},
        {"--graph folders --graph folders proj/Demo.dpr", 2, "only one --graph at a time"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.args);
        r = Scan(f.dir, here, c.args);
        EXPECT_EQ(r.status, c.status);
        // The text is searched for, not compared whole, because scan messages such as the one for
        // Missing.pas may come with it.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Shows that the file is not there beforehand, so the check after the run proves that a scope
    // without an answer creates no output file.
    EXPECT_FALSE(std::filesystem::exists(f.dir.Path() / "none.dot"));
    r = Scan(f.dir, here, "--graph cycle:Main -o none.dot proj/Demo.dpr");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(f.dir.Path() / "none.dot"));
}

TEST(CliTest, CsvIsTheTableOfUnits)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    TRun r = Scan(f.dir, here, "--format csv -o units.csv proj/Demo.dpr");
    EXPECT_EQ(r.status, 0);
    const std::string lib = std::filesystem::canonical(f.dir.Path() / "lib").string();
    const std::string csv = f.dir.Read("units.csv");
    EXPECT_EQ(csv.rfind("name,file,folder,kind,interface uses,implementation uses,used by,in a cycle\r\n", 0), 0u);
    // The used by column counts files, not uses: Main names Util twice and still counts once. The
    // line break before the name ties the match to the start of a row.
    EXPECT_NE(csv.find("\r\nUtil.pas," + lib + "/UTIL.PAS," + lib + ",interface,0,0,1,no\r\n"), std::string::npos) << csv;
    // For a unit without a file the file column says so in words and the folder column stays
    // empty.
    EXPECT_NE(csv.find("\r\nMissing.pas,not found,,interface,0,0,1,no\r\n"), std::string::npos) << csv;
    // The table is an export like the other formats and cannot be combined with an analysis.
    EXPECT_EQ(Scan(f.dir, here, "--format csv --cycles proj/Demo.dpr").status, 2);
}

TEST(CliTest, GraphScopesAreDrawnAsSvgAndPng)
{
    // Drawing needs Graphviz in the build; dot output does not, so the test above runs either way.
    if (!CanRenderDot())
        GTEST_SKIP() << "built without Graphviz";
    CliFixture f;
    std::string here = f.dir.Path().string();
    TRun r = Scan(f.dir, here, "--graph neighbourhood:Main:3 --format svg -o main.svg proj/Demo.dpr");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(f.dir.Read("main.svg").find("<svg"), std::string::npos);
    // The check for well-formed XML is made only where xmllint is installed; elsewhere the search
    // for the svg tag has to do.
    if (HasProgram("xmllint"))
        EXPECT_EQ(XmlLintErrors(f.dir / "main.svg"), "");
    r = Scan(f.dir, here, "--graph folders --format png proj/Demo.dpr");
    EXPECT_EQ(r.status, 0) << r.err;
    // These eight bytes are the PNG signature. It holds both CR LF and a lone LF, so any
    // conversion of line endings on the way to standard output would show here.
    EXPECT_EQ(r.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
}
