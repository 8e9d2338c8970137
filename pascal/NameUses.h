#pragma once
// Which of the units a file names it needs, from what the units declare and what the file
// refers to (TModuleSymbols), as the compiler counts a use: a name of the unit found by a plain
// look-up, a member found in one of its classes, records or helpers (through the type of what
// stands before the dot, or of the method's class), one of its operators, a name qualified with
// the unit's name. A name that cannot be told apart for sure counts for every unit that may
// declare it.
#include "pascal/UnitSymbols.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/// How a file needs a unit it names.
enum class TUnitNeed : std::uint8_t {
    Unknown,            ///< the unit's declarations are not known (its file was not read)
    Unused,             ///< none of its names is referred to, and it runs no code of its own
    InitializationOnly, ///< none of its names is referred to, but it runs code when it starts or ends
    Implementation,     ///< its names are referred to after the interface section only
    Interface,          ///< its names are referred to in the interface section
};

/// Everything the files read declare: their types by name (a type's structure and ancestors,
/// whether a variable of it needs finalizing) and the names their interfaces give types to.
/// The modules added must outlive this.
class TSymbolWorld {
public:
    void Add(const TModuleSymbols& module);
    /// Add of each module in turn, its tables filled two at a time side by side: the same
    /// world in about half the time. The modules must stay in place while the world is used.
    void AddAll(const std::vector<TModuleSymbols>& modules);
    /// True when a variable whose type key is `key` (see TModuleSymbols::Types) may need
    /// finalizing: "!M", a type that is or holds one, or a name no file read declares.
    bool Managed(const std::string& key) const;
    /// True when the unit runs code when it starts or ends: code of its own, or a variable
    /// that may need finalizing.
    bool RunsCode(const TModuleSymbols& unit) const;

    /// The structures named `name` that `viewer` sees: those of the units' interfaces, and its own.
    using TStruct = std::pair<const TModuleSymbols*, const TStructInfo*>;
    void StructsNamed(const std::string& name, const TModuleSymbols* viewer, std::vector<TStruct>& out) const;
    /// The type names the interfaces give `name` (a variable's, a function's result).
    const std::vector<std::string>* ExportedTypesOf(const std::string& name) const;
    /// True when some file declares a type `name`.
    bool IsType(const std::string& name) const { return types_.count(name) > 0; }
    /// The type keys of type `name`, or null.
    const std::vector<std::string>* TypeKeysOf(const std::string& name) const;
    /// True when a structure of a file read, in any section, has a member `name`.
    bool IsAnyMember(const std::string& name) const;
    /// True when an interface declares an enumeration value `name`.
    bool IsEnumValue(const std::string& name) const;
    /// True when an interface declares a constant `name` written as a number or one character.
    bool IsNumericConst(const std::string& name) const { return numericConsts_.count(name) > 0; }
    /// True when some file declares a set type `name` (`set of ...`) at unit level.
    bool IsSetType(const std::string& name) const { return setTypes_.count(name) > 0; }
    /// True when some file declares an enumeration type `name` at unit level.
    bool IsEnumType(const std::string& name) const { return enumTypes_.count(name) > 0; }
    /// The type an alias or class reference type `name` stands for, or null.
    const std::string* TargetOf(const std::string& name) const;
    /// True when `signature` ("BITS:TYPE,TYPE,>RESULT") is declared the same way as a class
    /// operator by one of the records it takes: the compiler finds that one first.
    bool RecordOperatorFirst(const std::string& signature) const;
    /// The result type of an operator declared with `head` ("BITS:TYPE,TYPE,", its parameter
    /// types by group), or null.
    const std::string* OperatorResult(const std::string& head) const;

private:
    // Add's two halves, each filling tables of its own.
    void AddTypes(const TModuleSymbols& module);
    void AddNames(const TModuleSymbols& module);
    std::unordered_map<std::string, std::vector<std::string>> types_;
    std::unordered_map<std::string, std::vector<TStruct>> structs_;
    std::unordered_map<std::string, std::vector<std::string>> exported_;
    std::unordered_map<std::string, std::string> targets_;
    std::unordered_set<std::string> classOperators_;
    std::unordered_set<std::string> setTypes_, enumTypes_;
    std::unordered_set<std::string> enumValues_, numericConsts_;
    std::unordered_map<std::string, std::string> operatorResults_;
    // Of the interfaces: enumeration types' counts of values, whole-number constants' values.
    std::unordered_map<std::string, std::int64_t> enumCounts_, constValues_;
    /// True when the unit's initialization holds only what the compiler drops: `if` tests of
    /// constants that fail, or whose statement is empty.
    bool InitDropped(const TModuleSymbols& unit) const;
    std::unordered_set<std::string> members_;
};

/// The units one part of `file` (Refs[part]) charges among those it names: `used[i]` is what
/// file.Uses[i] declares, null when unknown (never charged).
std::vector<bool> ChargedUnits(const TModuleSymbols& file, int part, const std::vector<const TModuleSymbols*>& used,
                               const TSymbolWorld& world);

/// How `file` needs each unit of its uses clauses (`used` as for ChargedUnits).
std::vector<TUnitNeed> UnitNeeds(const TModuleSymbols& file, const std::vector<const TModuleSymbols*>& used,
                                 const TSymbolWorld& world);
