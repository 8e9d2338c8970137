#pragma once
#include "core/TextLines.h"

/// The lines of the file loaded last, with at most one selected line: the scanner's read
/// cursor, shown by the window's current-file list.
struct TLineBuffer {
    TLines Lines;
    /// Index of the selected line, 0-based; -1 when no line is selected.
    long Selected = -1;

    /// Replaces every line; afterwards no line is selected.
    void Load(TLines lines)
    {
        RecycleLines(std::move(Lines));
        Lines = std::move(lines);
        Selected = -1;
    }
    long Count() const { return static_cast<long>(Lines.size()); }
};
