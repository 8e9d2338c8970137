#pragma once
#include <string>
#include <vector>

/// What a project file lets the user choose for its build. Lists keep the file's order, each
/// name once (letter case ignored, first spelling kept).
struct TBuildChoices {
    /// Lazarus: the build modes an .lpi defines; empty for any other file.
    std::vector<std::string> BuildModes;
    /// Lazarus: the mode marked as the default (read when no mode is chosen); empty for none.
    std::string DefaultBuildMode;
    /// Delphi: the configurations a .dproj defines ("Debug", "Release"), the abstract "Base"
    /// left out; empty for any other file.
    std::vector<std::string> Configs;
    /// Delphi: the platforms a .dproj builds for ("Win32", "Win64"); empty for any other file.
    std::vector<std::string> Platforms;
};

/// The choices of the project file `fileName`: the build modes of an .lpi, the configurations
/// and platforms of a .dproj; none for other files. A .dproj's configurations are its
/// BuildConfiguration items, else those its conditions test ('$(Config)'=='Debug'); its
/// platforms those its project extensions enable, else those its conditions test. Throws as
/// ReadProjectFile does for a file it cannot read or that is not well-formed.
TBuildChoices ReadBuildChoices(const std::string& fileName);
