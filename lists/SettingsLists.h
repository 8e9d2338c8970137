#pragma once
#include "core/TextLines.h"

#include <functional>
#include <string>

class TScanner;

/// The system-unit list's file name, as start-up reads it.
inline constexpr const char* kSystemUnitsFile = "sysunits.dat";
/// The search-path list's file name, as start-up reads it.
inline constexpr const char* kSearchPathsFile = "path.dat";
/// The define list's file name (symbols of the Pascal syntax, "NAME" or "NAME=VALUE" a line).
inline constexpr const char* kDefinesFile = "defines.dat";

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

/// As ReadSettingsFile, but a file that does not exist gives an empty list and no error (a
/// setup need not have one).
void ReadOptionalSettingsFile(const std::string& name, TLines& list);

/// As ReadOptionalSettingsFile, for lists of names or folders: entries trimmed, blank lines
/// dropped.
void ReadOptionalNameList(const std::string& name, TLines& list);

/// The user's own settings folder: $XDG_CONFIG_HOME/quillmont, or $HOME/.config/quillmont when
/// that variable is unset or not an absolute path. Empty when neither variable says.
std::string UserSettingsFolder();

/// The folder whose settings files start-up reads. The current directory when it holds
/// "sysunits.dat" or "path.dat", or when `userFolderWhenNone` is false. Else UserSettingsFolder(),
/// made on first use with empty "sysunits.dat", "path.dat" and "defines.dat" (files already
/// there are kept). Raises "Cannot create file NAME" when that folder or a file cannot be made.
std::string SettingsFolder(bool userFolderWhenNone);

/// Start-up of a session: switches the three options on and the Pascal syntax off, reads
/// "sysunits.dat", "path.dat" and "defines.dat" (and the optional "packages.dat" and
/// "scopes.dat") from SettingsFolder(userFolderWhenNone) and takes that folder as
/// StartDirectory. A list whose file cannot be read stays empty; its error goes to `onError`
/// and start-up goes on; so does an error making the user's folder, with the current
/// directory in its place. A missing "defines.dat", "packages.dat" or "scopes.dat" is an
/// empty list and no error.
void StartSession(TScanner& scanner, const std::function<void(const std::string& message)>& onError,
                  bool userFolderWhenNone = false);
