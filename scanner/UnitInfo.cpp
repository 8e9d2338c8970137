/*
 * Turns unit kinds into icon numbers and appends records to the registry. The Add overloads differ
 * only in which texts the caller has already interned; a record itself holds just pointers to
 * them.
 */
#include "scanner/UnitInfo.h"

#include "scanner/UnitTree.h"

int IconOf(TUnitKind kind)
{
    switch (kind) {
    case TUnitKind::ukForm: return niForm;
    case TUnitKind::ukInterface: return niInterfaceUnit;
    case TUnitKind::ukImplementation: return niImplementationUnit;
    }
    // Reached only by a value outside the three enumerators.
    return niArrow;
}

TUnitInfo& TUnitRegistry::Add(const std::string& name, std::int32_t lastLine, const std::string& foundIn)
{
    return Add(Intern(name), lastLine, foundIn);
}

TUnitInfo& TUnitRegistry::Add(const std::string* name, std::int32_t lastLine, const std::string& foundIn)
{
    TUnitInfo& info = records_.emplace_back();
    info.name_ = name;
    info.LastLine = lastLine;
    SetFoundIn(info, foundIn);
    return info;
}

TUnitInfo& TUnitRegistry::Add(const std::string* name, std::int32_t lastLine, const std::string* foundIn)
{
    // Both pointers are stored as given, so they must outlive the record.
    TUnitInfo& info = records_.emplace_back();
    info.name_ = name;
    info.LastLine = lastLine;
    info.foundIn_ = foundIn;
    return info;
}
