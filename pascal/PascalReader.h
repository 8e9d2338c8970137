#pragma once
#include "pascal/Defines.h"
#include "pascal/PascalTokenizer.h"

#include <cstddef>

#include <string>
#include <string_view>

/// What reading one file finds, told in the order it stands in the file (include files read in
/// place).
class IPascalEvents {
public:
    virtual ~IPascalEvents() = default;
    /// A unit named in a uses clause (or the contains clause of a package). `name` is the unit
    /// name as written (dotted, `&` escape removed); `inPath` is the quoted path of
    /// `Name in 'path'`, empty when there is none.
    virtual void Unit(std::string_view name, std::string_view inPath) = 0;
    /// The implementation keyword: the units after it belong to the implementation section.
    virtual void Implementation() = 0;
    /// `class(TForm)`: the file declares a form.
    virtual void Form() = 0;
    /// Finds and reads the include file `name`, as written in {$I name} (no extension added),
    /// named in the file `includer`. A name without an extension is looked for as written, then
    /// with .inc, .pp and .pas added. True with its path and bytes, false when it cannot be
    /// found or read.
    virtual bool LoadInclude(std::string_view name, const std::string& includer, std::string& path,
                             std::string& bytes) = 0;
    /// {$UNITPATH dir}: one folder as written (relative ones as the compiler takes them), for
    /// the units the file being read names after this point.
    virtual void UnitPath(std::string_view folder) { (void)folder; }
    /// {$INCLUDEPATH dir}: one folder as written, for the include files of the file being read.
    virtual void IncludePath(std::string_view folder) { (void)folder; }
    /// The file turned MACPAS mode on or off: its units may then also be Name.p files.
    virtual void MacPasMode(bool on) { (void)on; }
    /// A status line ("Can't load file : NAME").
    virtual void Status(const std::string& message) = 0;
    /// True when every token the compiler reads is to be told (Text), not only what concerns
    /// the uses clauses. Asked once, when the reading starts.
    virtual bool WantsText() const { return false; }
    /// A token the compiler reads, in order (directives and branches not read left out; include
    /// files in place, up to the dot of the module's final `end`). `depth` is 1 for a token of the
    /// file itself, more for one of an include file. The token's text holds until the next call.
    virtual void Text(const TPascalToken& token, std::size_t depth) { (void)token; (void)depth; }
};

/// Reads `text`, the bytes of the file `fileName`, as Pascal tokens and tells `events` about
/// its uses clauses, its implementation keyword, its form declaration and its include files.
/// Conditional compilation starts from `defines`; the file's own {$DEFINE}s and {$UNDEF}s
/// last until its end. The text ends at the first NUL byte. `mode` is the syntax mode the
/// compiler starts each file in, as its -M option names it ("objfpc", "delphi", ...); empty for
/// the compiler's own default.
void ReadPascalUses(std::string_view text, const std::string& fileName, const TDefines& defines,
                    IPascalEvents& events, std::string_view mode = {});
