#pragma once
#include "pascal/PascalTokenizer.h"

#include <cstdint>
#include <string_view>

/// The keywords that matter to the uses reader in a module's text outside its clauses.
enum class TBodyKeyword : std::uint8_t {
    None,
    End,            ///< END: followed by a dot, the end of the module
    Uses,           ///< USES: a uses clause follows
    Class,          ///< CLASS: `class(TForm)` may follow
    TForm,          ///< TFORM, in `class(TForm)`
    Package,        ///< PACKAGE, as a package's first word
    Contains,       ///< CONTAINS: in a package, the clause of its units follows
    Implementation, ///< IMPLEMENTATION: the units after it belong to that section
};

/// The body keyword `word` is, in any letter case; None for any other word.
TBodyKeyword BodyKeywordOf(std::string_view word);

/// A set of body keywords.
class TBodyKeywordSet {
public:
    constexpr TBodyKeywordSet() = default;
    constexpr TBodyKeywordSet With(TBodyKeyword k) const { return TBodyKeywordSet(bits_ | Bit(k)); }
    constexpr bool Has(TBodyKeyword k) const { return (bits_ & Bit(k)) != 0; }

private:
    constexpr explicit TBodyKeywordSet(std::uint32_t bits) : bits_(bits) {}
    static constexpr std::uint32_t Bit(TBodyKeyword k) { return 1u << static_cast<unsigned>(k); }
    std::uint32_t bits_ = 0;
};

/// The token filter that lets through directives and the words of a set of body keywords and
/// passes over all other tokens: END by TTokenFilter::End (where a dot may follow it), the others
/// by their lengths and first letters. Holds the letters the filter refers to: keep it in place
/// while its filter is used.
class TBodyKeywordFilter {
public:
    TBodyKeywordFilter() = default;
    explicit TBodyKeywordFilter(TBodyKeywordSet keywords);
    TTokenFilter Filter() const { return {false, lengths_, std::string_view(letters_, letterCount_), end_}; }

private:
    std::uint32_t lengths_ = 0;
    char letters_[8] = {};
    std::size_t letterCount_ = 0;
    bool end_ = false;
};
