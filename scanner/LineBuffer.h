#pragma once
#include "core/TextLines.h"

#include <cstdint>

/// The lines of the file loaded last, with at most one selected line: the scanner's read
/// cursor, shown by the window's current-file list.
struct TLineBuffer {
    TLines Lines;
    /// The file's bytes as read, which the Pascal syntax reads as tokens.
    std::string Text;
    /// Index of the selected line, 0-based; -1 when no line is selected.
    long Selected = -1;
    /// How many times lines were loaded: a view compares it to know whether to show them again.
    std::uint64_t Loads = 0;

    /// Replaces every line (and the bytes they were split from); afterwards no line is selected.
    void Load(TLines lines, std::string text = {})
    {
        RecycleLines(std::move(Lines));
        Lines = std::move(lines);
        Text = std::move(text);
        Selected = -1;
        ++Loads;
    }
    long Count() const { return static_cast<long>(Lines.size()); }
};
