/*
 * Checks which folder the settings lists are read from and what a session start does with it.
 * SettingsFolder is tried alone over a table of cases, then StartSession is run with lists already
 * saved and with a user folder that cannot be made. The current folder and the environment belong
 * to the whole process, so each case works in its own temporary folder, and TSetEnv restores the
 * variables when it goes out of scope.
 */
#include "lists/SettingsLists.h"

#include "TestSupport.h"
#include "scanner/Scanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

/// Sets an environment variable (or unsets it, for nullopt) and puts it back afterwards.
class TSetEnv {
public:
    TSetEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        // The old value is copied before the change, because the pointer from getenv may no longer
        // hold it once setenv has run.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~TSetEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    // Empty when the variable did not exist, which is different from one set to an empty string:
    // the first is unset again, the second is set back to "".
    std::optional<std::string> old_;
};

bool IsFile(const std::filesystem::path& p) { return std::filesystem::is_regular_file(p); }

} // namespace

TEST(SettingsFolder, TheUserFolderServesOnlyAStartWithoutProjectInAFolderWithoutSettings)
{
    struct Case {
        const char* name;
        std::vector<const char*> here;  // settings files in the current folder
        bool userFolderWhenNone;
        std::optional<std::string> xdg; // XDG_CONFIG_HOME, under the temp folder when relative to it
        bool xdgAbsolute;
        const char* expected;           // under the temp folder; "" for the current folder
    } cases[] = {
        {"a path file here", {"path.dat"}, true, "config", true, ""},
        {"a system-unit file here, in another letter case", {"SYSUNITS.DAT"}, true, "config", true, ""},
        {"a project named at start", {}, false, "config", true, ""},
        {"nothing here: the XDG folder", {}, true, "config", true, "config/quillmont"},
        {"no XDG folder: under HOME", {}, true, std::nullopt, false, "home/.config/quillmont"},
        {"a relative XDG folder is ignored", {}, true, "config", false, "home/.config/quillmont"},
        {"an empty XDG folder is ignored", {}, true, "", false, "home/.config/quillmont"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir base;
        std::filesystem::create_directories(base.Path() / "here");
        TChangeDir into(base.Path() / "here");
        for (const char* file : c.here)
            base.Write(std::string("here/") + file, "");
        std::optional<std::string> xdg = c.xdg;
        // Only an absolute case gets the temporary folder in front; a relative or empty value
        // reaches the variable unchanged, and nullopt leaves it unset.
        if (xdg && c.xdgAbsolute)
            xdg = base / *xdg;
        TSetEnv setXdg("XDG_CONFIG_HOME", xdg);
        TSetEnv setHome("HOME", base / "home");

        const std::string folder = SettingsFolder(c.userFolderWhenNone);
        // An empty result stands for the current folder, so it is compared with an empty string
        // and not with the path of "here".
        const std::string expected = *c.expected ? base / c.expected : std::string();
        EXPECT_EQ(folder, expected);
        // A chosen user folder must hold all three files afterwards. When the current folder
        // serves, the path goes through "nowhere", which is never created, so the check expects no
        // file.
        for (const char* made : {"sysunits.dat", "path.dat", "defines.dat"})
            EXPECT_EQ(IsFile(base.Path() / (*c.expected ? c.expected : "nowhere") / made), *c.expected != '\0') << made;
        // Nothing is made where it is not used.
        EXPECT_EQ(std::filesystem::exists(base.Path() / "config"), expected == base / "config/quillmont");
        // With no XDG folder, for example, "home" must exist and "config" must not; with an
        // absolute one it is the other way round.
        EXPECT_EQ(std::filesystem::exists(base.Path() / "home"), expected == base / "home/.config/quillmont");
    }
}

TEST(SettingsFolder, AStartFromTheUserFolderReadsItsListsAndKeepsThem)
{
    TTempDir base;
    std::filesystem::create_directories(base.Path() / "here");
    TChangeDir into(base.Path() / "here");
    TSetEnv setXdg("XDG_CONFIG_HOME", base / "config");
    const std::string folder = base / "config/quillmont";
    // A second start finds the lists the user saved: they are not made empty again.
    base.Write("config/quillmont/path.dat", "lib\r\n");
    base.Write("config/quillmont/sysunits.dat", "Forms\r\n");
    base.Write("config/quillmont/packages.dat", "pkgs\r\n");

    TScanner scanner;
    std::vector<std::string> errors;
    // The callback gathers messages in order, so the tests can compare the complete list and
    // notice an extra one.
    StartSession(scanner, [&](const std::string& m) { errors.push_back(m); }, true);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(scanner.StartDirectory, folder);
    EXPECT_EQ(scanner.SearchPaths, TLines{"lib"});
    EXPECT_EQ(scanner.SystemUnits(), TLines{"Forms"});
    EXPECT_EQ(scanner.DefineSettings, TLines{});
    // This list was not written above, so the start made it, which fits the empty DefineSettings
    // and the absence of errors.
    EXPECT_TRUE(IsFile(folder + "/defines.dat"));
    // A package folder is where the lists are, not where the program was started.
    EXPECT_EQ(scanner.ProjectOptions.PackageFolders, TLines{folder + "/pkgs"});
    // Still holding its line after the start, the file was not replaced by an empty one.
    EXPECT_EQ(base.Read("config/quillmont/path.dat"), "lib\r\n");
}

TEST(SettingsFolder, AUserFolderThatCannotBeMadeIsReportedAndTheCurrentFolderServes)
{
    TTempDir base;
    std::filesystem::create_directories(base.Path() / "here");
    TChangeDir into(base.Path() / "here");
    // A plain file named "config" makes it impossible to create a folder "config/quillmont" below
    // it.
    base.Write("config", "a file where the folder would go");
    TSetEnv setXdg("XDG_CONFIG_HOME", base / "config");

    TScanner scanner;
    std::vector<std::string> errors;
    StartSession(scanner, [&](const std::string& m) { errors.push_back(m); }, true);
    // The first message is for the folder; the other two come from the current folder, which has
    // no lists either. The parentheses around the vector are needed because the macro would
    // otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot create file " + (base / "config/quillmont"),
                                                "Cannot open file sysunits.dat", "Cannot open file path.dat"}));
    EXPECT_EQ(scanner.StartDirectory, base / "here");
}
