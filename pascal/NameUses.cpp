#include "pascal/NameUses.h"

#include "core/FixedWord.h"
#include "core/Strings.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <limits>
#include <optional>

#include <thread>
#include <unordered_set>

namespace {

bool Meets(const TNameSet& a, const TNameSet& b)
{
    const auto& small = a.size() <= b.size() ? a : b;
    const auto& large = a.size() <= b.size() ? b : a;
    for (const std::string& name : small)
        if (large.count(name))
            return true;
    return false;
}

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The system unit's types, which any file may have values of.
bool IsSystemType(const std::string& name)
{
    static const std::unordered_set<std::string> builtin = {
        "ANSICHAR", "ANSISTRING", "BOOLEAN", "BYTE", "CARDINAL", "CHAR", "CURRENCY", "DOUBLE", "DWORD", "EXTENDED",
        "INT64", "INTEGER", "LONGINT", "LONGWORD", "NATIVEINT", "NATIVEUINT", "POINTER", "PCHAR", "PTRINT", "PTRUINT",
        "QWORD", "RAWBYTESTRING", "REAL", "SHORTINT", "SHORTSTRING", "SINGLE", "SIZEINT", "SIZEUINT", "SMALLINT",
        "STRING", "UNICODESTRING", "UTF8STRING", "WIDECHAR", "WIDESTRING", "WORD", "VARIANT", "TDATETIME"};
    return builtin.count(name) > 0;
}

// The system unit's ordinal types: a set of one of them is the language's.
bool IsOrdinalType(const std::string& name)
{
    static const std::unordered_set<std::string> ordinal = {
        "ANSICHAR", "BOOLEAN", "BYTE", "CARDINAL", "CHAR", "DWORD", "INT64", "INTEGER", "LONGINT", "LONGWORD",
        "NATIVEINT", "NATIVEUINT", "PTRINT", "PTRUINT", "QWORD", "SHORTINT", "SIZEINT", "SIZEUINT", "SMALLINT",
        "WIDECHAR", "WORD"};
    return ordinal.count(name) > 0;
}

// Strings and character pointers: indexed, a character.
bool IsStringType(const std::string& name)
{
    static const std::unordered_set<std::string> strings = {
        "ANSISTRING", "PANSICHAR", "PCHAR", "PWIDECHAR", "RAWBYTESTRING", "SHORTSTRING", "STRING",
        "UNICODESTRING", "UTF8STRING", "WIDESTRING"};
    return strings.count(name) > 0;
}

// The types a walk up a chain of ancestors has met: a handful, at most 256 (the walks' bound),
// so kept in a list searched from its start rather than hashed, by address (the names walked
// are strings of the file's and the world's tables, which outlive the walk).
class TSeenNames {
public:
    // True when `name` was not met before (and now is).
    bool Insert(const std::string& name)
    {
        if (std::any_of(names_.begin(), names_.end(), [&](const std::string* met) { return *met == name; }))
            return false;
        names_.push_back(&name);
        return true;
    }

private:
    std::vector<const std::string*> names_;
};

// Looks names up for one file: which of its used units each name may belong to.
class TResolver {
public:
    TResolver(const TModuleSymbols& file, const std::vector<const TModuleSymbols*>& used, const TSymbolWorld& world)
        : file_(file), used_(used), world_(world)
    {
        unitNames_.push_back(UpperCase(file.Name));
        for (const TUsedUnit& u : file.Uses)
            unitNames_.push_back(UpperCase(u.Name));
    }

    std::unordered_set<const TModuleSymbols*> Charged;
    /// Set by a look-up that found an array property (whose brackets are its own).
    bool IndexedFound = false;
    /// Every type a name or member was found to be of.
    std::unordered_set<std::string> TypesSeen;

    // A name alone: the last used unit declaring it, as the compiler searches them (the file's
    // own declarations and locals may hide it: then nothing is charged, which this does not
    // know). For a routine, every unit before it declaring one too: an overload may be taken
    // from there.
    void Plain(const std::string& name)
    {
        const TNameBits bits = NameBits(name);
        for (std::size_t i = used_.size(); i-- > 0;) {
            const TModuleSymbols* u = used_[i];
            if (!u || !MayHold(u->GlobalsFilter, bits) || !u->Globals.count(name))
                continue;
            Charged.insert(u);
            if (!u->Overloads.count(name))
                break;

        }
        if (const std::vector<std::string>* types = world_.ExportedTypesOf(name))
            TypesSeen.insert(types->begin(), types->end());
    }

    // A member named `m` in a structure of every used unit that declares one.
    void Broad(const std::string& m)
    {
        const TNameBits bits = NameBits(m);
        for (const TModuleSymbols* u : used_)
            if (u && MayHold(u->MembersFilter, bits) && u->Members.count(m))
                Charged.insert(u);
    }

    void Helpers(const std::string& m)
    {
        for (const TModuleSymbols* u : used_)
            if (u && !u->HelperMembers.empty() && u->HelperMembers.count(m))
                Charged.insert(u);
    }

    // Looks `m` up in type `type` and its ancestors, charging the unit whose structure declares
    // it and adding the member's type to `types`. False when the type, or an ancestor before
    // the member was found, is no structure of the files read.
    bool Lookup(const std::string& type, const std::string& m, std::unordered_set<std::string>& types)
    {
        // The names walked are `type` and strings of the file's and the world's tables: kept by
        // address.
        struct TItem {
            const std::string* Name;
            bool Start;            // the type asked for, or an alias of it: not an ancestor
            bool TypeOnly = false; // the member was found: only its type is looked for
        };
        std::vector<TItem> names{{&type, true}};
        TSeenNames seen;
        bool known = true, any = false;
        std::size_t steps = 0;
        while (!names.empty() && ++steps < 256) {
            const TItem item = names.back();
            names.pop_back();
            const std::string& name = *item.Name;
            if (!seen.Insert(name))
                continue;
            const std::vector<TSymbolWorld::TStruct>& structs = VisibleStructs(name);
            if (structs.empty()) {
                // An alias (TFoo = TBar) or a class reference type (TFoo = class of TBar).
                if (const std::string* target = TargetOf(name)) {
                    names.push_back({target, item.Start, item.TypeOnly});
                    continue;
                }
                if (IsRoot(name) || (item.Start && (world_.IsType(name) || IsBuiltin(name)))) {
                    // TObject's members are the system unit's; a type that is no structure has
                    // members through helpers only.
                    any = true;
                    continue;
                }
                // A type no file read declares: a library's, whose members are none of the
                // files read (an ancestor's as the type's own).
                if (item.Start && (name.empty() || !IsNameStart(name[0])))
                    known = false;
                else
                    any = true;
                continue;
            }
            any = true;
            for (const auto& [module, info] : structs) {
                if (info->Members.count(m)) {
                    if (!item.TypeOnly)
                        Charged.insert(module);
                    if (info->IndexedMembers.count(m))
                        IndexedFound = true;
                    auto t = info->MemberTypes.find(m);
                    if (t != info->MemberTypes.end()) {
                        types.insert(t->second);
                        TypesSeen.insert(t->second);
                    } else if (!info->Parent.empty()) {
                        // A property published again has its ancestor's type.
                        names.push_back({&info->Parent, false, true});
                    }
                } else if (!info->Parent.empty()) {
                    names.push_back({&info->Parent, false, item.TypeOnly});
                }
            }
        }
        return known && any;
    }

    // Walks `type` and its ancestors as the files read declare them (each once, the nearest
    // first): visit(name, structures of that name) returns true to stop there. True when a visit
    // stopped the walk.
    template <typename TVisit> bool WalkAncestors(const std::string& type, const TVisit& visit) const
    {
        for (const TAncestor& a : Ancestors(type))
            if (visit(*a.Name, *a.Structs))
                return true;
        return false;
    }

    // One step of an ancestor walk: a type's name and its structures as the file sees them
    // (VisibleStructs), both kept by address.
    struct TAncestor {
        const std::string* Name;
        const std::vector<TSymbolWorld::TStruct>* Structs;
    };

    // `type` and its ancestors in the order WalkAncestors visits them, found once per type: the
    // walks ask for the same classes again and again.
    const std::vector<TAncestor>& Ancestors(const std::string& type) const
    {
        auto [it, added] = ancestors_.try_emplace(type);
        if (!added)
            return it->second;
        std::vector<TAncestor>& chain = it->second;
        std::vector<const std::string*> names{&it->first};
        TSeenNames seen;
        for (std::size_t steps = 0; !names.empty() && steps < 256; ++steps) {
            const std::string& name = *names.back();
            names.pop_back();
            if (!seen.Insert(name))
                continue;
            const std::vector<TSymbolWorld::TStruct>& structs = VisibleStructs(name);
            chain.push_back({&name, &structs});
            for (const auto& [module, info] : structs)
                if (!info->Parent.empty())
                    names.push_back(&info->Parent);
        }
        return chain;
    }

    // True when `m` is a constructor of class `type`: declared one in it or an ancestor, or
    // TObject's Create where none of the known classes declares a member of that name.
    bool IsConstructor(const std::string& type, const std::string& m) const
    {
        bool constructor = false;
        WalkAncestors(type, [&](const std::string& name, const std::vector<TSymbolWorld::TStruct>& structs) {
            if (structs.empty()) {
                constructor = m == "CREATE"_w && IsRoot(name);
                return true;
            }
            for (const auto& [module, info] : structs) {
                if (info->Constructors.count(m) || info->Members.count(m) || info->Parent.empty()) {
                    constructor = info->Constructors.count(m) || (!info->Members.count(m) && m == "CREATE"_w);
                    return true;
                }
            }
            return false;
        });
        return constructor;
    }

    // True when one of the file's own structures has a member `m`.
    bool OwnMember(const std::string& m) const
    {
        for (const auto& [name, info] : file_.Structs)
            if (info.Members.count(m))
                return true;
        return false;
    }

    // True when `m` is a member of type `type` or of one of its ancestors that the files read
    // declare.
    bool IsMember(const std::string& type, const std::string& m) const
    {
        return WalkAncestors(type, [&](const std::string&, const std::vector<TSymbolWorld::TStruct>& structs) {
            for (const auto& [module, info] : structs)
                if (info->Members.count(m))
                    return true;
            return false;
        });
    }

    // The types a name before a dot may stand for; false when it may stand for something unknown.
    bool HeadTypes(const std::string& self, const std::string& head, std::unordered_set<std::string>& types)
    {
        if (head == "SELF"_w) {
            if (self.empty())
                return false;
            types.insert(self);
            return true;
        }
        if (head == "RESULT"_w || head == "INHERITED"_w)
            return false;
        if (head[0] == '=') {
            // A value of a known type (a function's Result).
            types.insert(head.substr(1));
            return true;
        }
        auto own = file_.NameTypes.find(head);
        if (own != file_.NameTypes.end())
            types.insert(own->second.begin(), own->second.end());
        if (const std::vector<std::string>* exported = world_.ExportedTypesOf(head))
            types.insert(exported->begin(), exported->end());
        if (!VisibleStructs(head).empty() || world_.IsType(head))
            types.insert(head); // a class reference or a typecast
        bool known = true;
        if (!self.empty()) {
            std::unordered_set<std::string> memberTypes;
            if (!Lookup(self, head, memberTypes))
                known = false;
            types.insert(memberTypes.begin(), memberTypes.end());
        }
        // Empty: a name declared nowhere the files read show (a library unit's variable), or
        // of a type not written as a name: what it stands for is not known.
        return known && !types.empty();
    }

    void Chain(const std::string& entry)
    {
        const std::size_t tab = entry.find('\t');
        std::unordered_set<std::string> types;
        ChainTypes(entry.substr(0, tab), entry.substr(tab + 1), types);
    }

    // Looks the members of `chain` up, charging the units declaring them; `types` gets the
    // types of the last, and the result says whether they are known.
    bool ChainTypes(const std::string& self, const std::string& chain, std::unordered_set<std::string>& types)
    {
        const std::string key = self + '\t' + chain;
        if (auto it = chainTypes_.find(key); it != chainTypes_.end()) {
            types = it->second.second;
            return it->second.first;
        }
        const bool known = ChainTypesOnce(self, chain, types);
        chainTypes_.emplace(key, std::make_pair(known, types));
        return known;
    }

    bool ChainTypesOnce(const std::string& self, const std::string& chain, std::unordered_set<std::string>& types)
    {
        std::vector<std::string> parts = Split(chain, '.');
        // NAME(): a call's result (the routine's result type) or a typecast (the type), as the
        // name alone stands for; NAME[]: an element of it (after a call: not known).
        std::vector<int> indexes(parts.size(), 0);
        // NAME^, NAME[]^, NAME()^: what it points to, after its call or index.
        std::vector<int> derefs(parts.size(), 0);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            std::string& part = parts[k];
            while (part.size() > 1 && part.back() == '^' && derefs[k] < 8) {
                part.pop_back();
                ++derefs[k];
            }
            while (part.size() > 2 && part.compare(part.size() - 2, 2, "[]") == 0) {
                part.resize(part.size() - 2);
                ++indexes[k];
            }
            if (part.size() > 2 && part.compare(part.size() - 2, 2, "()") == 0) {
                part.resize(part.size() - 2);
                if (indexes[k] > 0)
                    indexes[k] = -1; // F()[i]: F's result indexed, or an element called
            } else {
                // "=[]T": a value of an array type, whose brackets are the type's own.
                std::size_t from = part.compare(0, 1, "=") == 0 ? 1 : 0;
                while (from > 0 && part.compare(from, 2, "[]") == 0)
                    from += 2;
                if (part.find_first_of("()[]", from) != std::string::npos)
                    indexes[k] = -1;
            }
        }
        // A unit's name may qualify the rest: the name after it is that unit's. Not where the
        // first name is one the file declares (a field named as a unit, as a form's field after
        // its component's unit): that one is found first.
        std::size_t head = 0;
        std::string prefix;
        const bool declared = file_.NameTypes.count(parts[0]) || (!self.empty() && IsMember(self, parts[0]));
        for (std::size_t k = 0; k + 1 < parts.size() && !declared; ++k) {
            prefix += (k ? "." : "") + parts[k];
            if (IsUnitName(prefix))
                head = k + 1;
        }
        IndexedFound = false;
        bool known = HeadTypes(head == 0 ? self : std::string(), parts[head], types);
        TypesSeen.insert(types.begin(), types.end());
        // Items[I] in a method: the brackets of the class's array property are its index.
        known = Deref(derefs[head], Index(indexes[head] > 0 && IndexedFound ? 0 : indexes[head], known, types), types);
        for (std::size_t i = head + 1; i < parts.size(); ++i) {
            const std::string& m = parts[i];
            Helpers(m);
            // `for X in C` over an enumeration, a set, an array or a string: the language
            // enumerates it, no GetEnumerator is called.
            if (known && m == "GETENUMERATOR"_w && !types.empty() &&
                std::all_of(types.begin(), types.end(), [&](const std::string& t) { return EnumeratedByLanguage(t); }))
                return true;
            if (!known) {
                Broad(m);
                known = Deref(derefs[i], Index(indexes[i], false, types), types);
                continue;
            }
            std::unordered_set<std::string> next;
            bool all = true;
            IndexedFound = false;
            for (const std::string& t : types)
                if (!Lookup(t, m, next))
                    all = false;
            if (!all)
                Broad(m);
            // T.Create: a constructor gives a T (TObject's Create where the classes declare none).
            if (all && next.empty() && !types.empty() &&
                std::all_of(types.begin(), types.end(), [&](const std::string& t) { return IsConstructor(t, m); })) {
                known = Deref(derefs[i], Index(indexes[i], true, types), types);
                continue;
            }
            known = all && !next.empty();
            types = std::move(next);
            // P.Items[I], P.Cells[X, Y]: the brackets of an array property are its index.
            known = Index(indexes[i] > 0 && IndexedFound ? 0 : indexes[i], known, types);
            known = Deref(derefs[i], known, types);
        }
        return known;
    }

    // Indexes values of `types` `count` times (-1: in a way not followed): their element types,
    // or the types of the default array properties of the structures (charging the unit that
    // declares one). Returns whether the result is known; where it is not, the index counts for
    // every unit with a default array property.
    bool Index(int count, bool known, std::unordered_set<std::string>& types)
    {
        if (count == 0)
            return known;
        if (count < 0 || !known) {
            Broad("[DEFAULT]");
            types.clear();
            return false;
        }
        for (int k = 0; k < count; ++k) {
            std::unordered_set<std::string> next;
            bool all = true, typed = true;
            for (const std::string& type : types) {
                std::string t = type;
                // An alias of an array or pointer type leads to it.
                for (int steps = 0; steps < 16 && t.compare(0, 2, "[]") != 0 && t.compare(0, 1, "^") != 0; ++steps) {
                    const std::string* target = TargetOf(t);
                    if (!target)
                        break;
                    t = *target;
                }
                if (t.compare(0, 2, "[]") == 0) {
                    next.insert(t.substr(2));
                    continue;
                }
                // A typed pointer indexed: the element it points at, and those after it.
                if (t.size() > 1 && t[0] == '^') {
                    next.insert(t.substr(1));
                    continue;
                }
                if (IsStringType(t)) {
                    next.insert("CHAR");
                    continue;
                }
                std::unordered_set<std::string> found;
                if (VisibleStructs(t).empty() || !Lookup(t, "[DEFAULT]", found))
                    all = false;
                else if (found.empty())
                    typed = false; // the property was found (and charged), its type is not known
                next.insert(found.begin(), found.end());
            }
            if (!all) {
                Broad("[DEFAULT]");
                types.clear();
                return false;
            }
            if (!typed) {
                types.clear();
                return false;
            }
            TypesSeen.insert(next.begin(), next.end());
            types = std::move(next);
        }
        return !types.empty();
    }

    // Dereferences values of `types` `count` times: what the pointer types ("^T", or a type
    // declared as one) point to. Returns whether the result is known.
    bool Deref(int count, bool known, std::unordered_set<std::string>& types)
    {
        if (count == 0 || !known)
            return known;
        for (int k = 0; k < count; ++k) {
            std::unordered_set<std::string> next;
            for (const std::string& type : types) {
                std::string t = type;
                for (int steps = 0; steps < 16 && t.compare(0, 1, "^") != 0; ++steps) {
                    const std::string* target = TargetOf(t);
                    if (!target)
                        break;
                    t = *target;
                }
                if (t.size() < 2 || t[0] != '^') {
                    types.clear();
                    return false;
                }
                next.insert(t.substr(1));
            }
            TypesSeen.insert(next.begin(), next.end());
            types = std::move(next);
        }
        return !types.empty();
    }

    // Looks `name` up in the type of what each `with` of `targets` ("T1;T2;") names, charging
    // the units declaring it there; `through` (when given) gets the innermost target whose type
    // has it. False when what one of them names is not known.
    // `member`, when given, is set when a target's type has a member `name`.
    bool LookupInWithTargets(const std::string& self, std::string_view targets, const std::string& name,
                             std::string* through, bool* member = nullptr)
    {
        bool known = true;
        // The types of the targets before, outermost first: a target named by its members'
        // names (with A do with B do, B a member of A's type) is looked up in them first.
        std::vector<std::unordered_set<std::string>> before;
        for (const std::string& target : Split(targets, ';')) {
            if (target.empty())
                continue;
            std::unordered_set<std::string> types;
            if (target == "?"_w)
                return false;
            // The target as a chain that finds it: through the type of a target before.
            std::string form = target;
            bool inner = false;
            if (target[0] != '(' && target[0] != '=') {
                const std::string head = target.substr(0, target.find_first_of(".(["));
                for (auto it = before.rbegin(); it != before.rend() && !inner; ++it)
                    for (const std::string& t : *it)
                        if (!inner && IsMember(t, head)) {
                            inner = true;
                            form = '=' + t + '.' + target;
                            if (!ChainTypes(self, form, types))
                                return false;
                        }
            }
            if (!inner && !(target[0] == '(' ? OperatorTypes(self, target, types) : ChainTypes(self, target, types)))
                return false;
            before.push_back(types);
            std::unordered_set<std::string> found;
            bool has = false;
            for (const std::string& t : types) {
                if (!Lookup(t, name, found))
                    known = false;
                has = has || IsMember(t, name);
            }
            if (member && has)
                *member = true;
            // The target whose type has the member (its own type perhaps not written as a name).
            if (through && (has || !found.empty()))
                *through = form;
        }
        return known;
    }

    // A name alone after `with` statements: a member of the type of what one of them names
    // (charged where found, and nothing else is that name), else a name of its own (looked up
    // in the method's class, then alone). Where what a `with` names is not known, every unit
    // with such a member, and the name alone.
    void WithName(const std::string& entry)
    {
        const std::size_t tab = entry.find('\t'), tab2 = entry.rfind('\t');
        const std::string self = entry.substr(0, tab);
        const std::string name = entry.substr(tab2 + 1);
        bool member = false;
        const bool known =
            LookupInWithTargets(self, std::string_view(entry).substr(tab + 1, tab2 - tab - 1), name, nullptr, &member);
        Helpers(name);
        if (!known) {
            Broad(name);
            Plain(name);
            return;
        }
        if (member)
            return;
        bool selfMember = false;
        if (!self.empty()) {
            selfMember = IsMember(self, name);
            std::unordered_set<std::string> types;
            if (!Lookup(self, name, types))
                Broad(name);
        }
        if (!selfMember)
            Plain(name);
    }

    // A local, parameter or name of the file's own alone after `with` statements: the member of
    // what a `with` names where one has it (charged where found), else the member of the
    // method's class, else the file's own. Where what a `with` names is not known, every unit
    // with such a member.
    void WithLocal(const std::string& entry)
    {
        const std::size_t tab = entry.find('\t'), tab2 = entry.rfind('\t');
        const std::string self = entry.substr(0, tab);
        const std::string name = entry.substr(tab2 + 1);
        bool member = false;
        if (!LookupInWithTargets(self, std::string_view(entry).substr(tab + 1, tab2 - tab - 1), name, nullptr, &member)) {
            Broad(name);
            return;
        }
        std::unordered_set<std::string> types;
        if (!member && !self.empty() && !Lookup(self, name, types))
            Broad(name);
    }

    // A chain after `with` statements: through the member of what a `with` names that its head
    // is, or as a chain of its own; where what a `with` names is not known, every unit with a
    // member named as its parts.
    void WithChain(const std::string& entry)
    {
        const std::size_t tab = entry.find('\t'), tab2 = entry.rfind('\t');
        const std::string self = entry.substr(0, tab);
        const std::string chain = entry.substr(tab2 + 1);
        std::string head = chain.substr(0, chain.find('.'));
        head = head.substr(0, head.find_first_of("(["));
        // A name no structure has as a member (a type's, a global's): not what a `with` names.
        if (!world_.IsAnyMember(head) && !IsMember(self, head) && !OwnMember(head)) {
            std::unordered_set<std::string> types;
            ChainTypes(self, chain, types);
            return;
        }
        std::string through;
        const bool known = LookupInWithTargets(self, std::string_view(entry).substr(tab + 1, tab2 - tab - 1), head, &through);
        std::unordered_set<std::string> types;
        // Through the target that has the head as a member, else as a chain of its own.
        if (known)
            ChainTypes(self, through.empty() ? chain : through + '.' + chain, types);
        else {
            for (const std::string& part : Split(chain, '.'))
                if (part != chain.substr(0, chain.find('.')))
                    Broad(part.substr(0, part.find_first_of("([")));
            if (chain.find("[]") != std::string::npos)
                Broad("[DEFAULT]");
        }
    }

    void SelfName(const std::string& entry, bool inherited)
    {
        const std::size_t tab = entry.find('\t');
        const std::string self = entry.substr(0, tab);
        const std::string name = entry.substr(tab + 1);
        std::unordered_set<std::string> types;
        Helpers(name);
        if (!inherited) {
            // A member of the class hides a unit's name; a name it has not is looked up alone
            // (and, where an ancestor is not known, may be a member of that one).
            const bool member = IsMember(self, name);
            if (!Lookup(self, name, types))
                Broad(name);
            if (!member)
                Plain(name);
            return;
        }
        const std::vector<TSymbolWorld::TStruct>& structs = VisibleStructs(self);
        bool known = !structs.empty();
        for (const auto& s : structs) {
            // No parent: TObject's, the system unit's.
            if (!s.second->Parent.empty() && !Lookup(s.second->Parent, name, types))
                known = false;
        }
        if (!known)
            Broad(name);
    }

private:
    // The type an alias or class reference type `name` stands for: the file's own local one
    // first, else one of a unit's; null for none.
    const std::string* TargetOf(const std::string& name) const
    {
        auto local = file_.LocalTypeTargets.find(name);
        return local != file_.LocalTypeTargets.end() ? &local->second : world_.TargetOf(name);
    }

    // The structures named `name` as the file sees them: where several units declare one, its
    // own, else the one of the unit it names last; all of them when it names none of those
    // units (the name came through another unit's declarations). Found once per name, and
    // kept as long as the resolver.
    const std::vector<TSymbolWorld::TStruct>& VisibleStructs(const std::string& name) const
    {
        auto [it, added] = visible_.try_emplace(name);
        if (added)
            FindVisibleStructs(name, it->second);
        return it->second;
    }
    void FindVisibleStructs(const std::string& name, std::vector<TSymbolWorld::TStruct>& out) const
    {
        // Unit.TName (a parent written with its unit): that unit's alone; where no unit of that
        // name declares one, the name after the dot (perhaps a nested type's).
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
            const std::string last = name.substr(dot + 1);
            world_.StructsNamed(last, &file_, out);
            const std::string_view unit(name.data(), dot);
            const auto other = [&](const TSymbolWorld::TStruct& s) { return UpperCase(s.first->Name) != unit; };
            if (!std::all_of(out.begin(), out.end(), other)) {
                out.erase(std::remove_if(out.begin(), out.end(), other), out.end());
                return;
            }
            out.clear();
            FindVisibleStructs(last, out);
            return;
        }
        world_.StructsNamed(name, &file_, out);
        if (out.size() < 2)
            return;
        int best = -1;
        for (const auto& [module, info] : out) {
            if (module == &file_) {
                best = static_cast<int>(used_.size());
                break;
            }
            for (std::size_t i = used_.size(); i-- > 0;)
                if (used_[i] == module) {
                    best = std::max(best, static_cast<int>(i));
                    break;
                }
        }
        if (best < 0)
            return;
        const TModuleSymbols* chosen = best == static_cast<int>(used_.size()) ? &file_ : used_[static_cast<std::size_t>(best)];
        out.erase(std::remove_if(out.begin(), out.end(), [&](const TSymbolWorld::TStruct& s) { return s.first != chosen; }),
                  out.end());
    }

    // "(A-B)": the result type of the operator declared for the types of A and B (one each).
    bool OperatorTypes(const std::string& self, const std::string& target, std::unordered_set<std::string>& types)
    {
        const std::size_t op = target.find_first_of("+-*", 1);
        if (op == std::string::npos || target.size() < op + 3)
            return false;
        std::unordered_set<std::string> left, right;
        if (!HeadTypes(self, target.substr(1, op - 1), left) ||
            !HeadTypes(self, target.substr(op + 1, target.size() - op - 2), right) || left.size() != 1 ||
            right.size() != 1)
            return false;
        const std::string bits = std::to_string(target[op] == '+' ? opPlus : target[op] == '-' ? opMinus : opStar);
        const std::string& a = *left.begin();
        const std::string& b = *right.begin();
        const std::string* result = world_.OperatorResult(bits + ':' + a + ',' + b + ',');
        if (!result && a == b)
            result = world_.OperatorResult(bits + ':' + a + ','); // (const A, B: T)
        if (!result)
            return false;
        types.insert(*result);
        return true;
    }

    // True when values of `type` are enumerated by the language: a type the files declare that
    // is no structure (through its aliases), an array, a string.
    bool EnumeratedByLanguage(std::string type) const
    {
        for (int steps = 0; steps < 16; ++steps) {
            if (type.compare(0, 2, "[]") == 0 || IsStringType(type))
                return true;
            if (!VisibleStructs(type).empty())
                return false;
            const std::string* target = TargetOf(type);
            if (!target)
                return world_.IsType(type) && !IsRoot(type);
            type = *target;
        }
        return false;
    }

    // TObject, IInterface and the like: roots no file read declares, whose members are the
    // system unit's.
    static bool IsRoot(const std::string& name)
    {
        return name == "TOBJECT"_w || name == "IINTERFACE"_w || name == "IUNKNOWN"_w || name == "IDISPATCH"_w ||
               name == "TINTERFACEDOBJECT"_w;
    }

    static bool IsBuiltin(const std::string& name) { return IsSystemType(name); }

    static bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

    bool IsUnitName(const std::string& name) const
    {
        return std::find(unitNames_.begin(), unitNames_.end(), name) != unitNames_.end();
    }

    std::unordered_map<std::string, std::pair<bool, std::unordered_set<std::string>>> chainTypes_;
    const TModuleSymbols& file_;
    const std::vector<const TModuleSymbols*>& used_;
    const TSymbolWorld& world_;
    // The file's own name and its used units' names, in capitals.
    std::vector<std::string> unitNames_;
    // What VisibleStructs and Ancestors found, by type name (a node's place stays put).
    mutable std::unordered_map<std::string, std::vector<TSymbolWorld::TStruct>> visible_;
    mutable std::unordered_map<std::string, std::vector<TAncestor>> ancestors_;
};

} // namespace

void TSymbolWorld::Add(const TModuleSymbols& module)
{
    AddTypes(module);
    AddNames(module);
}

void TSymbolWorld::AddAll(const std::vector<TModuleSymbols>& modules)
{
    std::exception_ptr failure;
    std::thread names([&] {
        try {
            for (const TModuleSymbols& m : modules)
                AddNames(m);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        for (const TModuleSymbols& m : modules)
            AddTypes(m);
    } catch (...) {
        names.join();
        throw;
    }
    names.join();
    if (failure)
        std::rethrow_exception(failure);
}

void TSymbolWorld::AddTypes(const TModuleSymbols& module)
{
    for (const auto& [name, keys] : module.Types) {
        auto& k = types_[name];
        if (k.size() < 4096)
            k.insert(k.end(), keys.begin(), keys.end());
    }
    for (const auto& [name, info] : module.Structs)
        structs_[name].push_back({&module, &info});
    for (const auto& [name, target] : module.TypeTargets)
        targets_.emplace(name, target);
    classOperators_.insert(module.ClassOperators.begin(), module.ClassOperators.end());
    setTypes_.insert(module.SetTypes.begin(), module.SetTypes.end());
    enumTypes_.insert(module.EnumTypes.begin(), module.EnumTypes.end());
    for (const auto& [name, types] : module.ExportedTypes) {
        auto& t = exported_[name];
        if (t.size() < 256)
            t.insert(t.end(), types.begin(), types.end());
    }
}

void TSymbolWorld::AddNames(const TModuleSymbols& module)
{
    for (const std::string& value : module.EnumValues)
        if (module.Globals.count(value))
            enumValues_.insert(value);
    for (const std::string& name : module.NumericConsts)
        if (module.Globals.count(name))
            numericConsts_.insert(name);
    for (const std::string& signature : module.OperatorSignatures)
        if (const std::size_t arrow = signature.rfind('>'); arrow != std::string::npos && arrow + 1 < signature.size())
            operatorResults_.emplace(signature.substr(0, arrow), signature.substr(arrow + 1));
    for (const auto& [name, count] : module.EnumCounts)
        if (module.Types.count(name))
            enumCounts_.emplace(name, count);
    for (const auto& [name, value] : module.ConstValues)
        if (module.Globals.count(name))
            constValues_.emplace(name, value);
    for (const auto& [name, info] : module.Structs)
        members_.insert(info.Members.begin(), info.Members.end());
    members_.insert(module.HelperMembers.begin(), module.HelperMembers.end());
}

void TSymbolWorld::StructsNamed(const std::string& name, const TModuleSymbols* viewer, std::vector<TStruct>& out) const
{
    auto it = structs_.find(name);
    if (it == structs_.end())
        return;
    for (const TStruct& s : it->second)
        if (s.second->Exported || s.first == viewer)
            out.push_back(s);
}

const std::vector<std::string>* TSymbolWorld::ExportedTypesOf(const std::string& name) const
{
    auto it = exported_.find(name);
    return it == exported_.end() ? nullptr : &it->second;
}

bool TSymbolWorld::RecordOperatorFirst(const std::string& signature) const
{
    const std::string key = signature.substr(0, signature.rfind('>'));
    if (classOperators_.count(key))
        return true;
    // The system unit's points, sizes and rectangles have class operators of their own (when
    // no file read declares types of those names).
    static const std::unordered_set<std::string> system = [] {
        std::unordered_set<std::string> s;
        const auto add = [&](std::uint32_t bits, const std::string& type) {
            // (A, B: T) as well as (A: T; B: T)
            s.insert(std::to_string(bits) + ':' + type + ',' + type + ',');
            s.insert(std::to_string(bits) + ':' + type + ',');
        };
        for (const char* type : {"TPOINT", "TSIZE", "TRECT"}) {
            add(opEqual, type);
            add(opLess | opGreater, type);
            add(opPlus, type);
        }
        add(opMinus, "TPOINT");
        add(opMinus, "TSIZE");
        add(opStar, "TRECT");
        return s;
    }();
    if (!system.count(key))
        return false;
    const std::size_t colon = key.find(':');
    const std::string type = key.substr(colon + 1, key.find(',') - colon - 1);
    return structs_.count(type) == 0;
}

const std::string* TSymbolWorld::OperatorResult(const std::string& head) const
{
    auto it = operatorResults_.find(head);
    return it == operatorResults_.end() ? nullptr : &it->second;
}

bool TSymbolWorld::IsEnumValue(const std::string& name) const { return enumValues_.count(name) > 0; }

bool TSymbolWorld::IsAnyMember(const std::string& name) const { return members_.count(name) > 0; }

const std::string* TSymbolWorld::TargetOf(const std::string& name) const
{
    auto it = targets_.find(name);
    return it == targets_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* TSymbolWorld::TypeKeysOf(const std::string& name) const
{
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

bool TSymbolWorld::Managed(const std::string& key) const
{
    // Walks the keys a type is made of, on an explicit stack; a type seen once is not walked
    // again, and a walk that runs long counts as managed.
    std::vector<const std::string*> stack{&key};
    std::unordered_set<std::string> seen;
    std::size_t steps = 0;
    while (!stack.empty()) {
        const std::string& k = *stack.back();
        stack.pop_back();
        if (k == "!U"_w)
            continue;
        if (k == "!M"_w || ++steps > 10000)
            return true;
        if (!seen.insert(k).second)
            continue;
        auto it = types_.find(k);
        if (it == types_.end() || it->second.empty())
            return true;
        for (const std::string& part : it->second)
            stack.push_back(&part);
    }
    return false;
}

namespace {

// Evaluates the tests of `if` statements made of whole numbers, constants, Ord, High and Low of
// enumeration types, arithmetic, comparisons and Boolean operators, as the compiler does before
// it drops what they guard. Nothing known where anything else stands. Bounded: 32 levels of
// parentheses and operators at most.
class TConstantTest {
public:
    using TLookup = std::function<std::optional<std::int64_t>(const std::string&, bool enumCount)>;
    TConstantTest(const std::vector<std::string>& tokens, const TLookup& lookup) : t_(tokens), lookup_(lookup) {}

    // True when every statement is such an `if` whose test fails, or whose statement is empty.
    bool AllDropped()
    {
        while (at_ < t_.size()) {
            if (t_[at_] == ";"_w) {
                ++at_;
                continue;
            }
            if (t_[at_++] != "IF"_w)
                return false;
            const std::optional<std::int64_t> test = Expression(0);
            if (!test || at_ >= t_.size() || t_[at_++] != "THEN"_w)
                return false;
            // The statement guarded: up to the `;` outside parentheses.
            const std::size_t start = at_;
            for (int depth = 0; at_ < t_.size() && !(depth == 0 && t_[at_] == ";"_w); ++at_)
                depth += t_[at_] == "("_w ? 1 : t_[at_] == ")"_w ? -1 : 0;
            if (*test != 0 && at_ > start)
                return false;
        }
        return true;
    }

private:
    const std::vector<std::string>& t_;
    const TLookup& lookup_;
    std::size_t at_ = 0;

    bool Is(std::string_view s) const { return at_ < t_.size() && t_[at_] == s; }

    // Levels: 0 comparisons, 1 + - or xor, 2 * div mod and shl shr, then factors.
    std::optional<std::int64_t> Expression(int level, int depth = 0)
    {
        if (depth > 32)
            return std::nullopt;
        if (level == 3)
            return Factor(depth);
        std::optional<std::int64_t> left = Expression(level + 1, depth + 1);
        while (left && at_ < t_.size()) {
            const std::string op = t_[at_];
            const bool here = level == 0   ? op == "="_w || op == "<>"_w || op == "<"_w || op == ">"_w ||
                                                   op == "<="_w || op == ">="_w
                              : level == 1 ? op == "+"_w || op == "-"_w || op == "OR"_w || op == "XOR"_w
                                           : op == "*"_w || op == "DIV"_w || op == "MOD"_w || op == "AND"_w ||
                                                 op == "SHL"_w || op == "SHR"_w;
            if (!here)
                break;
            ++at_;
            const std::optional<std::int64_t> right = Expression(level + 1, depth + 1);
            if (!right)
                return std::nullopt;
            const std::int64_t a = *left, b = *right;
            std::int64_t r = 0;
            if (op == "="_w) left = a == b;
            else if (op == "<>"_w) left = a != b;
            else if (op == "<"_w) left = a < b;
            else if (op == ">"_w) left = a > b;
            else if (op == "<="_w) left = a <= b;
            else if (op == ">="_w) left = a >= b;
            // A result out of range is not evaluated (the compiler would reject or widen it).
            else if (op == "+"_w) left = __builtin_add_overflow(a, b, &r) ? std::nullopt : std::optional<std::int64_t>(r);
            else if (op == "-"_w) left = __builtin_sub_overflow(a, b, &r) ? std::nullopt : std::optional<std::int64_t>(r);
            else if (op == "*"_w) left = __builtin_mul_overflow(a, b, &r) ? std::nullopt : std::optional<std::int64_t>(r);
            else if (op == "OR"_w) left = a | b;
            else if (op == "XOR"_w) left = a ^ b;
            else if (op == "AND"_w) left = a & b;
            else if ((op == "DIV"_w || op == "MOD"_w) && b != 0 && !(b == -1 && a == std::numeric_limits<std::int64_t>::min()))
                left = op == "DIV"_w ? a / b : a % b;
            else if ((op == "SHL"_w || op == "SHR"_w) && a >= 0 && b >= 0 && b < 63 &&
                     (op == "SHR"_w || a <= (std::numeric_limits<std::int64_t>::max() >> b)))
                left = op == "SHL"_w ? a << b : a >> b;
            else return std::nullopt;
        }
        return left;
    }

    std::optional<std::int64_t> Factor(int depth)
    {
        if (at_ >= t_.size() || depth > 32)
            return std::nullopt;
        const std::string& w = t_[at_++];
        if (w == "("_w || w == "ORD"_w) {
            if (w == "ORD"_w && (at_ >= t_.size() || t_[at_++] != "("_w))
                return std::nullopt;
            const std::optional<std::int64_t> inner = Expression(0, depth + 1);
            if (!Is(")"))
                return std::nullopt;
            ++at_;
            return inner;
        }
        if (w == "NOT"_w) {
            const std::optional<std::int64_t> v = Factor(depth + 1);
            return v ? std::optional<std::int64_t>(*v == 0 || *v == 1 ? 1 - *v : ~*v) : std::nullopt;
        }
        if (w == "-"_w) {
            const std::optional<std::int64_t> v = Factor(depth + 1);
            return v && *v != std::numeric_limits<std::int64_t>::min() ? std::optional<std::int64_t>(-*v) : std::nullopt;
        }
        if (w == "TRUE"_w || w == "FALSE"_w)
            return w == "TRUE"_w ? 1 : 0;
        if (w == "HIGH"_w || w == "LOW"_w) {
            // High(TEnum), Low(TEnum): its last and first values' ordinals.
            if (at_ + 2 >= t_.size() || t_[at_] != "("_w || t_[at_ + 2] != ")"_w)
                return std::nullopt;
            const std::optional<std::int64_t> count = lookup_(t_[at_ + 1], true);
            at_ += 3;
            if (!count)
                return std::nullopt;
            return w == "HIGH"_w ? *count - 1 : 0;
        }
        if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '$' || w[0] == '%' || w[0] == '&'))
            return PascalWholeNumber(w);
        if (!w.empty() && (std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_'))
            return lookup_(w, false);
        return std::nullopt;
    }
};

} // namespace

bool TSymbolWorld::InitDropped(const TModuleSymbols& unit) const
{
    if (unit.InitTokens.empty())
        return false;
    const TConstantTest::TLookup lookup = [&](const std::string& name, bool enumCount) -> std::optional<std::int64_t> {
        const auto& own = enumCount ? unit.EnumCounts : unit.ConstValues;
        if (auto it = own.find(name); it != own.end())
            return it->second;
        const auto& all = enumCount ? enumCounts_ : constValues_;
        if (auto it = all.find(name); it != all.end())
            return it->second;
        return std::nullopt;
    };
    return TConstantTest(unit.InitTokens, lookup).AllDropped();
}

bool TSymbolWorld::RunsCode(const TModuleSymbols& unit) const
{
    if (unit.HasInitCode && !InitDropped(unit))
        return true;
    for (const std::string& key : unit.GlobalVarTypes)
        if (Managed(key))
            return true;
    return false;
}

// True when the file may apply one of the unit's operators that it applies the token of: it has
// something of every type one of them takes (a variable, a member found, a name of the type; the
// system unit's types always), or the unit's operators are not known.
// True when the interface of `unit` refers to `name` (alone or in a class's declaration).
bool SpeaksOf(const TModuleSymbols& unit, const std::string& name)
{
    const TNameRefs& refs = unit.Refs[0];
    if (refs.Plain.count(name))
        return true;
    for (const std::string& entry : refs.SelfNames)
        if (entry.size() > name.size() && entry.compare(entry.size() - name.size(), name.size(), name) == 0 &&
            entry[entry.size() - name.size() - 1] == '\t')
            return true;
    return false;
}

bool OperandsSeen(const TModuleSymbols& unit, const TModuleSymbols& file, const TNameSet& mentioned,
                  std::uint32_t applied, const std::unordered_set<std::string>& typesSeen, const TSymbolWorld& world,
                  const std::vector<const TModuleSymbols*>& used)
{
    if (unit.OperatorSignatures.empty())
        return true;
    auto seen = [&](const std::string& type) {
        if (type.empty() || IsSystemType(type) || typesSeen.count(type) || mentioned.count(type))
            return true;
        for (const auto& [name, types] : file.NameTypes)
            if (types.count(type))
                return true;
        return false;
    };
    for (const std::string& signature : unit.OperatorSignatures) {
        const std::size_t colon = signature.find(':'), arrow = signature.rfind('>');
        const auto bits = static_cast<std::uint32_t>(std::stoul(signature.substr(0, colon)));
        if ((bits & applied) == 0)
            continue;
        // A global operator that a record it takes declares too is never the one found.
        if (!unit.ClassOperators.count(signature.substr(0, signature.rfind('>'))) && world.RecordOperatorFirst(signature))
            continue;
        bool all = true;
        for (const std::string& type : Split(std::string_view(signature).substr(colon + 1, arrow - colon - 1), ','))
            all = all && seen(type);
        // An assignment operator converts to its result type: it serves only where a value of
        // that type is wanted, so that type is seen too, or another unit the file names speaks
        // of it (a field or parameter of that type may be assigned).
        if (all && bits == opAssign && arrow != std::string::npos) {
            const std::string result = signature.substr(arrow + 1);
            all = seen(result) || std::any_of(used.begin(), used.end(), [&](const TModuleSymbols* u) {
                      return u && u != &unit && SpeaksOf(*u, result);
                  });
        }
        if (all)
            return true;
    }
    return false;
}

// True when every operator of the unit is declared the same way by a unit named after it: the
// compiler finds those first.
bool OperatorsHidden(const TModuleSymbols& unit, const std::vector<const TModuleSymbols*>& used, std::size_t index,
                     std::uint32_t applied)
{
    if (unit.OperatorSignatures.empty())
        return false;
    for (const std::string& signature : unit.OperatorSignatures) {
        // Only the operators the file applies.
        if ((static_cast<std::uint32_t>(std::stoul(signature.substr(0, signature.find(':')))) & applied) == 0)
            continue;
        bool hidden = false;
        for (std::size_t j = index + 1; j < used.size() && !hidden; ++j)
            hidden = used[j] && used[j]->OperatorSignatures.count(signature);
        if (!hidden)
            return false;
    }
    return true;
}

std::vector<bool> ChargedUnits(const TModuleSymbols& file, int part, const std::vector<const TModuleSymbols*>& used,
                               const TSymbolWorld& world)
{
    const TNameRefs& refs = file.Refs[part];
    // The interface sees the units of its own clause only; the implementation all of them, its
    // own clause's searched first.
    std::vector<const TModuleSymbols*> visible = used;
    if (part == 0)
        for (std::size_t i = 0; i < visible.size(); ++i)
            if (!file.Uses[i].InInterface)
                visible[i] = nullptr;
    TResolver resolver(file, visible, world);
    // An `in` whose left side is an enumeration value, whose set is written with an
    // enumeration value, a number or a local of an ordinal type first, or whose right side is a
    // value of a set type, every time is the language's own test of a set: no unit's operator.
    std::uint32_t applied = refs.Operators;
    const auto languageIn = [&](const std::string& entry) {
        const std::size_t separator = entry.find('\x1f');
        const std::string left = entry.substr(0, separator);
        // [A, B]: a set of enumeration values or numbers when A is one.
        const bool set = !left.empty() && left[0] == '[';
        const std::string name = set ? left.substr(1) : left;
        if (set && name.size() > 1 && name[0] == '=') {
            const std::string type = name.substr(1);
            if (IsOrdinalType(type) || file.EnumTypes.count(type) || world.IsEnumType(type))
                return true;
        } else if (set && (file.EnumValues.count(name) || file.NumericConsts.count(name))) {
            // The file's own constant: a name first in a set is no local of the routine there
            // (the reader writes a local's type, or "?"), and no variable of the file's beside it.
            return true;
        } else if (!file.NameTypes.count(name) && (file.EnumValues.count(name) || world.IsEnumValue(name) ||
                                                    (set && world.IsNumericConst(name)))) {
            return true;
        }
        if (separator == std::string::npos)
            return false;
        // X in S: the language's when every type S may have is a set type.
        const std::string right = entry.substr(separator + 1);
        if (right == "!"_w)
            return true; // a local declared `set of T`
        std::unordered_set<std::string> types;
        if (right.size() > 1 && right[0] == '=') {
            types.insert(right.substr(1));
        } else {
            const std::size_t tab = right.find('\t');
            if (tab == std::string::npos || tab + 1 >= right.size() ||
                !resolver.HeadTypes(right.substr(0, tab), right.substr(tab + 1), types))
                return false;
        }
        return !types.empty() && std::all_of(types.begin(), types.end(), [&](const std::string& type) {
            return file.SetTypes.count(type) || world.IsSetType(type);
        });
    };
    if ((applied & opIn) != 0 && !refs.InLefts.empty() && std::all_of(refs.InLefts.begin(), refs.InLefts.end(), languageIn))
        applied &= ~std::uint32_t{opIn};
    for (const std::string& name : refs.Plain)
        resolver.Plain(name);
    for (const std::string& chain : refs.Chains)
        resolver.Chain(chain);
    for (const std::string& name : refs.SelfNames)
        resolver.SelfName(name, false);
    for (const std::string& name : refs.InheritedNames)
        resolver.SelfName(name, true);
    for (const std::string& name : refs.WithNames)
        resolver.WithName(name);
    for (const std::string& name : refs.WithLocals)
        resolver.WithLocal(name);
    for (const std::string& chain : refs.WithChains)
        resolver.WithChain(chain);
    // The names the part mentions, alone or in a method (made when first asked for).
    TNameSet mentioned;
    bool mentionedMade = false;
    auto Mentioned = [&]() -> const TNameSet& {
        if (!mentionedMade) {
            mentionedMade = true;
            mentioned = refs.Plain;
            for (const std::string& entry : refs.SelfNames)
                mentioned.insert(entry.substr(entry.find('\t') + 1));
            for (const std::string& entry : refs.WithNames)
                mentioned.insert(entry.substr(entry.rfind('\t') + 1));
        }
        return mentioned;
    };
    std::vector<bool> charged(used.size(), false);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const TModuleSymbols* unit = visible[i];
        if (!unit)
            continue;
        charged[i] = resolver.Charged.count(unit) || refs.Qualifiers.count(UpperCase(file.Uses[i].Name)) ||
                     (!unit->Name.empty() && refs.Qualifiers.count(UpperCase(unit->Name))) ||
                     ((applied & unit->Operators) != 0 && OperandsSeen(*unit, file, Mentioned(), applied, resolver.TypesSeen, world, visible) &&
                      !OperatorsHidden(*unit, visible, i, applied)) ||
                     Meets(refs.Members, unit->Members);
    }
    return charged;
}

std::vector<TUnitNeed> UnitNeeds(const TModuleSymbols& file, const std::vector<const TModuleSymbols*>& used,
                                 const TSymbolWorld& world)
{
    const std::vector<bool> inInterface = ChargedUnits(file, 0, used, world);
    const std::vector<bool> after = ChargedUnits(file, 1, used, world);
    std::vector<TUnitNeed> needs(used.size(), TUnitNeed::Unknown);
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i])
            continue;
        if (inInterface[i])
            needs[i] = TUnitNeed::Interface;
        else if (after[i])
            needs[i] = TUnitNeed::Implementation;
        else
            needs[i] = world.RunsCode(*used[i]) ? TUnitNeed::InitializationOnly : TUnitNeed::Unused;
    }
    // Moved to the implementation's clause, a unit is searched before every unit of the
    // interface's clause (after those of the implementation's, as before): where a unit named
    // after it in the interface's clause declares a name the implementation uses too, the name
    // would be found in the moved unit instead. Such a unit stays where it is.
    const TNameRefs& refs = file.Refs[1];
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (needs[i] != TUnitNeed::Implementation || !file.Uses[i].InInterface)
            continue;
        const auto shadowed = [&](const std::string& name) {
            if (!used[i]->Globals.count(name))
                return false;
            for (std::size_t j = i + 1; j < used.size(); ++j)
                if (used[j] && file.Uses[j].InInterface && used[j]->Globals.count(name))
                    return true;
            return false;
        };
        bool stays = std::any_of(refs.Plain.begin(), refs.Plain.end(), shadowed);
        for (auto it = refs.SelfNames.begin(); !stays && it != refs.SelfNames.end(); ++it)
            stays = shadowed(it->substr(it->find('\t') + 1));
        if (stays)
            needs[i] = TUnitNeed::Interface;
    }
    return needs;
}
