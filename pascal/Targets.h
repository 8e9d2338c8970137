#pragma once
#include "pascal/Defines.h"

#include <string>
#include <string_view>
#include <vector>

/// Names of the targets whose predefined symbols TargetDefines knows:
/// "fpc-linux-x86_64", "fpc-win64", "delphi-win32", "delphi-win64", "none".
const std::vector<std::string>& TargetNames();
/// Adds the symbols the compiler of `target` predefines. False for an unknown target.
bool TargetDefines(std::string_view target, TDefines& into);
/// The target a project file takes by default: "delphi-win32" for *.dpr and *.dpk (any letter
/// case), "fpc-linux-x86_64" for any other.
std::string DefaultTarget(std::string_view projectFile);
