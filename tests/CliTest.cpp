#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct TRun {
    int status;
    std::string out, err;
};

/// Runs quillmont-scan with `args` in the folder `cwd`.
TRun Scan(const TTempDir& dir, const std::string& cwd, const std::string& args)
{
    std::string cmd = "cd '" + cwd + "' && '" QUILLMONT_SCAN_EXE "' " + args + " >'" + (dir / ".out") + "' 2>'" +
                      (dir / ".err") + "'";
    int raw = std::system(cmd.c_str());
    TRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read(".out"), dir.Read(".err")};
    std::filesystem::remove(dir / ".out");
    std::filesystem::remove(dir / ".err");
    return r;
}

/// A project in proj/ whose settings files lie in the folder the tool is started from.
struct CliFixture {
    TTempDir dir;
    CliFixture()
    {
        dir.Write("sysunits.dat", "SysUtils\r\n");
        dir.Write("path.dat", "..\\lib\r\n");
        dir.Write("proj/Demo.dpr", CrLf("program Demo;\nuses\n  SysUtils,\n  Main in 'Main.pas' {Form1},\n  Missing;\n"));
        dir.Write("proj/Main.pas", CrLf("unit Main;\ninterface\nuses Util;\ntype TForm1 = class(TForm)\nimplementation\nuses SysUtils, Util;\nend.\n"));
        dir.Write("lib/UTIL.PAS", CrLf("unit Util;\n"));
    }
    std::string Root() const { return (dir.Path() / "proj" / "Demo.dpr").string(); }
};

} // namespace

TEST(CliTest, PrintsTheOverviewAndReportsUnitsNotFound)
{
    CliFixture f;
    TRun r = Scan(f.dir, f.dir.Path().string(), "proj/./Demo.dpr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, f.Root() + "\r\n\tMain.pas\r\n\t\tUtil.pas\r\n\t\tUtil.pas\r\n\tMissing.pas\r\n");
    EXPECT_EQ(r.err, "Can't load file : Missing.pas\n");
}

TEST(CliTest, OptionsSwitchSystemUnitsAndTheAutoScan)
{
    CliFixture f;
    TRun r = Scan(f.dir, f.dir.Path().string(), "--show-system-units --no-auto-scan proj/Demo.dpr");
    EXPECT_EQ(r.out, f.Root() + "\r\n\tSysUtils.pas*\r\n\tMain.pas*\r\n\tMissing.pas*\r\n");
    r = Scan(f.dir, f.dir.Path().string(), "--format json --no-auto-scan --sysunits none.dat proj/Demo.dpr");
    EXPECT_EQ(r.err, "Cannot open file none.dat.\n");
    EXPECT_NE(r.out.find("{\"text\": \"SysUtils.pas*\", \"icon\": 4, \"children\": []}"), std::string::npos);
    r = Scan(f.dir, f.dir.Path().string(), "--format dot -o graph.dot proj/Demo.dpr");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(f.dir.Read("graph.dot").find("[label=\"Main.pas\", shape=box]"), std::string::npos);
}

TEST(CliTest, ErrorsGiveTheMessageAndTheExitStatus)
{
    CliFixture f;
    std::string here = f.dir.Path().string();
    TRun r = Scan(f.dir, here, "proj/Nothing.dpr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open file " + here + "/proj/Nothing.dpr.\n");
    EXPECT_EQ(r.out, here + "/proj/Nothing.dpr\r\n"); // the root node alone

    r = Scan(f.dir, here, "proj");
    EXPECT_EQ(r.status, 1);

    r = Scan(f.dir, here, "-o no/such/out.lst proj/Demo.dpr");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot create file no/such/out.lst.\n"), std::string::npos);

    for (const char* bad : {"", "--format xml proj/Demo.dpr", "--bogus proj/Demo.dpr", "a.dpr b.dpr", "-o"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Scan(f.dir, here, bad).status, 2);
    }
    EXPECT_EQ(Scan(f.dir, here, "--help").status, 0);
}
