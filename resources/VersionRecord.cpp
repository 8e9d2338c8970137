// The version record this executable carries in its own file. The numbers come from the
// project's version (see version.cmake); flags 1 marks the build as a debug build.
#include "about/VersionInfo.h"

#ifndef QUILLMONT_VERSION_MAJOR
#error "version.cmake passes the four parts of the version"
#endif

extern const TVersionRecord QuillmontVersionRecord;

__attribute__((section(".quillmont.version"), used, retain))
const TVersionRecord QuillmontVersionRecord = {
    {VersionRecordMagic[0], VersionRecordMagic[1], VersionRecordMagic[2], VersionRecordMagic[3],
     VersionRecordMagic[4], VersionRecordMagic[5], VersionRecordMagic[6], VersionRecordMagic[7]},
    QUILLMONT_VERSION_MAJOR,
    QUILLMONT_VERSION_MINOR,
    QUILLMONT_VERSION_RELEASE,
    QUILLMONT_VERSION_BUILD,
    VersionFlagDebug,
};
