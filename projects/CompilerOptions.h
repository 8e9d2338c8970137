#pragma once
#include <string>
#include <string_view>

class TSettingsBuilder;

/// The defines and folders of compiler options written as a command line: -dNAME, -dNAME:=V,
/// -FuDIR, -FiDIR. Folders relative to `base`. A -MMODE sets `mode` (lower case) when given.
void ReadCustomOptions(std::string_view options, const std::string& base, TSettingsBuilder& into,
                       const std::string& what, std::string* mode = nullptr);
