// libFuzzer target for the project file readers: the first byte picks the kind (.lpi, .lpk,
// .dproj, .dpk, or a Lazarus conditionals script), the rest is the file. After a line
// "--optset--" the rest is written beside the project as project.optset, for a .dproj to
// import. Errors of the program's own kind are expected; anything else (a crash, a hang, a
// sanitizer report) is a fault.
#include "core/Errors.h"
#include "projects/LazarusConditionals.h"
#include "projects/ProjectSettings.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* kinds[] = {".lpi", ".lpk", ".dproj", ".dpk", ""};
    const char* kind = kinds[data[0] % 5];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (*kind == 0) {
        try {
            RunLazarusConditionals(text, {{"TARGETOS", "linux"}, {"LCLWIDGETTYPE", "gtk2"}});
        } catch (const TQmError&) {
        }
        return 0;
    }
    static const std::string folder = [] {
        char name[] = "/tmp/qm-fuzz-XXXXXX";
        // Two levels down: the package search walks the project's folder and the one above it.
        std::string f = std::string(::mkdtemp(name)) + "/checkout";
        ::mkdir(f.c_str(), 0700);
        f += "/project";
        ::mkdir(f.c_str(), 0700);
        return f;
    }();
    std::string optset;
    if (std::size_t cut = text.find("\n--optset--\n"); cut != std::string::npos) {
        optset = text.substr(cut + 12);
        text.resize(cut);
    }
    std::ofstream(folder + "/project.optset", std::ios::binary | std::ios::trunc) << optset;
    const std::string file = folder + "/project" + kind;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    TProjectOptions options;
    options.LazarusDir = folder; // no package tree walk outside the fuzzer's own folder
    try {
        ReadProjectFile(file, options);
    } catch (const TQmError&) {
    }
    return 0;
}
