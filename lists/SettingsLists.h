#pragma once
#include "core/TextLines.h"

#include <functional>
#include <string>

class TScanner;

/// The system-unit list's file name, as start-up reads it.
inline constexpr const char* kSystemUnitsFile = "sysunits.dat";
/// The search-path list's file name, as start-up reads it.
inline constexpr const char* kSearchPathsFile = "path.dat";

/// Folders whose trees hold Lazarus packages: optional, a missing file is an empty list.
inline constexpr const char* kPackagesFile = "packages.dat";
/// Unit scope names ("Vcl", "System"), one a line: optional, a missing file is an empty list.
inline constexpr const char* kScopesFile = "scopes.dat";

/// The file `name` in `folder` ("" for the current directory) as it stands on disk: an entry
/// that differs only in letter case is the same file, as on the platform the lists come from.
/// When none exists, `folder`/`name` itself.
std::string SettingsFilePath(const std::string& folder, const std::string& name);

/// Reads a settings file into `list`, one entry per line, each exactly as it stands. A file
/// that cannot be opened raises "Cannot open file NAME" (with `name` as given) and leaves the
/// list as it was.
void ReadSettingsFile(const std::string& name, TLines& list);

/// Reads an optional settings file into `list`: a file that cannot be opened is an empty
/// list. Blank lines are dropped and blanks trimmed.
void ReadOptionalSettingsFile(const std::string& name, std::vector<std::string>& list);

/// Start-up of a session: switches the three options on, reads "sysunits.dat" and "path.dat"
/// from the current directory (and the optional "packages.dat" and "scopes.dat") and takes that
/// directory as StartDirectory. A list whose file
/// cannot be read stays empty; its error goes to `onError` and start-up goes on.
void StartSession(TScanner& scanner, const std::function<void(const std::string& message)>& onError);
