#pragma once
// Helpers shared by the tests of the project file readers: the fixture projects under
// tests/data/projects, small Lazarus project files made on the spot, and errors as text.
#include "core/Errors.h"
#include "projects/ProjectSettings.h"
#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using TList = std::vector<std::string>;

/// The folder of the fixture projects.
inline const std::string kData = std::string(QUILLMONT_TEST_DATA) + "/projects";

/// `list` with the fixture folder written as "D".
inline std::vector<std::string> Rel(const std::vector<std::string>& list)
{
    std::vector<std::string> out;
    for (std::string s : list) {
        for (std::size_t at; (at = s.find(kData)) != std::string::npos;)
            s.replace(at, kData.size(), "D");
        out.push_back(s);
    }
    return out;
}

/// Options that read the fixture's Lazarus folder.
inline TProjectOptions LazarusOptions()
{
    TProjectOptions options;
    options.LazarusDir = kData + "/lazarus-dir";
    return options;
}

/// The message of the program's error `f` throws, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TQmError& e) {
        return e.what();
    }
    return "(no error)";
}

/// A project file app.lpi (main source app.lpr): `modes` inside its BuildModes (after the mode
/// Item1 "Default"; it may add the mode Item2), `options` as its compiler options, `rest` inside
/// ProjectOptions.
inline std::string Lpi(const std::string& modes, const std::string& options, const std::string& rest = "")
{
    const char* count = modes.find("<Item2 Name=") != std::string::npos ? "2" : "1";
    return "<?xml version=\"1.0\"?>\n<CONFIG><ProjectOptions><Version Value=\"12\"/><General><MainUnit Value=\"0\"/></General>"
           "<BuildModes Count=\"" + std::string(count) + "\"><Item1 Name=\"Default\" Default=\"True\"/>" + modes + "</BuildModes>"
           "<Units Count=\"1\"><Unit0><Filename Value=\"app.lpr\"/></Unit0></Units>" + rest +
           "</ProjectOptions><CompilerOptions>" + options + "</CompilerOptions></CONFIG>\n";
}

/// Options that read no Lazarus folder: the package search stays in the test's folders.
inline TProjectOptions NoLazarus(const TTempDir& dir)
{
    TProjectOptions options;
    options.LazarusDir = dir / "lazarus";
    std::filesystem::create_directories(options.LazarusDir);
    options.LazarusConfigDir = dir / "lazconfig";
    return options;
}
