#include "analysis/UnitsTable.h"
#include "AnalysisFixture.h"

#include <gtest/gtest.h>

TEST(UnitsTableTest, OneRowAUnitWithItsUsesAndCycle)
{
    TAnalysisFixture f;
    f.Unit("A", "B", "C");
    f.Unit("B", "D", "A");
    f.Unit("C", "", "B", true);
    f.Unit("D", "Gone", "");
    TUnitGraph g = f.Build("A");
    std::string csv = UnitsCsv(UnitsTable(g));
    const std::string root = f.dir.Path().string();
    for (std::size_t at; (at = csv.find(root)) != std::string::npos;)
        csv.replace(at, root.size(), "~");
    EXPECT_EQ(csv,
              "name,file,folder,kind,interface uses,implementation uses,used by,in a cycle\r\n"
              "Demo.dpr,Demo.dpr,,project,1,0,0,no\r\n"
              "A.pas,~/A.pas,~,interface,1,1,2,yes\r\n"
              "B.pas,~/B.pas,~,interface,1,1,2,yes\r\n"
              "D.pas,~/D.pas,~,interface,1,0,1,no\r\n"
              "Gone.pas,not found,,interface,0,0,1,no\r\n"
              "C.pas,~/C.pas,~,form,0,1,1,yes\r\n");
}

TEST(UnitsTableTest, CsvQuotesWhatItMust)
{
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"Plain.pas", "Plain.pas"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUnitRow row;
        row.Name = c.name;
        row.File = "/x/" + c.name;
        row.Kind = "implementation";
        row.ImplementationUses = 12;
        const std::string csv = UnitsCsv({row});
        const std::string body = csv.substr(csv.find("\r\n") + 2);
        const std::string file = c.expected.empty() || c.expected[0] != '"' ? "/x/" + c.expected
                                                                               : "\"/x/" + c.expected.substr(1);
        EXPECT_EQ(body, c.expected + "," + file + ",,implementation,0,12,0,no\r\n");
    }
}

TEST(UnitsTableTest, WithTheScannerALibraryUnitIsNoMissingOne)
{
    TAnalysisFixture f;
    f.scanner.PascalSyntax = true;
    f.Unit("A", "SysUtils, Missing", "");
    TUnitGraph g = f.Build("A");
    auto fileOf = [&](const std::vector<TUnitRow>& rows, const std::string& name) {
        for (const TUnitRow& r : rows)
            if (r.Name == name)
                return r.File;
        return std::string("(no row)");
    };
    const std::vector<TUnitRow> alone = UnitsTable(g), withScanner = UnitsTable(g, &f.scanner);
    EXPECT_EQ(fileOf(alone, "SysUtils.pas"), "not found");
    EXPECT_EQ(fileOf(withScanner, "SysUtils.pas"), "library");
    EXPECT_EQ(fileOf(withScanner, "Missing.pas"), "not found");
}
