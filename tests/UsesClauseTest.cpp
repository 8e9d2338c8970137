/*
 * Runs short pieces of Pascal text through the tokenizer into TUsesClause and compares a log with
 * the expected text. Unit events and refused tokens go into the same string, so the comparison
 * also checks their order.
 */
#include "pascal/UsesClause.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TUnits : public IPascalEvents {
public:
    std::string log;
    void Unit(std::string_view name, std::string_view inPath) override
    {
        log += "unit " + std::string(name) + (inPath.empty() ? "" : " in " + std::string(inPath)) + '\n';
    }
    void Implementation() override {}
    void Form() override {}
    bool LoadInclude(std::string_view, const std::string&, std::string&, std::string&) override { return false; }
    void Status(const std::string&) override {}
};

// Reads the clause that starts `text`, then says which tokens were left to the caller.
std::string Read(std::string_view text)
{
    TUnits units;
    TUsesClause clause(units);
    clause.Begin();
    TPascalTokenizer tokens(text);
    // The End token stops the loop and never reaches Take, so Finish is the last chance to tell a
    // name that no later token has closed, such as B.C in "A, B.C".
    for (TPascalToken t = tokens.Next(); t.Kind != TPascalTokenKind::End; t = tokens.Next())
        if (!clause.Take(t))
            units.log += "left " + std::string(t.Text) + '\n';
    clause.Finish();
    return units.log;
}

} // namespace

TEST(UsesClauseTest, TellsEachNameAndLeavesWhatFollowsTheClause)
{
    struct Case { const char* name; const char* text; const char* expected; };
    // The semicolon is taken after "A, B" but left when no name came before it. In "A. 1" and "A
    // in B" the dot and the word in are swallowed, yet the unit is still told as plain A.
    const Case cases[] = {
        {"names to the semicolon", "A, B; begin", "unit A\nunit B\nleft begin\n"},
        {"dotted names and paths", "System.SysUtils, U in 'sub\\u.pas', V in 'it''s.pas';",
         "unit System.SysUtils\nunit U in sub\\u.pas\nunit V in it's.pas\n"},
        {"an escaped name", "&Type;", "unit Type\n"},
        {"a token that fits nowhere ends the clause", "A B", "unit A\nleft B\n"},
        {"a dot with no name after it", "A. 1", "unit A\nleft 1\n"},
        {"in with no path", "A in B", "unit A\nleft B\n"},
        {"no name at all", "; x", "left ;\nleft x\n"},
        {"a name at the end of the text", "A, B.C", "unit A\nunit B.C\n"},
        {"a path at the end of the text", "A in 'a.pas'", "unit A in a.pas\n"},
        {"after the clause, nothing is taken", "A; B, C", "unit A\nleft B\nleft ,\nleft C\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}
