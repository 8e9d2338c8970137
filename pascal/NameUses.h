#pragma once
// Which of the units a file names it needs, from what the units declare and what the file
// refers to (TModuleSymbols), as the compiler counts a use: a name of the unit found by a plain
// look-up, a member of one of its classes, records or helpers, one of its operators, or a name
// qualified with the unit's name. A name that cannot be told apart for sure counts for every
// unit that declares it.
#include "pascal/UnitSymbols.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// How a file needs a unit it names.
enum class TUnitNeed : std::uint8_t {
    Unknown,            ///< the unit's declarations are not known (its file was not read)
    Unused,             ///< none of its names is referred to, and it runs no code of its own
    InitializationOnly, ///< none of its names is referred to, but it runs code when it starts or ends
    Implementation,     ///< its names are referred to after the interface section only
    Interface,          ///< its names are referred to in the interface section
};

/// The types of all files read, by name: whether a variable of a type needs finalizing (and so
/// makes the compiler give its unit initialization code of its own).
class TManagedTypes {
public:
    /// Adds the types one file declares.
    void Add(const TModuleSymbols& module);
    /// True when a variable whose type key is `key` (see TModuleSymbols::Types) may need
    /// finalizing: "!M", a type that is or holds one, or a name no file read declares.
    bool Managed(const std::string& key) const;
    /// True when the unit runs code when it starts or ends: code of its own, or a variable
    /// that may need finalizing.
    bool RunsCode(const TModuleSymbols& unit) const;

private:
    std::unordered_map<std::string, std::vector<std::string>> types_;
};

/// How `file` needs each unit of its uses clauses: `used[i]` is what file.Uses[i] declares,
/// null when unknown.
std::vector<TUnitNeed> UnitNeeds(const TModuleSymbols& file, const std::vector<const TModuleSymbols*>& used,
                                 const TManagedTypes& types);

/// The units `refs` charges among those a file names: for each used unit (null: unknown), true
/// when one of the names or operators of `refs` may be one of the unit's. `names` are the units
/// as the file names them.
std::vector<bool> ChargedUnits(const TNameRefs& refs, const std::vector<std::string>& names,
                               const std::vector<const TModuleSymbols*>& used);
