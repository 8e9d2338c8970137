#pragma once
#include <functional>
#include <string>
#include <string_view>

class TScanner;
class TTreeNode;

/// The formats a graph of the units is written in.
enum class TGraphFormat { gfDot, gfGraphML, gfJson };

/// The format a file's extension asks for: ".graphml" GraphML, ".json" JSON, any other DOT;
/// letter case ignored.
TGraphFormat GraphFormatOf(std::string_view fileName);

/// Writes the scanner's tree to the file `fileName` in the format its extension asks for: the
/// unit graph as DOT or GraphML, the tree as JSON. Throws "Cannot create file NAME" or
/// "Stream write error"; a file that was not written whole is not left behind.
void ExportGraphFile(const TScanner& scanner, const std::string& fileName);

/// For TreeJson: in the Pascal syntax, the file read for each node (a unit's node says
/// Name.pas while the file may be Name.pp); none in the line rules.
std::function<std::string(const TTreeNode*)> JsonFiles(const TScanner& scanner);
