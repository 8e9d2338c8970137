/*
 * Tells the events of a unit name, passing path_ only when it belongs to that name.
 */
#include "pascal/UsesClause.h"

void TUsesClause::Emit(bool withPath)
{
    events_.Unit(name_, withPath ? std::string_view(path_) : std::string_view());
}

void TUsesClause::Finish()
{
    if (state_ == AfterName || state_ == AfterDot || state_ == ExpectPath)
        Emit(false);
    else if (state_ == AfterPath)
        Emit(true);
    state_ = Closed;
}
