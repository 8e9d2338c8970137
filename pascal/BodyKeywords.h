#pragma once
#include "pascal/PascalTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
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

/// The body keywords by name (capitals), shortest first.
struct TBodyKeywordName {
    std::string_view Upper;
    TBodyKeyword Keyword;
};
inline constexpr TBodyKeywordName BodyKeywordNames[] = {
    {"END", TBodyKeyword::End},         {"USES", TBodyKeyword::Uses},         {"CLASS", TBodyKeyword::Class},
    {"TFORM", TBodyKeyword::TForm},     {"PACKAGE", TBodyKeyword::Package},   {"CONTAINS", TBodyKeyword::Contains},
    {"IMPLEMENTATION", TBodyKeyword::Implementation},
};

namespace body_keywords_detail {
constexpr std::size_t Count = std::size(BodyKeywordNames);
constexpr std::size_t MaxLength = 15;
// For each length, the index of the first name of that length, or Count when there is none.
struct TByLength {
    std::uint8_t First[MaxLength + 1];
};
constexpr bool ShortestFirst()
{
    for (std::size_t i = 1; i < Count; ++i)
        if (BodyKeywordNames[i].Upper.size() < BodyKeywordNames[i - 1].Upper.size())
            return false;
    return true;
}
static_assert(ShortestFirst() && BodyKeywordNames[Count - 1].Upper.size() <= MaxLength);
constexpr TByLength MakeByLength()
{
    TByLength t{};
    for (std::size_t n = 0; n <= MaxLength; ++n)
        t.First[n] = Count;
    for (std::size_t i = Count; i-- > 0;)
        t.First[BodyKeywordNames[i].Upper.size()] = static_cast<std::uint8_t>(i);
    return t;
}
inline constexpr TByLength ByLength = MakeByLength();
} // namespace body_keywords_detail

/// The body keyword `word` is, in any letter case; None for any other word.
inline TBodyKeyword BodyKeywordOf(std::string_view word)
{
    using namespace body_keywords_detail;
    if (word.size() > MaxLength)
        return TBodyKeyword::None;
    for (std::size_t i = ByLength.First[word.size()]; i < Count && BodyKeywordNames[i].Upper.size() == word.size(); ++i)
        if (SameKeyword(word, BodyKeywordNames[i].Upper))
            return BodyKeywordNames[i].Keyword;
    return TBodyKeyword::None;
}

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
/// by their lengths and first two letters. Holds the letters the filter refers to: keep it in
/// place while its filter is used.
class TBodyKeywordFilter {
public:
    TBodyKeywordFilter() = default;
    explicit TBodyKeywordFilter(TBodyKeywordSet keywords);
    TTokenFilter Filter() const
    {
        return {false, lengths_, std::string_view(letters_, letterCount_), end_, std::string_view(seconds_, letterCount_)};
    }

private:
    std::uint32_t lengths_ = 0;
    // The first and second letters of each keyword but END, lower case.
    char letters_[8] = {};
    char seconds_[8] = {};
    std::size_t letterCount_ = 0;
    bool end_ = false;
};
