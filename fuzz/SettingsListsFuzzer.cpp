// The settings lists: any bytes as sysunits.dat and path.dat, read at start-up, opened in the
// list editor (each line decoded for the memo) and saved back unedited; the bytes and the lists
// must come back the same.
#include "FuzzSupport.h"

#include "core/Errors.h"
#include "core/TextLines.h"
#include "lists/ListEditor.h"
#include "lists/SettingsLists.h"
#include "scanner/Scanner.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first half is the system-unit list, the rest the search-path list.
    const std::string_view units = input.substr(0, size / 2);
    const std::string_view paths = input.substr(size / 2);

    const TScratchDir& dir = TScratchDir::Get();
    dir.Clean();
    // A letter case of its own for the system-unit file: it is found whatever its case on disk.
    FUZZ_CHECK(dir.Write(size % 2 ? "SysUnits.DAT" : kSystemUnitsFile, units), "write sysunits.dat");
    FUZZ_CHECK(dir.Write(kSearchPathsFile, paths), "write path.dat");

    const TInDirectory inScratch(dir.Path());
    TScanner scanner;
    std::string errors;
    StartSession(scanner, [&](const std::string& message) { errors += message + "\n"; });
    FUZZ_CHECK(errors.empty(), "both settings files are read");
    FUZZ_CHECK(scanner.SystemUnits() == SplitLines(units), "the system units are the file's lines");
    FUZZ_CHECK(scanner.SearchPaths == SplitLines(paths), "the search paths are the file's lines");
    for (const std::string& unit : scanner.SystemUnits())
        if (unit.find('*') == std::string::npos)
            FUZZ_CHECK(scanner.IsSystemUnit(unit + ".pas"), "every listed unit is a system unit");

    // Open and save without an edit: the same lists, read back from the rewritten files.
    const TLines unitsBefore = scanner.SystemUnits();
    const TLines pathsBefore = scanner.SearchPaths;
    try {
        for (TEditedList list : {TEditedList::SystemUnits, TEditedList::SearchPaths}) {
            // As the editor does: the memo shows each line decoded, and saves what it shows.
            const std::string memo = OpenListText(scanner, list);
            const TListText shown(memo);
            FUZZ_CHECK(IsUtf8(shown.Text()), "the memo shows UTF-8");
            const std::string bytes = shown.BytesOf(shown.Text());
            FUZZ_CHECK(bytes == memo || bytes + "\r\n" == memo, "an unedited memo saves the bytes it was opened with");
            SaveListText(scanner, list, bytes);
        }
    } catch (const TQmError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(false, "the lists are saved");
    }
    FUZZ_CHECK(scanner.SystemUnits() == unitsBefore, "the system units survive a save");
    FUZZ_CHECK(scanner.SearchPaths == pathsBefore, "the search paths survive a save");
    return 0;
}
