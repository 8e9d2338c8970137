#pragma once
// Units a file names in a uses clause without needing them, found from the files a scan read:
// each file is read again for what it declares and refers to (pascal/UnitSymbols), and each of
// its used units whose file was read is judged (pascal/NameUses).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLibrarySources;
class TScanner;

/// What is said of one use.
enum class TUnusedKind : std::uint8_t {
    NotUsed,            ///< none of the unit's names is referred to, and it runs no code of its own
    InitializationOnly, ///< none of its names is referred to, but it runs code when it starts or ends
    CouldMove,          ///< named in the interface, its names referred to in the implementation only
};
/// "not used", "used for its initialization only", "could move to implementation".
const char* UnusedKindText(TUnusedKind kind);

/// One use judged.
struct TUnusedUse {
    std::string File; ///< the file naming the unit, as the scan read it
    std::size_t Line = 0;
    std::string Unit; ///< the unit as the file names it
    TUnusedKind Kind = TUnusedKind::NotUsed;
};

/// What the pass found.
struct TUnusedUnits {
    /// Sorted by file, then line.
    std::vector<TUnusedUse> Uses;
    std::size_t FilesRead = 0;
    /// Uses of units whose file was not read (library units, units not found): never judged.
    std::size_t UsesNotJudged = 0;
    /// What the pass read (every file's declarations and names), freed with the last copy of
    /// this: freeing it takes a while, which a program about to end may skip by keeping a copy,
    /// and a window may spend on the thread that ran the pass.
    std::shared_ptr<const void> Read;
    /// The progress call asked to stop: nothing was judged.
    bool Cancelled = false;
};

/// Told, from any thread, how many files are done (read, then judged) of how many are known so
/// far; returning false stops the pass.
using TUnusedProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

/// Reads every Pascal file of the scanner's last build (its defines, mode and include look-up)
/// and judges each use of a unit whose file was read, or, for a Free Pascal target, whose
/// source the installed compiler's sources hold (TLibrarySources).
TUnusedUnits FindUnusedUnits(TScanner& scanner, const TUnusedProgress& progress = {});
/// The same with the library's sources given (none when null).
TUnusedUnits FindUnusedUnits(TScanner& scanner, const TLibrarySources* librarySources,
                             const TUnusedProgress& progress = {});

/// One line a use: "FILE(LINE): unit X not used" (or the other kinds' texts).
std::string UnusedUnitsText(const TUnusedUnits& found);
/// {"unused": [{"file": ..., "line": N, "unit": ..., "kind": "not used"}, ...]}
std::string UnusedUnitsJson(const TUnusedUnits& found);
