/*
 * Sorts directive words into kinds and moves the innermost level on to its next branch, at most
 * one of which is read.
 */
#include "pascal/ConditionalStack.h"

TConditionalDirective ConditionalDirectiveOf(std::string_view w, bool mac)
{
    if (w == "IFDEF")
        return TConditionalDirective::IfDef;
    if (w == "IFNDEF")
        return TConditionalDirective::IfNDef;
    if (w == "IF" || (mac && w == "IFC"))
        return TConditionalDirective::If;
    if (w == "IFOPT" && !mac)
        return TConditionalDirective::IfOpt;
    if (w == "ELSEIF" || (mac && w == "ELIFC"))
        return TConditionalDirective::ElseIf;
    if (w == "ELSE" || (mac && w == "ELSEC"))
        return TConditionalDirective::Else;
    if (w == "ENDIF" || (w == "IFEND" && !mac) || (mac && w == "ENDC"))
        return TConditionalDirective::EndIf;
    return TConditionalDirective::None;
}

void TConditionalStack::ElseIf(bool condition)
{
    if (levels_.empty())
        return;
    TConditionalState& c = levels_.back();
    // Reads Taken before the next line updates it; the other order would switch off the branch
    // just chosen.
    c.Active = c.ParentActive && !c.Taken && condition;
    c.Taken = c.Taken || c.Active;
}

void TConditionalStack::Else()
{
    if (levels_.empty())
        return;
    TConditionalState& c = levels_.back();
    c.Active = c.ParentActive && !c.Taken;
    // Set even when nothing was read, so a later branch of this level stays off.
    c.Taken = true;
}
