/*
 * Checks how TFileLocator turns Pascal-style names, with either slash and any letter case, into
 * real paths on a file system that tells letter cases apart. Each test builds a small tree in a
 * temporary folder, makes that folder current, and compares lookups with absolute paths built from
 * the current folder. Single names go through FindFile, a folder and a name through FindFileIn,
 * and lists of folders through FindFileInEach. The locator remembers what it has read, so a file
 * written after a lookup is expected to stay unseen until ClearCache is called.
 */
#include "core/FileLocator.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* lookup;
    const char* expected; // path under the fixture folder; "" for none
};

} // namespace

TEST(FileLocatorTest, NamesResolveByTheRulesOfTheProjectsFileSystem)
{
    TTempDir dir;
    // The tree needs a file system that keeps Unit.pas, UNIT.pas and unit.PAS as three files.
    // "Smallest" means byte order, in which capitals come before small letters: UNIT.pas sorts
    // first of the three, and Mixed sorts before mixed.
    for (const char* f : {"Unit.pas", "UNIT.pas", "unit.PAS", "Lone.pas", "Sub/Deep.pas", "Sub/Inner/x.pas",
                          "Other/Deep.pas", "Mixed/One.pas", "mixed/Two.pas"})
        dir.Write(f, "x");
    std::filesystem::create_directories(dir.Path() / "Folder.pas");
    std::filesystem::create_symlink(dir.Path() / "Lone.pas", dir.Path() / "Link.pas");
    std::filesystem::create_symlink(dir.Path() / "Folder.pas", dir.Path() / "FolderLink.pas");
    std::filesystem::create_symlink(dir.Path() / "Nothing.pas", dir.Path() / "Dangling.pas");
    TChangeDir cd(dir.Path());
    // Taken after the change of folder, because current_path gives the folder with links resolved,
    // which may differ from dir.Path() if the temporary folder is reached through a link.
    const std::string root = std::filesystem::current_path().string() + "/";

    const Case cases[] = {
        {"the name as written wins over its other letter cases", "Unit.pas", "Unit.pas"},
        {"else the smallest of the names differing in letter case", "uNIT.pas", "UNIT.pas"},
        {"a name found only under another letter case", "LONE.PAS", "Lone.pas"},
        {"folders match without regard to letter case", "sub\\DEEP.pas", "Sub/Deep.pas"},
        {"slashes and backslashes both separate folders", "SUB/inner\\X.PAS", "Sub/Inner/x.pas"},
        {"dot and dot-dot components", ".\\Other\\..\\Sub\\.\\Deep.pas", "Sub/Deep.pas"},
        {"one folder's file is not another's", "Other\\x.pas", ""},
        {"of two folders differing in letter case, the smaller is searched", "MIXED\\Two.pas", ""},
        {"the other folder is reached by its own name", "mixed\\Two.pas", "mixed/Two.pas"},
        {"a folder is no file", "folder.pas", ""},
        {"a link to a file is a file", "link.pas", "Link.pas"},
        {"a link to a folder is no file", "FolderLink.pas", ""},
        {"a dangling link is no file", "Dangling.pas", ""},
        {"a missing folder", "Nowhere\\Unit.pas", ""},
        {"a missing file", "Missing.pas", ""},
        {"a name ending in a separator names no file", "Sub\\", ""},
        {"a dot-dot file name names no file", "Sub\\..", ""},
    };
    TFileLocator locator;
    for (int pass = 0; pass < 2; ++pass) { // the second pass answers from the cache
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " (pass " + std::to_string(pass) + ")");
            auto found = locator.FindFile(c.lookup);
            // An empty expected string stands for no file, so its first character decides which
            // check applies. The text streamed after EXPECT_FALSE is evaluated only when the check
            // fails, that is when found holds a path to show.
            if (*c.expected)
                EXPECT_EQ(found.value_or("none"), root + c.expected);
            else
                EXPECT_FALSE(found) << *found;
        }
    }
    // An absolute name is taken from the root, and the same name relative from here.
    EXPECT_EQ(locator.FindFile(root + "sub/deep.pas").value_or("none"), root + "Sub/Deep.pas");
    // The leading slash means the root of the file system, so the Unit.pas files in the current
    // folder must not answer.
    EXPECT_EQ(locator.FindFile("/unit.pas").value_or("none"), "none");
}

TEST(FileLocatorTest, EveryFolderKeepsItsOwnNamesInTheSharedIndex)
{
    // Many folders with overlapping names: each name is found in exactly the folders that hold
    // it, under the letter case stored there, however often and in whatever order it is asked.
    TTempDir dir;
    // Makes 1800 pairs of folder and name. The rule in holds leaves out one in five, so each
    // folder gets 120 files and lacks 30.
    const int folders = 12, names = 150;
    auto stored = [](int f, int n) {
        std::string name = "Name" + std::to_string(n) + ".pas";
        // The same name is stored in two spellings: lib2 gets NAME4.PAS since 2 + 4 divides by 3,
        // while lib0 gets Name4.pas. A spelling taken from the wrong folder therefore shows up in
        // the path.
        if ((f + n) % 3 == 0)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    // The factor 7 shifts the gaps from folder to folder: lib0 lacks names 0, 5, 10 and so on,
    // lib1 lacks 3, 8, 13.
    auto holds = [](int f, int n) { return (f * 7 + n) % 5 != 0; };
    for (int f = 0; f < folders; ++f)
        for (int n = 0; n < names; ++n)
            if (holds(f, n))
                dir.Write("lib" + std::to_string(f) + "/" + stored(f, n), "");
    TChangeDir cd(dir.Path());
    const std::string root = std::filesystem::current_path().string() + "/";
    TFileLocator locator;
    // Names are the outer loop, so successive lookups ask for one name in a different folder each
    // time.
    for (int n = 0; n < names; ++n)
        for (int f = 0; f < folders; ++f) {
            SCOPED_TRACE("lib" + std::to_string(f) + " name " + std::to_string(n));
            // Neither LIB nor name in small letters is stored anywhere, so no lookup can succeed
            // by an exact match.
            auto found = locator.FindFile("LIB" + std::to_string(f) + "\\name" + std::to_string(n) + ".pas");
            if (holds(f, n))
                EXPECT_EQ(found.value_or("none"), root + "lib" + std::to_string(f) + "/" + stored(f, n));
            else
                EXPECT_FALSE(found);
        }
}

TEST(FileLocatorTest, ListingsLastUntilTheCacheIsCleared)
{
    TTempDir dir;
    dir.Write("Old.pas", "");
    TChangeDir cd(dir.Path());
    TFileLocator locator;
    // This lookup comes before New.pas is written so that the folder's listing is already held;
    // otherwise the next lookup would read the folder afresh and find the new file.
    EXPECT_TRUE(locator.FindFile("old.pas"));
    dir.Write("New.pas", "");
    EXPECT_FALSE(locator.FindFile("new.pas"));
    locator.ClearCache();
    EXPECT_TRUE(locator.FindFile("new.pas"));
}

TEST(FileLocatorTest, AFileInAFolderIsFoundAsTheJoinedNameIs)
{
    TTempDir dir;
    for (const char* f : {"Lib/Unit.pas", "Lib/Sub/Deep.pas", "Top.pas"})
        dir.Write(f, "x");
    TChangeDir cd(dir.Path());
    const std::string here = std::filesystem::current_path().string();
    // An empty folder joins to \Top.pas, a name taken from the root and not from the current
    // folder, so Top.pas here must not be found. "Lib\" joins with a doubled separator, and the
    // name may itself hold folders.
    const std::pair<std::string, std::string> cases[] = {
        {"lib", "UNIT.PAS"},      {"Lib\\", "Unit.pas"},  {"LIB/sub", "deep.pas"}, {"Lib", "Sub\\Deep.pas"},
        {"Lib", "sub/deep.pas"},  {"Lib", "Missing.pas"}, {"Nowhere", "Unit.pas"}, {"Lib", "."},
        {"Lib", ".."},            {"Lib", ""},            {"", "Top.pas"},         {"", "tmp"},
        {here, "top.pas"},        {here + "/lib", "unit.pas"},
    };
    // Two locators, so that neither way of asking can answer from what the other has cached.
    TFileLocator joined, apart;
    for (const auto& [folder, name] : cases) {
        SCOPED_TRACE("folder '" + folder + "', name '" + name + "'");
        EXPECT_EQ(apart.FindFileIn(folder, name), joined.FindFile(folder + "\\" + name));
    }
    // The loop would also pass if both ways found nothing, so one result is checked against a
    // known path.
    EXPECT_EQ(apart.FindFileIn("lib", "unit.pas").value_or("none"), here + "/Lib/Unit.pas");
}

TEST(FileLocatorTest, ALookupInEveryFolderOfAListFindsWhatEachFolderFinds)
{
    TTempDir dir;
    // C/Unit.pas is a folder here, because a file is written inside it, so C must give nothing for
    // unit.pas. A holds two spellings and must give UNIT.PAS for unit.pas.
    for (const char* f : {"A/Unit.pas", "A/UNIT.PAS", "B/unit.pas", "B/Only.pas", "C/Sub/Deep.pas", "C/Unit.pas/x"})
        dir.Write(f, "x");
    std::filesystem::create_symlink(dir.Path() / "B/Only.pas", dir.Path() / "A/Link.pas");
    std::filesystem::create_symlink(dir.Path() / "C/Sub", dir.Path() / "A/Dir.pas");
    TChangeDir cd(dir.Path());
    // The same folder twice, spelt otherwise, a missing one, the root: each place answers.
    const std::vector<std::string> paths = {"a", "B", "Missing", "A\\", "c", ""}, more = {"./b", "C/SUB"};
    TFileLocator each, apart;
    for (std::string name : {"unit.pas", "UNIT.PAS", "Unit.pas", "only.pas", "link.pas", "dir.pas", "deep.pas",
                             "Sub\\Deep.pas", "none.pas", "..", ""}) {
        SCOPED_TRACE("name '" + name + "'");
        std::vector<std::pair<std::size_t, std::string>> expected, got;
        // Places are counted on through both lists: paths takes 0 to 5 and more takes 6 and 7. So
        // only.pas is expected at 1 for "B" and again at 6 for "./b", and deep.pas at 7 alone.
        std::size_t place = 0;
        for (const auto* list : {&paths, &more})
            for (const std::string& folder : *list) {
                if (auto path = apart.FindFileIn(folder, name))
                    expected.emplace_back(place, *path);
                ++place;
            }
        for (const auto& found : each.FindFileInEach({&paths, &more}, name))
            got.emplace_back(found.Folder, found.Path);
        EXPECT_EQ(got, expected);
    }
    // A list that changes is taken as it now stands.
    const std::vector<std::string> other = {"b"};
    // Stops the test if the result is empty, since the next line reads its first element.
    ASSERT_EQ(each.FindFileInEach({&other}, "only.pas").size(), 1u);
    EXPECT_EQ(each.FindFileInEach({&other}, "only.pas")[0].Folder, 0u);
    // Asked before the file exists, so that the miss is already known to the locator and the later
    // success depends on ClearCache.
    EXPECT_TRUE(each.FindFileInEach({&paths}, "new.pas").empty());
    dir.Write("B/New.pas", "x");
    each.ClearCache();
    EXPECT_EQ(each.FindFileInEach({&paths}, "new.pas").size(), 1u);
}
