/*
 * Writes the unit graph or the tree to a file, in the format picked from the file name's ending.
 */
#include "analysis/GraphExport.h"

#include "analysis/GraphML.h"
#include "core/Strings.h"
#include "core/TextLines.h"
#include "overview/TreeExport.h"
#include "scanner/Scanner.h"

std::function<std::string(const TTreeNode*)> JsonFiles(const TScanner& scanner)
{
    if (!scanner.PascalBuild())
        return {};
    // The function keeps a reference to the scanner, so the scanner must outlive it.
    return [&scanner](const TTreeNode* node) { return scanner.FileReadFor(node); };
}

TGraphFormat GraphFormatOf(std::string_view fileName)
{
    if (EndsWithIgnoringCase(fileName, ".graphml"))
        return TGraphFormat::gfGraphML;
    if (EndsWithIgnoringCase(fileName, ".json"))
        return TGraphFormat::gfJson;
    // Any other ending, or none at all, means dot.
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
    // Reached once the whole text has been handed over; an exception on the way skips it.
    writer.Commit();
}
