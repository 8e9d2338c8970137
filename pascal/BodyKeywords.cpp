#include "pascal/BodyKeywords.h"

namespace {

struct TBodyKeywordName {
    std::string_view Upper;
    TBodyKeyword Keyword;
};

constexpr TBodyKeywordName BodyKeywords[] = {
    {"END", TBodyKeyword::End},         {"USES", TBodyKeyword::Uses},         {"CLASS", TBodyKeyword::Class},
    {"TFORM", TBodyKeyword::TForm},     {"PACKAGE", TBodyKeyword::Package},   {"CONTAINS", TBodyKeyword::Contains},
    {"IMPLEMENTATION", TBodyKeyword::Implementation},
};

constexpr std::uint32_t KeywordLengths()
{
    std::uint32_t lengths = 0;
    for (const TBodyKeywordName& k : BodyKeywords)
        lengths |= 1u << k.Upper.size();
    return lengths;
}

constexpr std::uint32_t Lengths = KeywordLengths();

} // namespace

TBodyKeyword BodyKeywordOf(std::string_view word)
{
    if (word.size() >= 32 || !(Lengths >> word.size() & 1))
        return TBodyKeyword::None;
    for (const TBodyKeywordName& k : BodyKeywords)
        if (SameKeyword(word, k.Upper))
            return k.Keyword;
    return TBodyKeyword::None;
}

TBodyKeywordFilter::TBodyKeywordFilter(TBodyKeywordSet keywords)
{
    for (const TBodyKeywordName& k : BodyKeywords) {
        if (!keywords.Has(k.Keyword))
            continue;
        if (k.Keyword == TBodyKeyword::End) {
            end_ = true;
            continue;
        }
        lengths_ |= 1u << k.Upper.size();
        const char letter = static_cast<char>(k.Upper[0] | 0x20);
        if (std::string_view(letters_, letterCount_).find(letter) == std::string_view::npos)
            letters_[letterCount_++] = letter;
    }
}
