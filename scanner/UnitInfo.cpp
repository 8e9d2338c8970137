#include "scanner/UnitInfo.h"

int IconOf(TUnitKind kind)
{
    switch (kind) {
    case TUnitKind::ukForm: return 3;
    case TUnitKind::ukInterface: return 4;
    case TUnitKind::ukImplementation: return 5;
    }
    return 0;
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
