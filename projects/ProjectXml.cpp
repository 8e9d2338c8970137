#include "projects/ProjectXml.h"

#include "core/Errors.h"
#include "core/TextLines.h"
#include "projects/ProjectSettings.h"

#include <cstdint>
#include <sys/stat.h>

void LoadProjectXml(const std::string& fileName, pugi::xml_document& doc)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw CannotOpenFile(fileName);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxProjectFileSize)
        throw TQmError(InvalidProjectFile(fileName, "larger than " + std::to_string(kMaxProjectFileSize >> 20) + " MB"));
    const std::string bytes = ReadFileBytes(fileName);
    if (bytes.size() > kMaxProjectFileSize) // grew since it was measured
        throw TQmError(InvalidProjectFile(fileName, "larger than " + std::to_string(kMaxProjectFileSize >> 20) + " MB"));
    // No DOCTYPE is read, so no entity is ever declared, let alone expanded. Line ends inside
    // attribute values stay: a conditionals script ends its // comments there.
    const unsigned flags = pugi::parse_default & ~(pugi::parse_doctype | pugi::parse_wconv_attribute);
    pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), flags);
    if (!result)
        throw TQmError(InvalidProjectFile(fileName, std::string(result.description()) + " at offset " +
                                                        std::to_string(result.offset)));
    if (!doc.document_element())
        throw TQmError(InvalidProjectFile(fileName, "no root element"));
}
