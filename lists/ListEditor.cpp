#include "lists/ListEditor.h"

#include "core/TextLines.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"

#include <filesystem>

const char* EditorTitle(TEditedList list)
{
    switch (list) {
    case TEditedList::SystemUnits: return kEditSystemUnitsTitle;
    case TEditedList::Defines: return kEditDefinesTitle;
    case TEditedList::SearchPaths: break;
    }
    return kEditPathsTitle;
}

TEditedList ListOfTitle(std::string_view title)
{
    if (title == kEditSystemUnitsTitle)
        return TEditedList::SystemUnits;
    return title == kEditDefinesTitle ? TEditedList::Defines : TEditedList::SearchPaths;
}

std::string ListFilePath(const std::string& startDirectory, TEditedList list)
{
    const char* name = list == TEditedList::SystemUnits ? kSystemUnitsFile
                     : list == TEditedList::Defines   ? kDefinesFile
                                                      : kSearchPathsFile;
    return SettingsFilePath(startDirectory, name);
}

std::string MemoTextOf(std::string_view bytes)
{
    if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            text += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += c;
        }
    }
    return text;
}

std::string OpenListText(const TScanner& scanner, TEditedList list)
{
    const std::string path = ListFilePath(scanner.StartDirectory, list);
    std::error_code ec;
    if (list == TEditedList::Defines && !std::filesystem::exists(path, ec))
        return std::string(); // no define list yet: Save creates it
    return MemoTextOf(ReadFileBytes(path));
}

void SaveListText(TScanner& scanner, TEditedList list, std::string_view memoText)
{
    // The file is looked up again: it may have been created or renamed since the editor opened.
    const std::string path = ListFilePath(scanner.StartDirectory, list);
    WriteFileBytes(path, memoText);
    if (list == TEditedList::SystemUnits) {
        TLines units;
        ReadSettingsFile(path, units);
        scanner.SetSystemUnits(std::move(units));
    } else if (list == TEditedList::Defines) {
        ReadSettingsFile(path, scanner.DefineSettings);
    } else {
        ReadSettingsFile(path, scanner.SearchPaths);
    }
}
