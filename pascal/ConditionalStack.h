#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

/// The directives of conditional compilation.
enum class TConditionalDirective : std::uint8_t {
    None,
    IfDef,  ///< {$IFDEF X}
    IfNDef, ///< {$IFNDEF X}
    If,     ///< {$IF expression}; {$IFC} in MACPAS mode
    IfOpt,  ///< {$IFOPT R+}; not in MACPAS mode
    ElseIf, ///< {$ELSEIF expression}; {$ELIFC} in MACPAS mode
    Else,   ///< {$ELSE}; {$ELSEC} in MACPAS mode
    EndIf,  ///< {$ENDIF}; {$IFEND} except in MACPAS mode, {$ENDC} in MACPAS mode
};

/// Which conditional directive the directive named `word` (in capitals) is; None for any other
/// directive. `macPas`: Free Pascal's MACPAS mode, which has directives of its own and lacks
/// {$IFOPT} and {$IFEND}.
TConditionalDirective ConditionalDirectiveOf(std::string_view word, bool macPas);

/// One open level of conditional compilation.
struct TConditionalState {
    bool ParentActive; ///< the text around the level's {$IF...} is read
    bool Active;       ///< the current branch is read
    bool Taken;        ///< some branch has been read already
};

/// The open levels of conditional compilation, innermost last, kept as an explicit stack: any
/// depth of nesting, no recursion. A directive without its opening one ({$ELSE} or {$ENDIF}
/// with no level open) changes nothing. The conditions themselves are evaluated by the caller,
/// and only where the stack says their value matters.
class TConditionalStack {
public:
    /// True when the text at this point is read: no level is open, or the innermost one's
    /// current branch is read.
    bool Active() const { return levels_.empty() || levels_.back().Active; }
    /// {$IFDEF}, {$IF}, ...: opens a level whose first branch is read when the text around it
    /// is and `condition` holds. A condition in text not read need not be evaluated: pass false.
    void Open(bool condition)
    {
        const bool parent = Active();
        const bool on = parent && condition;
        levels_.push_back({parent, on, on});
    }
    /// True when the condition of an {$ELSEIF} at this point decides whether its branch is read:
    /// a level is open, the text around it is read and none of its branches has been taken.
    bool Deciding() const { return !levels_.empty() && levels_.back().ParentActive && !levels_.back().Taken; }
    /// {$ELSEIF}: the next branch is read when Deciding() and `condition` holds.
    void ElseIf(bool condition);
    /// {$ELSE}: the last branch is read when no branch before it was.
    void Else();
    /// {$ENDIF}: closes the innermost level.
    void End()
    {
        if (!levels_.empty())
            levels_.pop_back();
    }
    /// The number of open levels.
    std::size_t Depth() const { return levels_.size(); }

private:
    std::vector<TConditionalState> levels_;
};
