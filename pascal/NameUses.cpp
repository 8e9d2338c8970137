#include "pascal/NameUses.h"

#include <unordered_set>

namespace {

std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool Meets(const std::unordered_set<std::string>& a, const std::unordered_set<std::string>& b)
{
    const auto& small = a.size() <= b.size() ? a : b;
    const auto& large = a.size() <= b.size() ? b : a;
    for (const std::string& name : small)
        if (large.count(name))
            return true;
    return false;
}

} // namespace

void TManagedTypes::Add(const TModuleSymbols& module)
{
    for (const auto& [name, keys] : module.Types) {
        auto& k = types_[name];
        if (k.size() < 4096)
            k.insert(k.end(), keys.begin(), keys.end());
    }
}

bool TManagedTypes::Managed(const std::string& key) const
{
    // Walks the keys a type is made of, on an explicit stack; a type seen once is not walked
    // again, and a walk that runs long counts as managed.
    std::vector<const std::string*> stack{&key};
    std::unordered_set<std::string> seen;
    std::size_t steps = 0;
    while (!stack.empty()) {
        const std::string& k = *stack.back();
        stack.pop_back();
        if (k == "!U")
            continue;
        if (k == "!M" || ++steps > 10000)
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

bool TManagedTypes::RunsCode(const TModuleSymbols& unit) const
{
    if (unit.HasInitCode)
        return true;
    for (const std::string& key : unit.GlobalVarTypes)
        if (Managed(key))
            return true;
    return false;
}

std::vector<bool> ChargedUnits(const TNameRefs& refs, const std::vector<std::string>& names,
                               const std::vector<const TModuleSymbols*>& used)
{
    std::vector<bool> charged(used.size(), false);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const TModuleSymbols* unit = used[i];
        if (!unit)
            continue;
        charged[i] = refs.Qualifiers.count(Upper(names[i])) || (!unit->Name.empty() && refs.Qualifiers.count(Upper(unit->Name))) ||
                     (refs.Operators & unit->Operators) != 0 || Meets(refs.Plain, unit->Globals) ||
                     Meets(refs.Members, unit->Members);
    }
    return charged;
}

std::vector<TUnitNeed> UnitNeeds(const TModuleSymbols& file, const std::vector<const TModuleSymbols*>& used,
                                 const TManagedTypes& types)
{
    std::vector<std::string> names;
    names.reserve(file.Uses.size());
    for (const TUsedUnit& u : file.Uses)
        names.push_back(u.Name);
    const std::vector<bool> inInterface = ChargedUnits(file.Refs[0], names, used);
    const std::vector<bool> after = ChargedUnits(file.Refs[1], names, used);
    std::vector<TUnitNeed> needs(used.size(), TUnitNeed::Unknown);
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i])
            continue;
        if (inInterface[i])
            needs[i] = TUnitNeed::Interface;
        else if (after[i])
            needs[i] = TUnitNeed::Implementation;
        else
            needs[i] = types.RunsCode(*used[i]) ? TUnitNeed::InitializationOnly : TUnitNeed::Unused;
    }
    return needs;
}
