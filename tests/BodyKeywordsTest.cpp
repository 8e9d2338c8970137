#include "pascal/BodyKeywords.h"

#include <gtest/gtest.h>

#include <string>

TEST(BodyKeywordsTest, KnowsTheKeywordsInAnyLetterCase)
{
    using K = TBodyKeyword;
    struct Case { const char* word; K keyword; };
    const Case cases[] = {
        {"end", K::End}, {"Uses", K::Uses}, {"CLASS", K::Class}, {"tForm", K::TForm}, {"package", K::Package},
        {"contains", K::Contains}, {"Implementation", K::Implementation}, {"ends", K::None}, {"use", K::None},
        {"classes", K::None}, {"implementations", K::None}, {"", K::None}, {"begin", K::None},
        {"a_word_longer_than_thirty_two_letters", K::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(BodyKeywordOf(c.word), c.keyword);
    }
}

// The filter is coarse: it returns every word with the length and the first two letters of one
// of the set's keywords (Clear, Usesx), and the reader looks at each word it returns; words with
// only the first letter of one (unit, Class_, cuba) are passed over.
TEST(BodyKeywordsTest, FilterPassesOverWordsThatCannotBeTheSetsKeywords)
{
    const std::string text = "unit U; {$I x} uses A; type T = class(TForm) end; Clear cuba Class_ contains Implementation "
                             "&uses Usesx end end. ";
    struct Case { const char* name; TBodyKeywordSet set; const char* returned; };
    const Case cases[] = {
        {"uses and class", TBodyKeywordSet().With(TBodyKeyword::Uses).With(TBodyKeyword::Class), "I x|uses|class|Clear|Usesx|"},
        {"with contains and implementation",
         TBodyKeywordSet().With(TBodyKeyword::Uses).With(TBodyKeyword::Contains).With(TBodyKeyword::Implementation),
         "I x|uses|contains|Implementation|"},
        {"END only where a dot may follow it", TBodyKeywordSet().With(TBodyKeyword::End), "I x|end|"},
        {"class and contains share a first letter, END too",
         TBodyKeywordSet().With(TBodyKeyword::Class).With(TBodyKeyword::Contains).With(TBodyKeyword::End),
         "I x|class|Clear|contains|end|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBodyKeywordFilter filter(c.set);
        TPascalTokenizer tokens(text);
        std::string returned;
        for (TPascalToken t = tokens.Next(false, filter.Filter()); t.Kind != TPascalTokenKind::End;
             t = tokens.Next(false, filter.Filter()))
            returned += std::string(t.Text) + '|';
        EXPECT_EQ(returned, c.returned);
    }
}
