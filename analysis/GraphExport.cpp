#include "analysis/GraphExport.h"

#include "analysis/GraphML.h"
#include "core/TextLines.h"
#include "overview/TreeExport.h"
#include "scanner/Scanner.h"

namespace {

bool EndsWithFolded(std::string_view name, std::string_view lowerSuffix)
{
    if (name.size() < lowerSuffix.size())
        return false;
    name.remove_prefix(name.size() - lowerSuffix.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerSuffix[i])
            return false;
    }
    return true;
}

} // namespace

std::function<std::string(const TTreeNode*)> JsonFiles(const TScanner& scanner)
{
    if (!scanner.PascalBuild())
        return {};
    return [&scanner](const TTreeNode* node) { return scanner.FileReadFor(node); };
}

TGraphFormat GraphFormatOf(std::string_view fileName)
{
    if (EndsWithFolded(fileName, ".graphml"))
        return TGraphFormat::gfGraphML;
    if (EndsWithFolded(fileName, ".json"))
        return TGraphFormat::gfJson;
    return TGraphFormat::gfDot;
}

void ExportGraphFile(const TScanner& scanner, const std::string& fileName)
{
    TFileWriter writer(fileName);
    switch (GraphFormatOf(fileName)) {
    case TGraphFormat::gfGraphML:
        WriteUnitGraphML(TUnitGraph::FromScanner(scanner), [&](std::string_view bytes) { writer.Write(bytes); });
        break;
    case TGraphFormat::gfJson:
        writer.Write(TreeJson(scanner.Tree, JsonFiles(scanner)));
        break;
    case TGraphFormat::gfDot:
        writer.Write(TreeDot(scanner.Tree));
        break;
    }
    writer.Commit();
}
