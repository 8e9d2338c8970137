#include "pascal/PascalReader.h"
// Placeholder until the tokenizer lands.
void TDefines::Define(std::string_view, std::string_view) {}
void TDefines::Undefine(std::string_view) {}
bool TDefines::IsDefined(std::string_view) const { return false; }
const std::string* TDefines::ValueOf(std::string_view) const { return nullptr; }
void TDefines::AddSetting(std::string_view) {}
const std::vector<std::string>& TargetNames() { static std::vector<std::string> n; return n; }
bool TargetDefines(std::string_view, TDefines&) { return false; }
std::string DefaultTarget(std::string_view) { return "none"; }
void ReadPascalUses(std::string_view, const std::string&, const TDefines&, IPascalEvents&) {}
