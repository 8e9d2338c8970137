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
        // Each keyword by its first two letters: the words a module is full of (Create, Integer,
        // inherited, constructor) are passed over without a stop.
        lengths_ |= 1u << k.Upper.size();
        letters_[letterCount_] = static_cast<char>(k.Upper[0] | 0x20);
        seconds_[letterCount_++] = static_cast<char>(k.Upper[1] | 0x20);
    }
}
