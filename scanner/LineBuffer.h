#pragma once
#include "core/TextLines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The lines of the file loaded last, with at most one selected line: the scanner's read
/// cursor, shown by the window's current-file list. A file loaded as bytes is split into views
/// of its lines at once; lines as strings are made only when asked for.
class TLineBuffer {
public:
    TLineBuffer() = default;
    // The views point into this buffer's own strings.
    TLineBuffer(const TLineBuffer&) = delete;
    TLineBuffer& operator=(const TLineBuffer&) = delete;

    /// Index of the selected line, 0-based; -1 when no line is selected.
    long Selected = -1;
    /// How many times lines were loaded: a view compares it to know whether to show them again.
    std::uint64_t Loads = 0;

    /// Replaces every line (and the bytes they were split from); afterwards no line is selected.
    void Load(TLines lines, std::string text = {})
    {
        RecycleLines(std::move(lines_));
        lines_ = std::move(lines);
        linesMade_ = true;
        text_ = std::move(text);
        views_.assign(lines_.begin(), lines_.end());
        Selected = -1;
        ++Loads;
    }
    /// Replaces every line with the lines of a file's bytes, split as SplitLines splits them,
    /// and hands back in `text` the bytes loaded before, so that their storage can be filled
    /// again by the next read.
    void SwapInText(std::string& text)
    {
        RecycleLines(std::move(lines_));
        linesMade_ = false;
        text_.swap(text);
        SplitLineViews(text_, views_);
        Selected = -1;
        ++Loads;
    }
    /// The bytes loaded last, empty when lines were loaded without them.
    const std::string& Text() const { return text_; }
    /// The lines, each a view of its bytes.
    const std::vector<std::string_view>& LineViews() const { return views_; }
    /// The lines as strings.
    const TLines& Lines() const
    {
        if (!linesMade_) {
            lines_ = SplitLines(text_);
            linesMade_ = true;
        }
        return lines_;
    }
    long Count() const { return static_cast<long>(views_.size()); }

private:
    std::string text_;
    std::vector<std::string_view> views_;
    mutable TLines lines_;
    mutable bool linesMade_ = true;
};
