/*
 * Links two ways of reading uses clauses to the scanner. The line reader hands the whole job back
 * to the scanner, while the Pascal reader runs the token reader over the current file and an
 * adapter turns each find into a call on the scanner.
 */
#include "scanner/UsesReader.h"

#include "pascal/PascalReader.h"
#include "scanner/Scanner.h"

void TLineUsesReader::ReadUses(TScanner& scanner) { scanner.ScanLines(); }

namespace {

/// Turns what the token reader finds into the scanner's events.
class TScannerEvents final : public IPascalEvents {
public:
    // Whether this is the root's file is settled once, here, so a later change of CurrentNode does
    // not alter it.
    explicit TScannerEvents(TScanner& scanner) : s_(scanner), project_(scanner.CurrentNode == scanner.RootNode) {}

    void Unit(std::string_view name, std::string_view inPath) override
    {
        if (inPath.empty()) {
            s_.AddSectionUnit(name);
            return;
        }
        // Only the root's file ties the name to its path, and does so before the unit is added;
        // elsewhere the name is dropped.
        if (project_)
            s_.AddProjectUnitPath(name, inPath);
        s_.AddFileUnit(inPath);
    }
    void Implementation() override { s_.InInterfacePart = false; }
    void Form() override { s_.MarkForm(); }
    bool LoadInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override
    {
        return s_.FindIncludeFile(name, includer, path, bytes);
    }
    void UnitPath(std::string_view folder) override { s_.AddUnitPathOfFile(folder); }
    void IncludePath(std::string_view folder) override { s_.AddIncludePathOfFile(folder); }
    void MacPasMode(bool on) override
    {
        // Switching the mode off is ignored, so what an earlier switch allowed is not taken back
        // here.
        if (on)
            s_.AllowDotPUnitsOfFile();
    }
    void Status(const std::string& message) override
    {
        if (s_.OnStatus)
            s_.OnStatus(message);
    }

private:
    TScanner& s_;
    bool project_;
};

} // namespace

void TPascalUsesReader::ReadUses(TScanner& scanner)
{
    TScannerEvents events(scanner);
    ReadPascalUses(scanner.CurrentFile.Text(), scanner.CurrentFilePath, scanner.Defines, events, scanner.Project.SyntaxMode);
}
