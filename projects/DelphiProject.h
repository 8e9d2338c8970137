#pragma once
#include "projects/ProjectSettings.h"

#include <string>

/// Reads a Delphi project (*.dproj) file into `settings` (whose ProjectFile is set) for the
/// configuration and platform of `options`: its main source, folders, defines and unit scopes;
/// a package project's units too.
void ReadDelphiProject(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings);
/// The contains clause of a Delphi package source (*.dpk) as the package's units; its
/// requires clause as a line of what was taken.
void ReadDelphiPackage(const std::string& fileName, TProjectSettings& settings);
