#pragma once
#include "projects/ProjectSettings.h"

#include <string>

/// Reads a Lazarus project (*.lpi) or package (*.lpk) file into `settings` (whose ProjectFile
/// is set): its main source or units, the folders, defines and syntax mode of the build mode
/// chosen, then those its required packages give their users, each package once.
void ReadLazarusProject(const std::string& fileName, const TProjectOptions& options, TProjectSettings& settings);
