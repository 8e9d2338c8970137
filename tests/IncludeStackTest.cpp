/*
 * Drives an include stack with an in-memory loader and checks which names it asks for, in what
 * order tokens come out and when it refuses to go deeper. Each test calls Start with the main
 * text, then Include with a directive's argument; tokens then come from the innermost file until
 * Leave returns to the includer.
 */
#include "pascal/IncludeStack.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Include files by exact name; records every name asked for with its includer.
struct TFiles {
    std::map<std::string, std::string> files;
    std::string asked;

    // The returned loader holds a pointer to this object, so it must not outlive it. A request is
    // logged before the lookup, so names that are not found show up in asked too.
    TIncludeLoader Loader()
    {
        return [this](std::string_view name, const std::string& includer, std::string& path, std::string& bytes) {
            asked += std::string(name) + " from " + includer + '\n';
            auto it = files.find(std::string(name));
            if (it == files.end())
                return false;
            path = "inc/" + it->first;
            bytes = it->second;
            return true;
        };
    }
};

std::string Words(TIncludeStack& stack)
{
    std::string words;
    for (;;) {
        // Tokens() is called anew each round because Leave changes which text is being read.
        const TPascalToken t = stack.Tokens().Next();
        if (t.Kind == TPascalTokenKind::End) {
            // Leave returns false at the end of the outermost text, which ends the loop.
            if (!stack.Leave())
                return words;
            continue;
        }
        words += std::string(t.Text) + ' ';
    }
}

} // namespace

TEST(IncludeStackTest, NamesTheFileAsTheDirectiveWritesIt)
{
    struct Case { const char* name; const char* argument; bool read; const char* asked; const char* missing; };
    const Case cases[] = {
        {"a bare name ends at a blank", "a.inc rest", true, "a.inc from src/Main.pas\n", ""},
        {"a quoted name keeps its blanks", "'b c.inc'", true, "b c.inc from src/Main.pas\n", ""},
        {"the star stands for the includer's name", "*.inc", true, "Main.inc from src/Main.pas\n", ""},
        {"%DATE% is no file", "%DATE%", true, "", ""},
        {"an empty name is no file", "''", true, "", ""},
        {"a missing bare name is reported with .inc", "gone", false, "gone from src/Main.pas\n", "gone.inc"},
        {"a missing name with an extension as written", "dir.x/gone.pp", false, "dir.x/gone.pp from src/Main.pas\n", "dir.x/gone.pp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFiles files;
        files.files = {{"a.inc", "A"}, {"b c.inc", "B"}, {"Main.inc", "M"}};
        TIncludeStack stack;
        stack.Start("x", "src/Main.pas");
        std::string missing;
        EXPECT_EQ(stack.Include(c.argument, files.Loader(), missing), c.read);
        EXPECT_EQ(files.asked, c.asked);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(IncludeStackTest, ReadsIncludeFilesInPlaceThenReturns)
{
    TFiles files;
    // The literal is split after the byte order mark because a hex escape would otherwise take in
    // the "a1" that follows.
    files.files = {{"a.inc", "\xEF\xBB\xBF" "a1 a2"}};
    TIncludeStack stack;
    // The text ends at its first NUL byte.
    const std::string text("m1 m2 m3\0 hidden", 16);
    stack.Start(text, "Main.pas");
    std::string missing;
    EXPECT_EQ(std::string(stack.Tokens().Next().Text), "m1");
    ASSERT_TRUE(stack.Include("a.inc", files.Loader(), missing));
    EXPECT_EQ(stack.Depth(), 2u);
    EXPECT_EQ(stack.Path(), "inc/a.inc");
    // m1 was taken before the include, so the main text resumes at m2.
    EXPECT_EQ(Words(stack), "a1 a2 m2 m3 ");
    EXPECT_EQ(stack.Depth(), 1u);
}

TEST(IncludeStackTest, StopsAFileIncludingItself)
{
    TFiles files;
    files.files = {{"self.inc", "x"}};
    TIncludeStack stack;
    stack.Start("", "Main.pas");
    std::string missing;
    int read = 0;
    // The loader finds self.inc every time, so only the stack's own limit ends this loop: 64
    // includes on top of the main text give depth 65.
    while (stack.Include("self.inc", files.Loader(), missing))
        ++read;
    EXPECT_EQ(read, 64);
    EXPECT_EQ(stack.Depth(), 65u);
    EXPECT_EQ(missing, "self.inc");
}
