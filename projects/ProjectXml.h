#pragma once
#include <pugixml.hpp>

#include <string>

/// Loads the XML project file `fileName` into `doc`: refuses a file over kMaxProjectFileSize
/// unread, expands no entity (a DOCTYPE is skipped). Throws InvalidProjectFile / CannotOpenFile.
void LoadProjectXml(const std::string& fileName, pugi::xml_document& doc);
