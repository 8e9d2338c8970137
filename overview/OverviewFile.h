#pragma once
#include "scanner/UnitTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// The bytes of an overview file for `tree`: one line per node in tree order, as many tabs
/// as the node's level, the node's text byte for byte, CR LF. An empty tree gives no bytes.
std::string OverviewBytes(const TUnitTree& tree);

/// Hands the overview of `tree` to `sink` piece by piece (indents, texts, line ends), without
/// building it in memory: a tree thousands of levels deep makes an overview of gigabytes. The
/// pieces stay valid while the tree is unchanged.
void WriteOverview(const TUnitTree& tree, const std::function<void(std::string_view)>& sink);
/// WriteOverview of the nodes after `last` in tree order (all of them when `last` is null).
void WriteOverviewAfter(const TUnitTree& tree, const TTreeNode* last, const std::function<void(std::string_view)>& sink);
/// The line of one node of an overview, piece by piece: `level` tabs, `text`, CR LF. The pieces
/// are valid while `text` is.
void WriteOverviewLine(std::size_t level, std::string_view text, const std::function<void(std::string_view)>& sink);

/// Creates or replaces the file `name` with the overview of `tree`. Throws "Cannot create
/// file NAME" (nothing written) or "Stream write error" (the old file kept).
void WriteOverviewFile(const TUnitTree& tree, const std::string& name);

/// Reads an overview piece by piece: the bytes of a file in pieces of any size, then Finish.
/// Only the text of the line being read is held (its indent is counted, not kept), so memory
/// grows with the nodes, not with the file: a tree thousands of levels deep has an overview of
/// gigabytes, nearly all of it indents.
///
/// The rules: a line's level is the number of tabs or blanks it starts with; a line one level
/// below the line before is its child, a line at the same or a higher level follows the
/// ancestor at its level; the first line is a top-level node however far it is indented. A
/// line ends at CR LF, CR or LF; a NUL byte ends the text.
class TOverviewReader {
public:
    /// Reads into `tree`, which must be empty; nodes get icon 0 and no record.
    explicit TOverviewReader(TUnitTree& tree) : tree_(tree) {}
    /// Reads the next bytes. A line indented more than one level below the line before it
    /// raises "Invalid level (L) for item "TEXT""; the nodes of the lines before it stay.
    void Feed(std::string_view bytes);
    /// Ends a last line that has no line end.
    void Finish();

private:
    void EndLine();

    TUnitTree& tree_;
    TTreeNode* previous_ = nullptr;
    std::size_t previousLevel_ = 0;
    /// The line being read: its level so far, its text so far.
    std::size_t level_ = 0;
    std::string text_;
    bool inIndent_ = true;
    /// Some byte of the line being read has come (a last line without a line end counts).
    bool lineStarted_ = false;
    /// The last byte was a CR: an LF right after it ends no further line.
    bool afterCr_ = false;
    /// A NUL byte came: the rest is not text.
    bool ended_ = false;
};

/// Replaces every node of `tree` by the nodes of the overview text `bytes`, by the rules of
/// TOverviewReader. On "Invalid level" the nodes of the lines before it stay.
void ReadOverviewText(TUnitTree& tree, std::string_view bytes);

/// Told, after each piece of a file read, how many bytes are read and the file's size (0 when
/// unknown); returning false stops the read.
using TReadProgress = std::function<bool(std::uint64_t read, std::uint64_t size)>;

/// Reads the overview file `name` into `tree` as ReadOverviewText does, piece by piece (memory
/// grows with the nodes, not with the file). A file that cannot be opened or read raises
/// "Cannot open file NAME" and leaves the tree unchanged; so does a read stopped by
/// `progress`, which then returns false. On "Invalid level" the nodes before it replace the tree.
bool ReadOverviewFile(TUnitTree& tree, const std::string& name, const TReadProgress& progress = {});
