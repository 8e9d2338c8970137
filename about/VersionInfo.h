#pragma once
#include <cstdint>
#include <string>

/// The version record an executable of ours carries in its own file: an ELF section named
/// `VersionSectionName` whose first bytes are this record, in the file's own byte order.
struct TVersionRecord {
    char Magic[8];              ///< `VersionRecordMagic`, no terminating NUL
    std::uint16_t Major;        ///< first part of the file version
    std::uint16_t Minor;        ///< second part
    std::uint16_t Release;      ///< third part
    std::uint16_t Build;        ///< fourth part
    std::uint32_t FileFlags;    ///< bit 0: debug build
};
static_assert(sizeof(TVersionRecord) == 20, "the record is stored without padding");

/// Name of the ELF section that holds the version record.
inline constexpr char VersionSectionName[] = ".quillmont.version";
/// The eight bytes a version record begins with.
inline constexpr char VersionRecordMagic[8] = {'Q', 'M', 'V', 'R', 'E', 'C', '0', '1'};
/// Bit of `FileFlags` that marks a debug build.
inline constexpr std::uint32_t VersionFlagDebug = 1;

/// The version number and flags of an executable file, and the short text the About window
/// shows for them. All fields are zero until a record has been read; a major version of 0
/// also stands for "not read yet".
class TVersionInfo {
public:
    /// Reads the running program's own file (/proc/self/exe).
    TVersionInfo();
    /// Reads the executable at `executablePath` instead.
    explicit TVersionInfo(std::string executablePath);

    std::uint16_t MajorVersion = 0;
    std::uint16_t MinorVersion = 0;
    std::uint16_t ReleaseNumber = 0;
    std::uint16_t BuildNumber = 0;
    /// The flags word exactly as stored.
    std::uint32_t FileFlags = 0;

    /// Fills the five fields from the executable's version record. A file without a record,
    /// or with one that cannot be read, leaves every field as it was; no error is raised.
    void ReadVersion();

    /// "major.minor.release.build", followed by " (DEBUG) " for a debug build: when bit 0 of
    /// `FileFlags` is set, and also when no record has ever been read (an executable without a
    /// record is an unversioned build). Reads the record first whenever `MajorVersion` is 0,
    /// so a version 0.x.y.z is read again at every call.
    std::string GetVersionText();

    /// True once `ReadVersion` has found a record in the file.
    bool RecordFound() const { return HasRecord; }

private:
    std::string ExecutablePath;
    bool HasRecord = false;
};
