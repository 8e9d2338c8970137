/*
 * Checks the scanner from the rules for a single line up to whole builds on disk. Scans of loose
 * text start from a lone root "F" and leave the names they find pending, while Build reads a
 * project from the temporary folder and, unless AutoScan is off, sweeps on through the units it
 * names. Results are compared as tree text: one tab per level, a trailing star on a node not yet
 * read, and in brackets 1 for a project, 3 for a form or a quoted file name, 4 for an interface
 * use and 5 for an implementation use. Several tests also look at the state a scan leaves behind:
 * the selected line, the unit records, the current node and the status messages.
 */
#include "core/Errors.h"
#include "core/Strings.h"
#include "core/TextLines.h"
#include "overview/OverviewFile.h"
#include "scanner/LineUsesReader.h"
#include "scanner/Scanner.h"
#include "ScanFixture.h"

#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <sys/stat.h>

namespace {

// The three Scan helpers differ in how the text gets into CurrentFile: as lines, as lines with
// their bytes, or as bytes alone. Each clears the tree and adds a new root first, so one fixture
// can scan several texts in turn.
struct Fixture : TScanFixture {
    /// Builds `project` and returns the tree as text (the root shown by its file name).
    std::string Build(const std::string& project = "Demo.dpr")
    {
        scanner.BuildProject(project);
        return TreeText(scanner.Tree);
    }
    /// Scans `text` as the file of a root node "F".
    std::string Scan(const std::string& text)
    {
        scanner.Tree.Clear();
        // The name has to be set before AddProjectRoot, because the root node takes its text from
        // it.
        scanner.ProjectFileName = "F";
        scanner.AddProjectRoot();
        scanner.CurrentFile.Load(SplitLines(CrLf(text)));
        scanner.ScanCurrentFile();
        return TreeText(scanner.Tree);
    }
    /// Scans `bytes` loaded as a file is: its lines together with the bytes they came from.
    std::string ScanBytes(const std::string& bytes)
    {
        scanner.Tree.Clear();
        scanner.ProjectFileName = "F";
        scanner.AddProjectRoot();
        scanner.CurrentFile.Load(SplitLines(bytes), bytes);
        scanner.ScanCurrentFile();
        return TreeText(scanner.Tree);
    }
    /// As ScanBytes, with the bytes loaded as a unit's file is: its lines are not split, and
    /// the line rules count them as they search the bytes.
    std::string ScanFileBytes(std::string bytes)
    {
        scanner.Tree.Clear();
        scanner.ProjectFileName = "F";
        scanner.AddProjectRoot();
        // With no lines handed over, Count and Selected can come only from the search itself,
        // which is what the tests hold against SplitLines.
        scanner.CurrentFile.SwapInText(bytes);
        scanner.ScanCurrentFile();
        return TreeText(scanner.Tree);
    }
};

/// `text` with each LF replaced by `lineEnd`.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

} // namespace

TEST(ScannerTest, UsesKeywordStartsAClauseOnlyInColumnOne)
{
    // A match gives the column counted from 1, and -1 means none, so callers test for a result
    // above 0. The word has to be followed by a blank or the end of the line, which is why the tab
    // fails.
    struct Case { const char* line; long expected; } cases[] = {
        {"uses Forms;", 1},
        {"USES", 1},
        {"Uses ", 1},
        {"uses", 1},
        {"  uses Forms;", -1},   // indented
        {"uses\tForms;", -1},    // a tab after the word
        {"usesX", -1},
        {"use", -1},
        {"// uses Forms", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TLineUsesReader::UsesKeywordPos(c.line), c.expected);
    }
}

TEST(ScannerTest, ParseUsesLineSplitsAtQuotesCommasAndSemicolons)
{
    // A quote on the line decides first: "Main in 'Main.pas' {MainForm}, X," gives Main.pas and
    // loses X. Without a quote the line is cut at commas and the semicolon, and each name gets
    // ".pas" unless it holds that text somewhere in any letter case: Unit1.pasx stays, x.pa
    // becomes x.pa.pas. What is left after the last comma counts only if it looks like a name, so
    // B is kept in "A, B" and "x := 1" is dropped.
    struct Case { const char* name; const char* line; bool interface; const char* expected; } cases[] = {
        {"keyword line with names", "uses Forms, Main;", true, "F [1]\n\tForms.pas* [4]\n\tMain.pas* [4]\n"},
        {"trailing comma consumes the line", "  A, B,", true, "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"quoted file name wins and drops the rest", "  Main in 'Main.pas' {MainForm}, X,", true, "F [1]\n\tMain.pas* [3]\n"},
        {"plain name before a quoted one is dropped", "  A, B in 'Sub\\B.PAS';", true, "F [1]\n\tSub\\B.PAS* [3]\n"},
        {"no closing quote adds nothing", "  A in 'A.pas", true, "F [1]\n"},
        {"empty names add nothing", "  A,, ,B;", true, "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"semicolon alone adds nothing", "  ;", true, "F [1]\n"},
        {"names trimmed before the extension", "  Forms ,Data\t;", true, "F [1]\n\tForms.pas* [4]\n\tData.pas* [4]\n"},
        {"an extension anywhere is kept", "  Unit1.pasx, u.PAS;", true, "F [1]\n\tUnit1.pasx* [4]\n\tu.PAS* [4]\n"},
        {"the extension after another dot, as the whole name, cut short, in the middle",
         "  a.b.Pas, .pas, x.pa, Old.pAs.bak, a.p;", true,
         "F [1]\n\ta.b.Pas* [4]\n\t.pas* [4]\n\tx.pa.pas* [4]\n\tOld.pAs.bak* [4]\n\ta.p.pas* [4]\n"},
        {"implementation units", "  A, B;", false, "F [1]\n\tA.pas* [5]\n\tB.pas* [5]\n"},
        {"leftover name after the last comma", "  A, B", true, "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"leftover comment is dropped", "  A, // the rest", true, "F [1]\n\tA.pas* [4]\n"},
        {"leftover that is no name is dropped", "  A, x := 1", true, "F [1]\n\tA.pas* [4]\n"},
        {"conditional directives around names", "  {$IFDEF DEBUG} Log, {$ENDIF} Data (* db *);", true,
         "F [1]\n\tLog.pas* [4]\n\tData.pas* [4]\n"},
        {"scoped unit names", "  System.SysUtils, Vcl.Forms;", true, "F [1]\n\tSystem.SysUtils.pas* [4]\n\tVcl.Forms.pas* [4]\n"},
        {"comments far into long names", "  LongUnitName1 {x}, LongUnitName2 (* y *), LongUnitName3 // z", true,
         "F [1]\n\tLongUnitName1.pas* [4]\n\tLongUnitName2.pas* [4]\n\tLongUnitName3.pas* [4]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.scanner.Tree.Clear();
        f.scanner.ProjectFileName = "F";
        f.scanner.AddProjectRoot();
        // The section is state of the scanner, not of the reader: after this event the names that
        // arrive are added with 5 instead of 4.
        if (!c.interface)
            f.scanner.ReaderEvents().Implementation();
        // The line goes straight to the parser without the keyword test, so the first case shows
        // that the parser itself drops a leading "uses".
        TLineUsesReader().ParseUsesLine(c.line, f.scanner.ReaderEvents());
        EXPECT_EQ(TreeText(f.scanner.Tree), c.expected);
    }
}

TEST(ScannerTest, ScanReadsEachLineOnceAndTheLineAfterAClause)
{
    // Inside a clause a line is searched for names alone; the words for implementation and form
    // count on other lines and on the clause's opening line. A semicolon closes the clause even in
    // a comment: with "A, { old; }" the clause is over, and the B on the next line is plain text.
    struct Case { const char* name; const char* text; const char* expected; } cases[] = {
        {"project file", "program Demo;\n\nuses\n  Forms,\n  Main in 'Main.pas' {MainForm},\n  About in 'About.pas' {AboutBox};\n\n{$R *.res}\nbegin\nend.\n",
         "F [1]\n\tForms.pas* [4]\n\tMain.pas* [3]\n\tAbout.pas* [3]\n"},
        {"no uses clause", "program Demo;\nbegin\nend.\n", "F [1]\n"},
        {"first line starts a clause: names once", "uses A,\n  B;\n", "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"implementation right after the clause", "unit U;\ninterface\nuses A;\nimplementation\nuses B;\nend.\n",
         "F [1]\n\tA.pas* [4]\n\tB.pas* [5]\n"},
        {"a new clause right after a clause", "uses A;\nuses B;\n", "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"form declared right after a clause", "uses A;\n  TF = class(TForm)\n", "F [3]\n\tA.pas* [4]\n"},
        {"form test is a substring test in any letter case", "type TF = CLASS(tform)\n", "F [3]\n"},
        {"no form with a blank before the parenthesis", "type TF = class (TForm)\n", "F [1]\n"},
        {"clause open at the end of the file", "uses\n  A,\n  B,", "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"clause whose semicolon line is the last", "uses\n  A;", "F [1]\n\tA.pas* [4]\n"},
        {"keyword alone, then A, B, then C", "uses\n  A, B,\n  C;\n", "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n\tC.pas* [4]\n"},
        {"a semicolon in a comment ends the clause", "uses\n  A, { old; }\n  B;\n", "F [1]\n\tA.pas* [4]\n"},
        {"words broken over two lines count for neither",
         "unit U;\nuses A;\nimplemen\ntation\nuses B;\n  TF = class(\nTForm)\n",
         "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"words inside a clause's lines are not looked at",
         "uses A,\n  Implementation, class(TForm);\nuses B;\n",
         "F [1]\n\tA.pas* [4]\n\tImplementation.pas* [4]\n\tclass(TForm).pas* [4]\n\tB.pas* [4]\n"},
        {"several on one line, the form first", "x class(tform) implementation IMPLEMENTATION\nuses A;\n",
         "F [3]\n\tA.pas* [5]\n"},
        {"empty lines around them", "\n\nimplementation\n\n\nuses A;\n\nclass(TForm)", "F [3]\n\tA.pas* [5]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.Scan(c.text), c.expected);
        // A file's bytes give the same, whatever its line ends.
        for (const char* lineEnd : {"\r\n", "\n", "\r", "\n\r"}) {
            // The line end is printed in escaped form, since raw CR and LF would not be visible in
            // a failure message.
            SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
            // A fresh scanner for each line end keeps the section reached by one scan from
            // colouring the next.
            Fixture g;
            EXPECT_EQ(g.ScanBytes(WithLineEnds(c.text, lineEnd)), c.expected);
        }
    }
}

TEST(ScannerTest, AFileReadAsBytesGivesWhatReadingItLineByLineGives)
{
    // The rules applied one line at a time, as they read: a word on a line, then a clause
    // starting there, then the form on that same line; a clause's other lines only give names.
    auto lineByLine = [](TScanner& s, const std::string& bytes) {
        TLineUsesReader reader;
        IUsesEvents& events = s.ReaderEvents();
        const TLines lines = SplitLines(bytes);
        // The header has no increment: the body moves position on, by one line or past a whole
        // clause.
        for (std::size_t position = 0; position < lines.size();) {
            const std::string& line = lines[position];
            // This comes before the clause, so in "uses implementation,A;" both names already
            // count as implementation uses.
            if (ContainsUpperCase(line, "IMPLEMENTATION"))
                events.Implementation();
            std::size_t next = position + 1;
            // The clause begins with the keyword's own line, because names may follow the word
            // there.
            if (TLineUsesReader::UsesKeywordPos(line) > 0)
                for (next = position;;) {
                    // A line with neither a comma nor a semicolon gives no names: in "uses A"
                    // followed by ";" on the next line, A is lost.
                    const bool semicolon = Contains(lines[next], ";");
                    if (semicolon || Contains(lines[next], ","))
                        reader.ParseUsesLine(lines[next], events);
                    // The increment has to be evaluated first. With the two tests swapped, a
                    // semicolon would skip it, next would stay on the line just read, and a
                    // one-line clause would be read again without end.
                    if (++next >= lines.size() || semicolon)
                        break;
                }
            // The test looks at the line the round began with, so a form named on a clause's later
            // lines goes unnoticed.
            if (ContainsUpperCase(line, "CLASS(TFORM)"))
                events.Form();
            position = next;
        }
    };
    // Whole keywords stand beside near misses such as a tab after the word, a blank or a letter
    // before it, and a semicolon in a comment, so that random joins hit the borders of the rules.
    const char* const pieces[] = {"uses ", "USES", "Uses\t", " uses ", "xuses ", "implementation", "IMPLEMENTATION",
                                  "class(TForm)", "Class(tform)", "A", "B.pas", "'c.pas'", ";", ",", " ", "{;}",
                                  "\r\n", "\n", "\r", "\n\r", "(NUL)"};
    // The fixed seed gives the same 500 texts in every run, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        for (std::size_t n = random() % 80; n > 0; --n) {
            // The draw runs from 0 to 20. The last entry, "(NUL)", only holds a place: when it is
            // drawn, a real NUL is added one time in eight and an "x" otherwise.
            const std::size_t piece = random() % std::size(pieces);
            // Now and then a NUL, which ends what is read.
            bytes += piece + 1 == std::size(pieces) ? (random() % 8 == 0 ? std::string(1, '\0') : "x") : pieces[piece];
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        // The same bytes are read in three ways: as lines with their bytes, by the reference loop
        // above, and as bytes alone further down.
        Fixture read, reference;
        const std::string tree = read.ScanBytes(bytes);
        reference.scanner.Tree.Clear();
        reference.scanner.ProjectFileName = "F";
        reference.scanner.AddProjectRoot();
        lineByLine(reference.scanner, bytes);
        // The assertion stops at the first round that differs, whose bytes the trace prints.
        ASSERT_EQ(tree, TreeText(reference.scanner.Tree));
        // The size is cast to a signed type before 1 is taken off, so a text without lines gives
        // -1 instead of wrapping round.
        ASSERT_EQ(read.scanner.CurrentFile.Selected, static_cast<long>(SplitLines(bytes).size()) - 1);
        Fixture file;
        ASSERT_EQ(file.ScanFileBytes(bytes), tree);
        ASSERT_EQ(file.scanner.CurrentFile.Selected, static_cast<long>(SplitLines(bytes).size()) - 1);
    }
}

TEST(ScannerTest, LongFilesHaveTheirLinesCountedWhateverTheirLineEnds)
{
    // Thousands of line ends with no word between them, around a clause or none, and a last
    // line open or ended: the count kept while the bytes are searched is the lines' count.
    auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // The long runs hold thousands of line ends that the search for words has no other reason to
    // stop at. In the CR case "uses B;" has to be seen in column one after 5000 such lines, and it
    // ends the file without a line end.
    const struct {
        const char* name;
        std::string bytes;
        const char* tree;
    } cases[] = {
        {"CR LF", repeated("x;\r\n", 5000), "F [1]\n"},
        {"CR alone", "uses A;\r" + repeated("x\r", 5000) + "uses B;", "F [1]\n\tA.pas* [4]\n\tB.pas* [4]\n"},
        {"LF", repeated("\n", 4500) + "uses A;\n" + repeated("y\n", 4500), "F [1]\n\tA.pas* [4]\n"},
        {"LF CR", repeated("\n\r", 3000) + "class(TForm)", "F [3]\n"},
        {"CR LF across a long line", repeated("z", 9000) + "\r\n" + repeated("\r", 300) + "\r\nuses A;\r\n",
         "F [1]\n\tA.pas* [4]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.ScanFileBytes(c.bytes), c.tree);
        // The expected count is taken from SplitLines rather than written out, which ties the two
        // ways of counting to each other.
        const long lines = static_cast<long>(SplitLines(c.bytes).size());
        EXPECT_EQ(f.scanner.CurrentFile.Count(), lines);
        EXPECT_EQ(f.scanner.CurrentFile.Selected, lines - 1);
    }
}

TEST(ScannerTest, SelectionRestsOnTheLastLineRead)
{
    Fixture f;
    f.Scan("uses A;\nx\ny\n");
    // The lines are 0 to 2: the line end after "y" does not open a fourth.
    EXPECT_EQ(f.scanner.CurrentFile.Selected, 2);
    f.Scan("uses\n  A,");
    EXPECT_EQ(f.scanner.CurrentFile.Selected, 1);
    // Loading leaves the selection before the first line, so the first step gives 0. A step past
    // the end answers -1 but does not move the selection.
    f.scanner.CurrentFile.Load({"a", "b"});
    EXPECT_EQ(f.scanner.SelectNextLine(), 0);
    EXPECT_EQ(f.scanner.SelectNextLine(), 1);
    EXPECT_EQ(f.scanner.SelectNextLine(), -1);
    EXPECT_EQ(f.scanner.CurrentFile.Selected, 1);
}

TEST(ScannerTest, SystemUnitsAreLeftOutWithoutRegardToLetterCase)
{
    Fixture f;
    // Without the sweep a build reads the project file alone, and the units it names keep their
    // stars.
    f.scanner.AutoScan = false;
    // Names are listed without an extension and taken as they stand, blanks included.
    f.scanner.SetSystemUnits({"forms", "SysUtils ", "Vcl.Dialogs"});
    f.File("Demo.dpr", "uses Forms, SysUtils, VCL.DIALOGS, Main;\n");
    // "SysUtils " with its trailing blank matches nothing.
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tSysUtils.pas* [4]\n\tMain.pas* [4]\n");
    // A hidden unit gets no record either: the two are SysUtils and Main.
    EXPECT_EQ(f.scanner.UnitRegistry.Count(), 2u);
    f.scanner.HideSystemUnits = false;
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tForms.pas* [4]\n\tSysUtils.pas* [4]\n\tVCL.DIALOGS.pas* [4]\n\tMain.pas* [4]\n");
    // The answer depends on the list alone, so it is still true with hiding switched off. The
    // extension is taken off before comparing, while a star followed by other text is no mark and
    // spoils the match.
    EXPECT_TRUE(f.scanner.IsSystemUnit("Forms.pas"));
    EXPECT_FALSE(f.scanner.IsSystemUnit("Forms.pas*x"));
}

TEST(ScannerTest, SweepReadsEachUnitOnceInTreeOrder)
{
    // The project names Main, then Data; Main uses Data and Common; Data uses Common.
    Fixture f;
    f.File("Demo.dpr", "program Demo;\nuses\n  Main in 'Main.pas',\n  Data in 'Data.pas';\nbegin end.\n");
    f.File("Main.pas", "unit Main;\ninterface\nuses Data, Common;\nimplementation\nend.\n");
    f.File("Data.pas", "unit Data;\ninterface\nuses Common;\nimplementation\nend.\n");
    f.File("Common.pas", "unit Common;\ninterface\nimplementation\nend.\n");
    // Main is read first and gets pending Data and Common. The sweep goes down into that Data,
    // reads it and then the Common below it. Main's own Common and the project's Data come later,
    // find a read copy and just lose their marks, so they have no children.
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n"
                         "\tMain.pas [3]\n"
                         "\t\tData.pas [4]\n"
                         "\t\t\tCommon.pas [4]\n"
                         "\t\tCommon.pas [4]\n"
                         "\tData.pas [3]\n");
    EXPECT_TRUE(f.status.empty());
    // The current-file list shows the last file read (Common) with its last line selected.
    EXPECT_EQ(f.scanner.CurrentFile.Lines().front(), "unit Common;");
    // Common.pas has four lines, 0 to 3.
    EXPECT_EQ(f.scanner.CurrentFile.Selected, 3);
}

TEST(ScannerTest, AnImplementationRepeatDoesNotCountAsRead)
{
    // Main's implementation names Log while the project's Log is still pending: Log is still read.
    Fixture f;
    f.File("Demo.dpr", "uses Main, Log;\n");
    f.File("Main.pas", "unit Main;\ninterface\nimplementation\nuses Log;\nend.\n");
    f.File("Log.pas", "unit Log;\ninterface\nuses Util;\nimplementation\nend.\n");
    f.File("Util.pas", "unit Util;\n");
    // Had Main's unmarked Log passed for a read copy, the project's Log would have lost its star
    // without being opened, and Util would be missing from the tree.
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n"
                         "\tMain.pas [4]\n"
                         "\t\tLog.pas [5]\n"
                         "\tLog.pas [4]\n"
                         "\t\tUtil.pas [4]\n");
    // Records follow the order of adding: the project's Main and Log, then Main's Log, then Util.
    // A node added without a mark gets a record as well.
    ASSERT_EQ(f.scanner.UnitRegistry.Count(), 4u);
    EXPECT_EQ(f.scanner.UnitRegistry[2].GetName(), "Log.pas"); // added without the mark
    EXPECT_EQ(f.scanner.UnitRegistry[2].FoundIn(), "Main.pas");
}

TEST(ScannerTest, UnitsUsingEachOtherEndTheSweep)
{
    Fixture f;
    f.File("Demo.dpr", "uses A;\n");
    f.File("A.pas", "interface\nuses B;\n");
    f.File("B.pas", "interface\nuses A;\n");
    // The inner A finds the outer one read and is not opened again; otherwise the two units would
    // nest without end.
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tA.pas [4]\n\t\tB.pas [4]\n\t\t\tA.pas [4]\n");
}

TEST(ScannerTest, LetterCaseCountsInTheRepeatTestButNotOnDisk)
{
    Fixture f;
    f.File("Demo.dpr", "uses Common, common;\n");
    f.File("COMMON.PAS", "unit Common;\ninterface\nuses X;\n");
    f.File("X.pas", "unit X;\n");
    // "common.pas" differs from the "Common.pas" already read, so COMMON.PAS is opened a second
    // time. The second X has the same spelling as the first and is not.
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tCommon.pas [4]\n\t\tX.pas [4]\n\tcommon.pas [4]\n\t\tX.pas [4]\n");
}

TEST(ScannerTest, LocatorTriesTheNameThenEverySearchFolderLastMatchWinning)
{
    Fixture f;
    // "Lib2\Sub" finds the folder lib2/sub despite its backslash and capitals, and neither a
    // folder that does not exist nor an empty entry disturbs the search.
    f.scanner.SearchPaths = {"lib1", "Lib2\\Sub", "missing", ""};
    f.File("Demo.dpr", "uses Here, Both,\n  Deep in 'Sub\\deep.pas',\n  Nowhere, Nowhere;\n");
    f.File("Here.pas", "uses FromHere;\n");
    f.File("lib1/Here.pas", "uses FromLib;\n");
    f.File("lib1/both.PAS", "uses FromLib1;\n");
    f.File("lib2/sub/BOTH.pas", "uses FromLib2;\n");
    f.File("sub/Deep.pas", "unit Deep;\n");
    f.File("FromHere.pas", "");
    f.File("lib1/FromLib1.pas", "");
    f.File("lib2/sub/FromLib2.pas", "");
    // Here lies beside the project, so lib1's copy is ignored and FromHere appears instead of
    // FromLib. Both exists only in the search folders, where lib2/sub comes after lib1 and wins,
    // giving FromLib2.
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n"
                         "\tHere.pas [4]\n\t\tFromHere.pas [4]\n"
                         "\tBoth.pas [4]\n\t\tFromLib2.pas [4]\n"
                         "\tSub\\deep.pas [3]\n"
                         "\tNowhere.pas [4]\n"
                         "\tNowhere.pas [4]\n");
    // The message names the unit once: the second copy finds the first by its name.
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Nowhere.pas"});
}

TEST(ScannerTest, OnlyRegularFilesExist)
{
    Fixture f;
    std::filesystem::create_directories(f.dir.Path() / "Folder.pas");
    f.File("Demo.dpr", "uses Folder;\n");
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tFolder.pas [4]\n");
    // A directory of the right name is treated like a file that is not there: the node loses its
    // mark and one message is sent.
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : Folder.pas"});
    EXPECT_THROW(f.scanner.BuildProject(f.dir.Path().string()), TQmError);
    // The root is added before the file is opened, so after the error it stands alone in place of
    // the last build's tree.
    EXPECT_EQ(TreeText(f.scanner.Tree, false), f.dir.Path().string() + "\n");
}

TEST(ScannerTest, AnUnreadableUnitEndsTheSweepAndStaysPending)
{
    // A regular file whose first read fails, for every user: the process's own memory.
    Fixture f;
    f.File("Demo.dpr", "uses A, B;\n");
    f.File("B.pas", "uses C;\n");
    std::filesystem::create_symlink("/proc/self/mem", f.dir.Path() / "A.pas");
    // The message is part of what is tested, so the error is caught by hand instead of with
    // EXPECT_THROW.
    try {
        f.Build();
        FAIL() << "no error";
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + (f.dir / "A.pas"));
    }
    // The star goes only once a unit has been dealt with, so A can be tried again. B is readable,
    // but the error ended the sweep before its turn.
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tA.pas* [4]\n\tB.pas* [4]\n");
    EXPECT_EQ(f.scanner.CurrentFile.Lines().front(), "uses A, B;"); // the list keeps its lines
}

TEST(ScannerTest, NodesAddedReadBehaveAsPendingNodesTheSweepFindsRead)
{
    // B's X is added once X has been read. When B's A fails, the sweep has not come to that X:
    // it keeps its mark.
    for (bool pascal : {false, true}) {
        SCOPED_TRACE(pascal ? "Pascal syntax" : "line rules");
        Fixture f;
        f.scanner.PascalSyntax = pascal;
        f.File("Demo.dpr", "uses X, B;\n");
        f.File("X.pas", "unit X;\n");
        f.File("B.pas", "uses A, X;\n");
        std::filesystem::create_symlink("/proc/self/mem", f.dir.Path() / "A.pas");
        EXPECT_THROW(f.Build(), TQmError);
        EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tX.pas [4]\n\tB.pas [4]\n\t\tA.pas* [4]\n\t\tX.pas* [4]\n");
        // The search by text has to see the mark as well, although X was already known to be read
        // when this node was added.
        EXPECT_TRUE(f.scanner.Tree.HasText("X.pas*"));
        // The build after it finds every node read again.
        std::filesystem::remove(f.dir.Path() / "A.pas");
        f.File("A.pas", "unit A;\n");
        EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tX.pas [4]\n\tB.pas [4]\n\t\tA.pas [4]\n\t\tX.pas [4]\n");
        // The last X was found read, as a pending node is: the last expansion's node stays current.
        EXPECT_EQ(f.scanner.CurrentNode, f.scanner.Tree.NodeAt(3));
        EXPECT_EQ(f.scanner.CurrentFileName, "A.pas");
    }
}

TEST(ScannerTest, DoubleClickExpandsOnlyPendingNodes)
{
    Fixture f;
    f.scanner.AutoScan = false;
    f.File("Demo.dpr", "uses A, A;\n");
    f.File("A.pas", "implementation\nuses B;\n");
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tA.pas* [4]\n\tA.pas* [4]\n");
    TTreeNode* first = f.scanner.Tree.TopLevel()[0]->Children()[0];
    TTreeNode* second = f.scanner.Tree.TopLevel()[0]->Children()[1];
    // The later copy is clicked first, so it is the one that is read and gets the children;
    // position in the tree does not matter, only which copy was expanded.
    f.scanner.ExpandByUser(second);
    f.scanner.ExpandByUser(first); // finds the read copy: only loses its mark
    // The root carries no mark, so this click adds nothing to the tree, yet the root is the
    // current node afterwards.
    f.scanner.ExpandByUser(f.scanner.RootNode);
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tA.pas [4]\n\tA.pas [4]\n\t\tB.pas* [5]\n");
    EXPECT_EQ(f.scanner.CurrentNode, f.scanner.RootNode);
}

TEST(ScannerTest, ShowFileLoadsWithoutScanningAndDetailsNameTheRecord)
{
    Fixture f;
    f.scanner.AutoScan = false;
    f.File("Demo.dpr", "uses A;\n");
    f.File("A.pas", "unit A;\ninterface\n");
    f.Build();
    TTreeNode* a = f.scanner.Tree.TopLevel()[0]->Children()[0];
    // The file's lines are loaded for display alone: the node keeps its star and gets no children.
    f.scanner.ShowFileOf(a);
    EXPECT_EQ(f.scanner.CurrentFile.Lines(), (TLines{"unit A;", "interface"}));
    EXPECT_EQ(a->Text(), "A.pas*");
    EXPECT_EQ(f.scanner.DetailsOf(a).Message, "Unit Name :A.pas*");
    EXPECT_EQ(f.scanner.DetailsOf(a).Index, 1);
    EXPECT_EQ(f.scanner.DetailsOf(f.scanner.RootNode).Message, "No object found");
    // A null node is accepted and answered with the index -1.
    EXPECT_EQ(f.scanner.DetailsOf(nullptr).Index, -1);
    // A second build appends records after the first build's.
    f.Build();
    // The first build's record stays at index 0, and the node of the new tree points to the record
    // at index 1.
    EXPECT_EQ(f.scanner.UnitRegistry.Count(), 2u);
    a = f.scanner.Tree.TopLevel()[0]->Children()[0];
    EXPECT_EQ(a->Info, &f.scanner.UnitRegistry[1]);
    EXPECT_EQ(f.scanner.UnitRegistry[1].LastLine, 0);
}

TEST(ScannerTest, RebuildUsesTheProjectLastBuilt)
{
    Fixture f;
    f.File("Demo.dpr", "uses A;\n");
    f.scanner.Rebuild(); // nothing before the first build
    EXPECT_TRUE(f.scanner.Tree.Empty());
    f.Build();
    f.File("Demo.dpr", "uses B;\n");
    f.scanner.Rebuild();
    // The project file was read from disk again, so A is gone. There is no B.pas in the folder,
    // and a unit that cannot be found loses its star too.
    EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tB.pas [4]\n");
}

TEST(ScannerTest, HugeAndBinaryFilesScanWithoutLimits)
{
    Fixture f;
    std::string big = "unit Big;\ninterface\n";
    for (int i = 0; i < 100000; ++i)
        big += "  // line " + std::to_string(i) + "\n";
    // The second name is 1048576 letters long, which any fixed line or name buffer would cut.
    big += "uses Far, " + std::string(1 << 20, 'x') + ";\n";
    f.File("Big.pas", big);
    // The length is passed so that the string runs on past the NUL in the middle; 23 characters
    // are written out and the 24th is the literal's own closing NUL. The bytes are written
    // directly, without the line end conversion of File.
    f.dir.Write("Bin.pas", std::string("uses \x01\x02,\xff\xfe\0uses Hidden;", 24));
    f.File("Demo.dpr", "uses Big, Bin;\n");
    std::string tree = f.Build();
    EXPECT_NE(tree.find("\t\tFar.pas [4]\n"), std::string::npos);
    EXPECT_NE(tree.find(std::string(1 << 20, 'x') + ".pas [4]"), std::string::npos);
    EXPECT_EQ(tree.find("Hidden"), std::string::npos); // the NUL ends the text
    ASSERT_EQ(f.scanner.UnitRegistry.Count() > 3, true);
    // Records 0 and 1 are Big and Bin, so 2 is Far. Its line counts from 0: two opening lines,
    // then 100000 comment lines at 2 to 100001, which puts the clause at 100002.
    EXPECT_EQ(f.scanner.UnitRegistry[2].LastLine, 100002);
}

TEST(ScannerTest, EachLetterCaseSpellingOfAUnitIsReadOnceAndTheTreeGrowsWithTheirSquare)
{
    // The line rules take each spelling for a unit of its own: a unit naming itself in n
    // spellings reads its file once per spelling, one level deeper each time, and each of those
    // n levels lists all n spellings. n levels of n nodes, never more.
    Fixture f;
    std::string uses;
    const int n = 16;
    // Each of the 16 masks picks the capitals, bit 0 for the first letter: mask 5 has bits 0 and 2
    // set and gives "AbCd".
    for (int mask = 0; mask < n; ++mask) {
        std::string spelling = "abcd";
        for (int i = 0; i < 4; ++i)
            if (mask >> i & 1)
                spelling[static_cast<std::size_t>(i)] = static_cast<char>(spelling[static_cast<std::size_t>(i)] - 'a' + 'A');
        uses += (mask ? ", " : "") + spelling;
    }
    f.File("Abcd.pas", "unit Abcd;\ninterface\nuses " + uses + ";\nimplementation\nend.\n");
    f.File("Demo.dpr", "uses Abcd;\n");
    f.Build();
    std::map<std::size_t, std::size_t> nodesAtLevel;
    f.scanner.Tree.Walk([&](const TTreeNode*, std::size_t level) { ++nodesAtLevel[level]; });
    // The root and the project's Abcd stand alone on levels 0 and 1. Sixteen spellings are then
    // read one below the other, each adding 16 nodes, which fills levels 2 to 17 and makes 16 * 16
    // + 2 = 258 nodes.
    std::map<std::size_t, std::size_t> expected{{0, 1}, {1, 1}};
    for (std::size_t level = 2; level < 2 + n; ++level)
        expected[level] = n;
    EXPECT_EQ(nodesAtLevel, expected);
    EXPECT_EQ(f.scanner.Tree.Count(), std::size_t(n * n + 2));
}

TEST(ScannerTest, OnlyATrailingStarIsThePendingMark)
{
    // The name "*" is stored as "*.pas*", and only the last star may be taken off before the
    // lookup. In the second case comments are not carried from line to line: "(* B," is dropped as
    // a leftover comment, while "C *) D" on the next line passes for a name.
    struct Case { const char* name; const char* project; const char* tree; const char* status; } cases[] = {
        // A star inside a name is part of the name: the file looked up keeps its last letter.
        {"star names in an implementation clause", "implementation\nuses *,*;\n",
         "Demo.dpr [1]\n\t*.pas [5]\n\t*.pas [5]\n", "Can't load file : *.pas"},
        {"a comment spread over the clause's lines", "uses\n  A, (* B,\n  C *) D;\n",
         "Demo.dpr [1]\n\tA.pas [4]\n\tC *) D.pas [4]\n", "Can't load file : C *) D.pas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.File("Demo.dpr", c.project);
        f.File("A.pas", "unit A;\n");
        EXPECT_EQ(f.Build(), c.tree);
        EXPECT_EQ(f.status, std::vector<std::string>{c.status});
    }
    Fixture f;
    f.scanner.SetSystemUnits({"Star"});
    // One star at the very end is taken for the mark and ignored, also by the system unit test.
    EXPECT_TRUE(f.scanner.IsSystemUnit("Star.pas*"));
    EXPECT_FALSE(f.scanner.IsSystemUnit("Star.pa*s"));
    EXPECT_FALSE(f.scanner.IsSystemUnit("*Star.pas"));
}

TEST(ScannerTest, TheSweepLeavesUnmarkedNodesAsTheyAre)
{
    // The repeat "A.pasZ" is no pending node: it keeps its last letter and never becomes A.pas.
    Fixture f;
    f.File("Demo.dpr", "uses A;\n");
    // "A.pasZ" already holds ".pas", so no extension is added. The interface use is pending, and
    // the implementation use is a repeat added without a mark.
    f.File("A.pas", "unit A;\ninterface\nuses A.pasZ;\nimplementation\nuses A.pasZ;\nend.\n");
    EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tA.pas [4]\n\t\tA.pasZ [4]\n\t\tA.pasZ [5]\n");
    EXPECT_EQ(f.status, std::vector<std::string>{"Can't load file : A.pasZ"});
    EXPECT_EQ(f.scanner.CurrentNode->Text(), "A.pasZ");
    // Both children have the same text, so only the position shows that the current node is the
    // second one, the unmarked repeat.
    EXPECT_EQ(f.scanner.CurrentNode->Parent()->Children().back(), f.scanner.CurrentNode);
}

TEST(ScannerTest, ADoubleClickSeesNewSystemUnitsAndATreeLoadedInPlace)
{
    // What a build found out about each name holds only while its tree and system units do.
    for (bool pascal : {false, true}) {
        SCOPED_TRACE(pascal ? "Pascal syntax" : "line rules");
        Fixture f;
        f.scanner.AutoScan = false;
        f.scanner.PascalSyntax = pascal;
        f.File("Demo.dpr", "uses A, B;\n");
        f.File("A.pas", "unit A;\ninterface\nuses B, C;\nimplementation\nuses B;\n");
        f.File("B.pas", "unit B;\n");
        f.File("C.pas", "unit C;\n");
        EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tA.pas* [4]\n\tB.pas* [4]\n");
        // The list changes between the build and the click. C is hidden when A is expanded,
        // although nothing was hidden during the build.
        f.scanner.SetSystemUnits({"C"});
        f.scanner.ExpandByUser(f.scanner.Tree.First()->Children()[0]);
        EXPECT_EQ(TreeText(f.scanner.Tree), "Demo.dpr [1]\n\tA.pas [4]\n\t\tB.pas* [4]\n\t\tB.pas [5]\n\tB.pas* [4]\n");

        // A tree read from an overview in place of the one built, then other system units.
        ReadOverviewText(f.scanner.Tree, "Demo.dpr\r\n\tA.pas*\r\n");
        // In the loaded tree B has not been named yet, so its first use gets a star and the
        // second, from the implementation, does not. An answer kept from the built tree would
        // leave out that star.
        f.scanner.ExpandByUser(f.scanner.Tree.First()->Children()[0]);
        EXPECT_EQ(TreeText(f.scanner.Tree, false), "Demo.dpr\n\tA.pas\n\t\tB.pas*\n\t\tB.pas\n");
        // The call replaces the list, so C shows again once B is the only system unit.
        f.scanner.SetSystemUnits({"B"});
        ReadOverviewText(f.scanner.Tree, "Demo.dpr\r\n\tA.pas*\r\n");
        f.scanner.ExpandByUser(f.scanner.Tree.First()->Children()[0]);
        EXPECT_EQ(TreeText(f.scanner.Tree, false), "Demo.dpr\n\tA.pas\n\t\tC.pas*\n");

        // A name already added to this tree, then made a system unit: its next use is hidden.
        f.scanner.SetSystemUnits({});
        EXPECT_EQ(f.Build(), "Demo.dpr [1]\n\tA.pas* [4]\n\tB.pas* [4]\n");
        f.scanner.SetSystemUnits({"B"});
        // Hiding works when a node is added: the project's own B stays in the tree, while the two
        // uses in A are left out.
        f.scanner.ExpandByUser(f.scanner.Tree.First()->Children()[0]);
        EXPECT_EQ(TreeText(f.scanner.Tree, false), "Demo.dpr\n\tA.pas\n\t\tC.pas*\n\tB.pas*\n");
    }
}
