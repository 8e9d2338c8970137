#pragma once
#include <string>

class TScanner;

/// The status line of the last build: the project file's name without its folder; the Lazarus
/// build mode, or the Delphi configuration and platform, that its project file was read with;
/// the build's target; the syntax; the distinct units of the tree (projects not counted) and
/// how many of them were not found, library units aside, as Unresolved Units counts them.
/// "doublecmd.lpi, Debug, fpc-linux-x86_64, Pascal syntax, 944 units, 96 not found".
/// Empty before the first build.
std::string BuildStatusText(const TScanner& scanner);

/// The defines the last build started from, short: those of the settings and the project file
/// by name, in name order, then how many the target adds ("DEBUG, USE_GTK + 41 of
/// fpc-linux-x86_64"). "none" when there are none; empty before the first build.
std::string DefinesSummary(const TScanner& scanner);

/// Every define the last build started from, one "NAME" or "NAME=VALUE" a line, in name order.
std::string DefinesList(const TScanner& scanner);
