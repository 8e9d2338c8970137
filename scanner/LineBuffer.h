#pragma once
#include "core/TextLines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The lines of the file loaded last, with at most one selected line: the scanner's read
/// cursor, shown by the window's current-file list. A file loaded as bytes is split into views
/// of its lines, and lines as strings made, only when asked for.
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
        length_ = text_.size();
        views_.assign(lines_.begin(), lines_.end());
        viewsMade_ = true;
        Selected = -1;
        ++Loads;
    }
    /// Replaces every line with the lines of a file's bytes, split as SplitLines splits them,
    /// and hands back in `text` the bytes loaded before, so that their storage can be filled
    /// again by the next read.
    void SwapInText(std::string& text) { SwapInText(text, text.size()); }
    /// As SwapInText, with the file's bytes the first `length` bytes of `storage` (ReadFileInto);
    /// the storage handed back keeps its whole size.
    void SwapInText(std::string& storage, std::size_t length)
    {
        RecycleLines(std::move(lines_));
        linesMade_ = false;
        text_.swap(storage);
        length_ = length;
        viewsMade_ = false;
        count_ = -1;
        Selected = -1;
        ++Loads;
    }
    /// The bytes loaded last, empty when lines were loaded without them.
    std::string_view Text() const { return std::string_view(text_.data(), length_); }
    /// The lines, each a view of its bytes.
    const std::vector<std::string_view>& LineViews() const
    {
        if (!viewsMade_) {
            SplitLineViews(Text(), views_);
            viewsMade_ = true;
        }
        return views_;
    }
    /// The lines as strings.
    const TLines& Lines() const
    {
        if (!linesMade_) {
            lines_ = SplitLines(Text());
            linesMade_ = true;
        }
        return lines_;
    }
    /// Tells the number of lines of the bytes loaded, counted as they were read (as CountLines
    /// counts them), so that Count need not count them again.
    void KnowCount(long count)
    {
        if (!viewsMade_)
            count_ = count;
    }
    long Count() const
    {
        if (viewsMade_)
            return static_cast<long>(views_.size());
        if (count_ < 0)
            count_ = static_cast<long>(CountLines(Text()));
        return count_;
    }

private:
    /// The bytes are the first length_ of text_'s.
    std::string text_;
    std::size_t length_ = 0;
    mutable std::vector<std::string_view> views_;
    mutable bool viewsMade_ = true;
    mutable long count_ = -1;
    mutable TLines lines_;
    mutable bool linesMade_ = true;
};
