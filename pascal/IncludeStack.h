#pragma once
#include "pascal/PascalTokenizer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Finds and reads the include file `name`, as written in {$I name}, named in the file
/// `includer`: true with its path and bytes, false when it cannot be found or read (as
/// IPascalEvents::LoadInclude).
using TIncludeLoader =
    std::function<bool(std::string_view name, const std::string& includer, std::string& path, std::string& bytes)>;

/// One file being read: the file itself at the bottom of the stack, an include file above it.
struct TIncludeFrame {
    std::string Bytes; ///< empty for the file itself, whose text the caller holds
    std::string Path;
    TPascalTokenizer Tokens;
};

/// The files being read, the innermost include file on top: each include file is read in place
/// of its {$I} and its end returns to the file that named it. Bounded: includes nested more than
/// 64 deep, more than 10,000 include files read for one file, or 256 MiB of them are not read
/// (a file including itself).
class TIncludeStack {
public:
    /// Starts reading the file `fileName` from its bytes `text`, which the caller keeps while
    /// the stack is used; the text ends at its first NUL byte, a UTF-8 byte order mark is skipped.
    void Start(std::string_view text, const std::string& fileName);
    /// The tokens of the file on top.
    TPascalTokenizer& Tokens() { return frames_.back()->Tokens; }
    /// The path of the file on top, as the loader gave it (the file's own name at the bottom).
    const std::string& Path() const { return frames_.back()->Path; }
    /// The number of files being read: 1 for the file itself.
    std::size_t Depth() const { return frames_.size(); }
    /// Leaves the include file on top, whose end was reached. False at the bottom: the file
    /// itself has ended.
    bool Leave();
    /// {$I argument} or {$INCLUDE argument}: reads the file it names, quoted or up to the first
    /// blank, on top of the stack. A name starting with % names text the compiler makes up and
    /// no file; in a name starting with *, the star stands for the name of the file on top
    /// without its extension. False when the file cannot be read: `missing` is then its name as
    /// first looked for, with .inc added to a name without an extension.
    bool Include(std::string_view argument, const TIncludeLoader& load, std::string& missing);

private:
    std::vector<std::unique_ptr<TIncludeFrame>> frames_;
    std::size_t loads_ = 0;
    std::size_t bytes_ = 0;
};
