#pragma once
#include "scanner/UsesReader.h"

#include <cstddef>
#include <string>
#include <string_view>

/// The line rules: a clause starts with "uses " in column one (or the four letters alone on
/// their line) and runs to the first line holding a semicolon; its lines are split at quotes,
/// commas and semicolons. "implementation" and "class(TForm)" count anywhere outside a clause's
/// lines after its first, in any letter case.
class TLineUsesReader final : public IUsesReader {
public:
    void ReadUses(const TUsesSource& source, IUsesEvents& events) override;
    /// The number of lines of the text read last (as CountLines counts them): they are counted
    /// as its bytes are searched.
    std::size_t LinesRead() const { return lines_; }

    /// 1 when `line` starts a uses clause ("uses " in column 1, or the four letters alone,
    /// any letter case), otherwise -1.
    static long UsesKeywordPos(std::string_view line);
    /// Reads the uses clause whose first line starts at byte `start` of `text`; returns where
    /// the line after the clause's last line starts. A clause ends at the first line holding a
    /// semicolon, or at the end of the text.
    std::size_t ReadUsesClause(std::string_view text, std::size_t start, IUsesEvents& events);
    /// Hands the unit names of one line of a clause to `events`: a quoted name as a file unit
    /// (the rest of the line dropped), names between commas and before a semicolon, and a last
    /// name with no separator after it when it looks like one.
    void ParseUsesLine(std::string_view line, IUsesEvents& events);

private:
    /// Where a name without its comments is put together.
    std::string nameBuffer_;
    std::size_t lines_ = 0;
};

/// `name` without its Pascal comments ({...}, (*...*), // to the end), trimmed; a comment left
/// open runs to the end of the text. Built in `buffer` when the name holds a comment, so the
/// view is valid while `name` and `buffer` are.
std::string_view NameWithoutComments(std::string_view name, std::string& buffer);
