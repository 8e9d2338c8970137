// The version-record reader: any bytes as the executable file it reads.
#include "FuzzSupport.h"

#include "about/VersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The folder is not emptied here: each input rewrites the same file, and opening it for
    // writing cuts off what a longer earlier input left.
    const TScratchDir& dir = TScratchDir::Get();
    std::string path;
    FUZZ_CHECK(dir.Write("program", std::string_view(reinterpret_cast<const char*>(data), size), &path),
               "write the executable");

    TVersionInfo info(path);
    const std::string text = info.GetVersionText();
    FUZZ_CHECK(!text.empty() && text.size() < 40, "the version text is short");
    if (!info.RecordFound()) {
        // The fields are checked apart from the text, so a stray value shows up even if the text
        // hides it.
        FUZZ_CHECK(info.MajorVersion == 0 && info.MinorVersion == 0 && info.ReleaseNumber == 0 &&
                       info.BuildNumber == 0 && info.FileFlags == 0,
                   "a file without a record leaves every field zero");
        FUZZ_CHECK(text == "0.0.0.0 (DEBUG) ", "no record reads as an unversioned build");
    } else {
        // Searches the raw input for the magic bytes, independently of the reader, so a record
        // cannot be reported for a file that lacks them.
        FUZZ_CHECK(::memmem(data, size, VersionRecordMagic, sizeof(VersionRecordMagic)) != nullptr,
                   "a record found stands in the file");
    }
    return 0;
}
