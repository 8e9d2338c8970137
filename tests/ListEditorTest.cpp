/*
 * Checks how a list file becomes editor text and goes back to disk, for the system unit list and
 * the search path list. Plain tests cover the text steps: line ends turned into CR LF, the title
 * choosing the list, and memo lines matched back to the file's bytes. Fixture tests run opening
 * and saving on real files in a temporary folder that the scanner takes as its start directory.
 * After a save they compare both the file's bytes and the list held by the scanner, since the two
 * must change together or not at all.
 */
#include "lists/ListEditor.h"

#include "core/Errors.h"
#include "core/TextLines.h"
#include "scanner/Scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// A fresh folder under the temp dir, removed with the fixture.
class ListEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the folder's real name.
        std::string pattern = (fs::temp_directory_path() / "qm-listeditor-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        scanner.StartDirectory = dir.string();
    }
    void TearDown() override
    {
        std::error_code ec;
        // Deleting entries needs write permission on the folder, not on the files, so a file left
        // read-only by a test is no obstacle. The error_code overloads keep a failed cleanup from
        // throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
        // statement, so the bytes are on disk before the next call reads them.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) { return ReadFileBytes((dir / name).string()); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the result comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    TScanner scanner;
};

TEST(ListEditorText, MemoTextOfTurnsEveryLineEndIntoCrLf)
{
    struct Case {
        const char* name;
        // The NUL case passes its length, 7, because a string built from the bare literal would
        // end at the NUL.
        std::string bytes, memo;
    } cases[] = {
        {"CR LF stays", "A\r\nB", "A\r\nB"},
        {"LF alone", "A\nB\n", "A\r\nB\r\n"},
        {"CR alone", "A\rB\r", "A\r\nB\r\n"},
        {"LF CR is two line ends", "A\n\rB", "A\r\n\r\nB"},
        {"CR CR is two line ends", "A\r\rB", "A\r\n\r\nB"},
        {"a line end at the very end is kept", "A\r\n", "A\r\n"},
        {"a NUL byte ends the text", std::string("A\nB\0C\nD", 7), "A\r\nB"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoTextOf(c.bytes), c.memo);
    }
}

TEST(ListEditorText, TheTitleDecidesTheList)
{
    EXPECT_EQ(ListOfTitle(EditorTitle(TEditedList::SystemUnits)), TEditedList::SystemUnits);
    EXPECT_EQ(ListOfTitle(EditorTitle(TEditedList::SearchPaths)), TEditedList::SearchPaths);
    // The round trips above would pass with any two distinct titles, so the exact wording is
    // checked as well.
    EXPECT_STREQ(EditorTitle(TEditedList::SystemUnits), "Edit System Unit list");
    EXPECT_STREQ(EditorTitle(TEditedList::SearchPaths), "Edit path list");
    // Any other title, a different letter case included, means the path list.
    EXPECT_EQ(ListOfTitle("edit system unit list"), TEditedList::SearchPaths);
    EXPECT_EQ(ListOfTitle("MmoSys"), TEditedList::SearchPaths);
}

TEST(ListEditorText, EachLineIsShownOnItsOwnAndSavedUneditedAsItsBytes)
{
    // The memo shows each line decoded on its own; the n-th memo line reading as a file line
    // is saved as the n-th file line with that reading, any other line as the memo's UTF-8.
    struct Case {
        const char* name;
        // In the moved lines case the file holds one line reading as café but the memo holds two:
        // both are saved as caf\xE9. In the last but one case \xED\xA0\x80 encodes a surrogate,
        // which UTF-8 forbids, so its three bytes are shown as three Windows-1252 characters.
        std::string memoBytes, shown, edited, saved;
    } cases[] = {
        {"Windows-1252 and UTF-8 lines, unedited", "caf\xE9\r\nM\xC3\xBCller\r\n", "caf\xC3\xA9\r\nM\xC3\xBCller\r\n",
         "caf\xC3\xA9\r\nM\xC3\xBCller\r\n", "caf\xE9\r\nM\xC3\xBCller\r\n"},
        {"two lines reading alike keep their own bytes", "caf\xE9\r\ncaf\xC3\xA9", "caf\xC3\xA9\r\ncaf\xC3\xA9",
         "caf\xC3\xA9\r\ncaf\xC3\xA9", "caf\xE9\r\ncaf\xC3\xA9"},
        {"lines moved, inserted and edited", "caf\xE9\r\n\x80x\r\nlib", "caf\xC3\xA9\r\n\xE2\x82\xACx\r\nlib",
         "new \xC3\xA9\r\n\xE2\x82\xACx\r\ncaf\xC3\xA9\r\nlib2\r\ncaf\xC3\xA9",
         "new \xC3\xA9\r\n\x80x\r\ncaf\xE9\r\nlib2\r\ncaf\xE9"},
        {"bytes that are not UTF-8 in a UTF-8 line", "A\xC3\r\n\xED\xA0\x80", "A\xC3\x83\r\n\xC3\xAD\xC2\xA0\xE2\x82\xAC",
         "A\xC3\x83\r\n\xC3\xAD\xC2\xA0\xE2\x82\xAC", "A\xC3\r\n\xED\xA0\x80"},
        {"empty lines and an empty memo", "\r\n\r\n", "\r\n\r\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TListText text(c.memoBytes);
        EXPECT_EQ(text.Text(), c.shown);
        EXPECT_EQ(text.BytesOf(text.Text()), c.memoBytes) << "saved unedited";
        // Same object as the call before: counting of lines that read alike has to start afresh on
        // each call.
        EXPECT_EQ(text.BytesOf(c.edited), c.saved) << "saved edited";
    }
}

TEST_F(ListEditorTest, AFileOpenedAndSavedUneditedKeepsItsBytes)
{
    Put("path.dat", "caf\xE9\nM\xC3\xBCller\rlib");
    TListText text(OpenListText(scanner, TEditedList::SearchPaths));
    SaveListText(scanner, TEditedList::SearchPaths, text.BytesOf(text.Text()));
    // Only the line ends differ from the file put there: LF and CR both became CR LF on opening,
    // and no line end was added after lib.
    EXPECT_EQ(Get("path.dat"), "caf\xE9\r\nM\xC3\xBCller\r\nlib");
    EXPECT_EQ(scanner.SearchPaths, (TLines{"caf\xE9", "M\xC3\xBCller", "lib"}));
}

TEST_F(ListEditorTest, SaveWritesTheMemoAsHeldAndReloadsTheList)
{
    Put("sysunits.dat", "Old\n");
    SaveListText(scanner, TEditedList::SystemUnits, "Forms\r\n\r\nSysUtils \r\nForms");
    EXPECT_EQ(Get("sysunits.dat"), "Forms\r\n\r\nSysUtils \r\nForms");
    // Blank lines, trailing blanks and duplicates all stay entries of the list.
    EXPECT_EQ(scanner.SystemUnits(), (TLines{"Forms", "", "SysUtils ", "Forms"}));
    // The entry Forms matches whatever the letter case and despite the .pas* ending of the name
    // asked for.
    EXPECT_TRUE(scanner.IsSystemUnit("FORMS.pas*"));
    EXPECT_FALSE(scanner.IsSystemUnit("Old.pas*"));

    SaveListText(scanner, TEditedList::SearchPaths, "lib\r\n");
    EXPECT_EQ(Get("path.dat"), "lib\r\n");
    EXPECT_EQ(scanner.SearchPaths, TLines{"lib"}); // no empty last entry

    SaveListText(scanner, TEditedList::SearchPaths, "");
    EXPECT_EQ(Get("path.dat"), "");
    EXPECT_TRUE(scanner.SearchPaths.empty());
}

TEST_F(ListEditorTest, OpenAndSaveUseTheFileStartUpReadWhateverItsLetterCase)
{
    Put("SysUnits.DAT", "A\nB");
    Put("PATH.dat", "x\ry\r");
    EXPECT_EQ(OpenListText(scanner, TEditedList::SystemUnits), "A\r\nB");
    EXPECT_EQ(OpenListText(scanner, TEditedList::SearchPaths), "x\r\ny\r\n");

    SaveListText(scanner, TEditedList::SystemUnits, "C");
    SaveListText(scanner, TEditedList::SearchPaths, "z");
    // Still two names: on a file system that tells letter case apart, saving under the lower case
    // name would have left a second file beside each.
    EXPECT_EQ(Names(), (std::vector<std::string>{"PATH.dat", "SysUnits.DAT"}));
    EXPECT_EQ(Get("SysUnits.DAT"), "C");
    EXPECT_EQ(scanner.SystemUnits(), TLines{"C"});
    EXPECT_EQ(scanner.SearchPaths, TLines{"z"});
}

TEST_F(ListEditorTest, SaveCreatesTheLowerCaseNameWhenNoFileExists)
{
    SaveListText(scanner, TEditedList::SystemUnits, "A");
    SaveListText(scanner, TEditedList::SearchPaths, "p");
    EXPECT_EQ(Names(), (std::vector<std::string>{"path.dat", "sysunits.dat"}));
}

TEST_F(ListEditorTest, OpeningAMissingFileNamesItInFull)
{
    // Caught by hand rather than with EXPECT_THROW so that the message, with its full path, can be
    // compared.
    try {
        OpenListText(scanner, TEditedList::SearchPaths);
        FAIL() << "no error";
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + (dir / "path.dat").string());
    }
}

TEST_F(ListEditorTest, ARefusedSaveKeepsFileAndList)
{
    Put("sysunits.dat", "Keep\r\n");
    scanner.SetSystemUnits({"Keep"});
    // Replaces all permission bits, leaving the file readable but not writable. The refusal
    // depends on running as an ordinary user, since root is not bound by these bits.
    fs::permissions(dir / "sysunits.dat", fs::perms::owner_read | fs::perms::group_read);
    try {
        SaveListText(scanner, TEditedList::SystemUnits, "New");
        FAIL() << "no error";
    } catch (const TQmError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + (dir / "sysunits.dat").string());
    }
    // The failed save must neither empty the file nor reload the list.
    EXPECT_EQ(Get("sysunits.dat"), "Keep\r\n");
    EXPECT_EQ(scanner.SystemUnits(), TLines{"Keep"});

    // A start folder that is gone: nothing can be created.
    scanner.StartDirectory = (dir / "gone").string();
    // Set directly, with no path file behind it, so a reload after the failed save would show as a
    // changed list.
    scanner.SearchPaths = {"old"};
    EXPECT_THROW(SaveListText(scanner, TEditedList::SearchPaths, "new"), TQmError);
    EXPECT_EQ(scanner.SearchPaths, TLines{"old"});
}

} // namespace
