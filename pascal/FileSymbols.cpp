/*
 * Lays one file's changes over the build's defines without touching them: a lookup tries the
 * changes, then the hiding of features, then the build's map.
 */
#include "pascal/FileSymbols.h"
#include "core/Strings.h"

namespace {

constexpr std::string_view FeaturePrefix = "FPC_HAS_FEATURE_";

} // namespace

const std::string* TFileSymbols::ValueOf(std::string_view name)
{
    // The member buffer is reused, so repeated lookups need not allocate a new key.
    key_.assign(name);
    for (char& c : key_)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (!changes_.empty()) {
        auto it = changes_.find(key_);
        if (it != changes_.end())
            return it->second ? &*it->second : nullptr;
    }
    // The size test keeps index 8 in range, and that one character spares most names the full
    // comparison.
    if (hideFeatures_ && key_.size() > FeaturePrefix.size() && key_[8] == 'F' &&
        std::string_view(key_).substr(0, FeaturePrefix.size()) == FeaturePrefix)
        return nullptr;
    auto it = base_.All().find(key_);
    return it == base_.All().end() ? nullptr : &it->second;
}

void TFileSymbols::Define(std::string_view name, std::string_view value, bool macro)
{
    std::string key = UpperCase(name);
    if (macro)
        macros_.insert(key);
    else if (!macros_.empty())
        macros_.erase(key);
    changes_[std::move(key)] = std::string(value);
}

void TFileSymbols::Undefine(std::string_view name)
{
    // An empty entry, not an erasure, since erasing would let the build's define show through
    // again.
    changes_[UpperCase(name)] = std::nullopt;
}

bool TFileSymbols::IsMacro(std::string_view name) const
{
    return !macros_.empty() && macros_.count(UpperCase(name)) != 0;
}
