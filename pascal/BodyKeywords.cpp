#include "pascal/BodyKeywords.h"

TBodyKeywordFilter::TBodyKeywordFilter(TBodyKeywordSet keywords)
{
    for (const TBodyKeywordName& k : BodyKeywordNames) {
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
