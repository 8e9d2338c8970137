/*
 * Feeds one source to the token reader and forwards what it finds to the scan's events while the
 * read runs, keeping nothing afterwards.
 */
#include "scanner/PascalUsesReader.h"

#include "pascal/PascalReader.h"

namespace {

/// Turns what the token reader finds into the scan's events.
class TTokenEvents final : public IPascalEvents {
public:
    TTokenEvents(IUsesEvents& events, bool project) : e_(events), project_(project) {}

    void Unit(std::string_view name, std::string_view inPath) override
    {
        if (inPath.empty()) {
            e_.SectionUnit(name);
            return;
        }
        // In a project, `Foo in 'src/Foo.pas'` first records that path under Foo for later lookups
        // by name, then adds the file unit; elsewhere only the file unit is added.
        if (project_)
            e_.ProjectUnitPath(name, inPath);
        e_.FileUnit(inPath);
    }
    void Implementation() override { e_.Implementation(); }
    void Form() override { e_.Form(); }
    bool LoadInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override
    {
        return e_.FindIncludeFile(name, includer, path, bytes);
    }
    void UnitPath(std::string_view folder) override { e_.UnitPathOfFile(folder); }
    void IncludePath(std::string_view folder) override { e_.IncludePathOfFile(folder); }
    void MacPasMode(bool on) override
    {
        // Switching the mode off takes nothing back: one switch on holds for the whole file.
        if (on)
            e_.DotPUnitsOfFile();
    }
    void Status(const std::string& message) override { e_.Status(message); }

private:
    IUsesEvents& e_;
    bool project_;
};

} // namespace

void TPascalUsesReader::ReadUses(const TUsesSource& source, IUsesEvents& events)
{
    // Include files are read through this same object, so a project's flag covers them too.
    TTokenEvents tokens(events, source.IsProject);
    ReadPascalUses(source.Text, source.Path, source.Defines, tokens, source.Mode);
}
