#pragma once
// What one Pascal file declares for the files that use it, and which names it refers to: the
// input of the question which of its used units a file needs.
#include "core/HashTable.h"
#include "pascal/Defines.h"
#include "pascal/PascalReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// A filter of a set of names: a name whose two bits (NameBits) are not both set is not in the
/// set. Every bit is set in one made of no set (a module put together by hand).
using TNameFilter = std::array<std::uint64_t, 4>;
constexpr TNameFilter AnyName{~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};

/// The two bits of `name` in a TNameFilter.
struct TNameBits {
    std::uint8_t A, B;
};
inline TNameBits NameBits(std::string_view name)
{
    const std::uint64_t h = HashBytes(name);
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)};
}
inline bool MayHold(const TNameFilter& filter, TNameBits bits)
{
    return ((filter[bits.A >> 6] >> (bits.A & 63)) & (filter[bits.B >> 6] >> (bits.B & 63)) & 1) != 0;
}

/// What kind of module a file holds.
enum class TModuleKind : std::uint8_t { Unknown, Program, Library, Unit, Package };

/// One unit named in a uses clause.
struct TUsedUnit {
    /// As written (dotted, `&` escape removed).
    std::string Name;
    /// 1-based line of the name in the file itself (for a clause in an include file, the line of
    /// the file that was being read when the include began).
    std::size_t Line = 0;
    /// In the interface section's clause (a program's clause counts as implementation).
    bool InInterface = false;
};

/// Which operator tokens a part of a file applies, as bits.
enum : std::uint32_t {
    opPlus = 1u << 0, opMinus = 1u << 1, opStar = 1u << 2, opSlash = 1u << 3, opEqual = 1u << 4,
    opLess = 1u << 5, opGreater = 1u << 6, opDiv = 1u << 7, opMod = 1u << 8, opAnd = 1u << 9,
    opOr = 1u << 10, opXor = 1u << 11, opNot = 1u << 12, opShl = 1u << 13, opShr = 1u << 14,
    opIn = 1u << 15, opAssign = 1u << 16, opCall = 1u << 17, opPower = 1u << 18,
    /// Operators applied where no token shows them (implicit and explicit conversions, for-in
    /// enumerators): any assignment, call or loop may need them.
    opHidden = opAssign | opCall,
};

/// The names one part of a file (its interface, or the rest) refers to, in capitals.
struct TNameRefs {
    /// Names standing alone, looked up as the compiler looks up a plain name.
    TNameSet Plain;
    /// Names that may be members of a class, record or interface (after a dot whose left side
    /// is no unit; alone in a method, a `with` statement or a class declaration; the members
    /// for-in and indexing need, with "[DEFAULT]" for a default array property).
    TNameSet Members;
    /// Dotted prefixes that may name a unit ("SYSUTILS" of SysUtils.Format, "A.B" of A.B.C).
    TNameSet Qualifiers;
    /// Members reached through a name: "CLASS\tA.B.C" for A.B.C written where CLASS is the class
    /// of the method or declaration (empty outside one): B is looked up in the type of A, C in
    /// the type of B.
    TNameSet Chains;
    /// Names alone in a method or a class declaration: "CLASS\tNAME", looked up in the class
    /// and its ancestors first.
    TNameSet SelfNames;
    /// `inherited NAME` in a method of CLASS: "CLASS\tNAME", looked up from its parent on.
    TNameSet InheritedNames;
    /// Names alone after `with` statements in a routine: "CLASS\tT1;T2;\tNAME", where each T is
    /// what a `with` names, as a chain ("?" where it is not followed): NAME is looked up in
    /// their types as well as alone.
    TNameSet WithNames;
    /// Members reached through a name after `with` statements: "CLASS\tT1;T2;\tA.B" (as
    /// WithNames): A may be a member of what a `with` names.
    TNameSet WithChains;
    /// Locals and parameters named alone after `with` statements, as WithNames: a member of
    /// what a `with` names hides the local.
    TNameSet WithLocals;
    /// The operator tokens applied (op* bits).
    std::uint32_t Operators = 0;
    /// What stands left of each `in` that may apply an operator (no set of characters or
    /// numbers after it): a name, or "?" for anything else; for a set written out whose first
    /// element is a name, "[" and that name ("[=TYPE" for a local of a known type). A name alone
    /// on the right follows after a unit separator (\x1f): "=TYPE" for a local of a known type,
    /// "!" for a local declared as a set, else "CLASS\tNAME" (CLASS the method's class, or empty).
    TNameSet InLefts;
};

/// A class, object, record, interface or helper type declared at unit level.
struct TStructInfo {
    /// The first type in its parents' list (capitals), with its unit where written so
    /// ("SHELLCTRLS.TSHELLTREEVIEW"); empty for none.
    std::string Parent;
    /// Its fields, methods, properties and nested names.
    TNameSet Members;
    /// The type a member is of (a field's or property's type, a function's result), where it is
    /// written as a type name.
    std::unordered_map<std::string, std::string> MemberTypes;
    /// Its array properties (Items[Index: Integer]): brackets after one are its index.
    TNameSet IndexedMembers;
    /// Its constructors: T.Create gives a T.
    TNameSet Constructors;
    bool Helper = false;
    /// Declared in the interface section of a unit: other files see it.
    bool Exported = false;
};

/// What reading one file found.
struct TModuleSymbols {
    std::string Name; ///< the module's name as its heading writes it; empty when there is none
    TModuleKind Kind = TModuleKind::Unknown;
    /// The units of its uses clauses (a package's contains clause left out), in file order.
    std::vector<TUsedUnit> Uses;

    // What a unit's interface declares, in capitals.
    /// Constants, types, variables, routines, resourcestrings, enumeration values.
    TNameSet Globals;
    /// Fields, methods, properties and nested names of its classes, records, objects,
    /// interfaces and helpers; enumeration values; "[DEFAULT]" when one of them has a default
    /// array property.
    TNameSet Members;
    /// The enumeration values it declares, in any section.
    TNameSet EnumValues;
    /// Its constants at unit level (any section) whose value is written as a number or as one
    /// character ('a', #13): ordinals, which a set of the language may hold.
    TNameSet NumericConsts;
    /// Which of Globals are routines: the compiler may take an overload of one from a unit
    /// named before the one it finds first.
    TNameSet Routines;
    /// Which of Routines are declared with `overload`: the compiler looks for further overloads
    /// in the units named before only then.
    TNameSet Overloads;
    /// The operators it overloads (global or class operators), as op* bits.
    std::uint32_t Operators = 0;
    /// The type names its operators take or give (a class operator's record among them).
    TNameSet OperatorTypes;
    /// Its operators as "BITS:TYPE,TYPE,>RESULT": one a unit named after it declares the same
    /// way is found there first.
    TNameSet OperatorSignatures;
    /// The class operators of its records and classes as "BITS:TYPE,TYPE," (no result): for
    /// operands of such a record, the compiler takes the record's own operator before a global
    /// one declared the same way.
    TNameSet ClassOperators;
    /// The members of its helpers (class, record and type helpers).
    TNameSet HelperMembers;
    /// Its interface's variables, typed constants and functions by name, with the type names
    /// they are of.
    std::unordered_map<std::string, TNameSet> ExportedTypes;

    /// Its class, record and interface types at unit level, by name.
    std::unordered_map<std::string, TStructInfo> Structs;
    /// The type names of every variable, parameter, field and typed constant the file
    /// declares, in any routine, by name: what a name before a dot may stand for.
    std::unordered_map<std::string, TNameSet> NameTypes;

    /// Code runs when the unit starts or ends: an initialization or finalization section (or
    /// a `begin` block) holding something, a class constructor or destructor.
    bool HasInitCode = false;
    /// The tokens of those sections at their own level (names in capitals, a string as "'"),
    /// `;` included, up to 512; empty when there were more, or when a class constructor or
    /// destructor gives code too: the compiler drops `if <constant> then ...` whose test fails
    /// or whose statement is empty (TSymbolWorld::RunsCode).
    std::vector<std::string> InitTokens;
    /// The enumeration types declared at unit level, by name: how many values each has.
    std::unordered_map<std::string, std::int64_t> EnumCounts;
    /// The unit level's set types (`TS = set of T`) and enumeration types (`TE = (A, B = 4)`):
    /// an `in` over values of theirs is the language's own test.
    TNameSet SetTypes, EnumTypes;
    /// The constants at unit level written as a single whole number, by name: their values.
    std::unordered_map<std::string, std::int64_t> ConstValues;
    /// The type of each variable and typed constant at unit level (either section), as a type
    /// key (ManagedTypeKey): whether one needs finalizing decides whether the compiler adds
    /// initialization code of its own.
    TNameSet GlobalVarTypes;
    /// Types declared at unit level that stand for another one, by name: an alias's target,
    /// the class of a class reference type.
    std::unordered_map<std::string, std::string> TypeTargets;
    /// The same for types declared inside routines: the file's own, seen by it alone.
    std::unordered_map<std::string, std::string> LocalTypeTargets;
    /// Types declared at unit level (either section) by name in capitals: the type keys of what
    /// they are made of ("!M" managed, "!U" plain, else the name of a further type).
    std::unordered_map<std::string, std::vector<std::string>> Types;

    /// The names referred to: [0] in the interface section, [1] anywhere after it (all of a
    /// program's).
    TNameRefs Refs[2];
    /// True when the reading ended where the compiler would have stopped with an error (a
    /// block or declaration left open at the end of the text).
    bool Incomplete = false;
    /// Filters of Globals and Members: most names a file looks up in the units it names are
    /// declared by none of them.
    TNameFilter GlobalsFilter = AnyName, MembersFilter = AnyName;
};

/// Finds an include file as IPascalEvents::LoadInclude.
using TSymbolIncludeLoader =
    std::function<bool(std::string_view name, const std::string& includer, std::string& path, std::string& bytes)>;

/// How much of a file ReadModuleSymbols reads.
enum class TSymbolReading : std::uint8_t {
    /// Everything: what the file declares and every name it refers to.
    Whole,
    /// What the file declares for the files that use it: the bodies of its routines are passed
    /// over (their blocks matched, nothing in them read), so the names its code refers to are
    /// missing from Refs. For a unit that is not judged, only used.
    Declarations,
};

/// Reads the file `fileName` (bytes `text`) as the compiler sees it with `defines` and `mode`
/// (conditional code, include files through `load`), and returns what it declares and refers
/// to. Never throws on bad Pascal; time and memory grow with the text alone, nesting is kept on
/// explicit stacks.
TModuleSymbols ReadModuleSymbols(std::string_view text, const std::string& fileName, const TDefines& defines,
                                 const TSymbolIncludeLoader& load, std::string_view mode = {},
                                 TSymbolReading reading = TSymbolReading::Whole);

/// True when `upper` (capitals) is a reserved word of Object Pascal: never a name referred to.
bool IsPascalReservedWord(std::string_view upper);

/// A whole number as Pascal writes one (9, $1F, %101, &17), or nothing (not one, or too long).
std::optional<std::int64_t> PascalWholeNumber(std::string_view text);
