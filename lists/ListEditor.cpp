#include "lists/ListEditor.h"

#include "core/TextLines.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"

const char* EditorTitle(TEditedList list)
{
    return list == TEditedList::SystemUnits ? kEditSystemUnitsTitle : kEditPathsTitle;
}

TEditedList ListOfTitle(std::string_view title)
{
    return title == kEditSystemUnitsTitle ? TEditedList::SystemUnits : TEditedList::SearchPaths;
}

std::string ListFilePath(const std::string& startDirectory, TEditedList list)
{
    return SettingsFilePath(startDirectory, list == TEditedList::SystemUnits ? kSystemUnitsFile : kSearchPathsFile);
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
    return MemoTextOf(ReadFileBytes(ListFilePath(scanner.StartDirectory, list)));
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
    } else {
        ReadSettingsFile(path, scanner.SearchPaths);
    }
}
