#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// What a Pascal token is.
enum class TPascalTokenKind {
    /// The end of the text.
    End,
    /// A word: an identifier or a keyword; `&Name` gives "Name" with `Escaped` set.
    Identifier,
    /// A quoted string; the text is what stands between the outer quotes, '' not yet undone.
    String,
    /// A number: digits, or `$`/`%` followed by digits and letters.
    Number,
    /// One character that is none of the above: ; , . ( ) # and so on.
    Symbol,
    /// A compiler directive {$...} or (*$...*); the text is what follows the `$`, up to the
    /// closing brace or `*)`.
    Directive,
};

/// One token: a view into the tokenizer's text.
struct TPascalToken {
    TPascalTokenKind Kind = TPascalTokenKind::End;
    std::string_view Text;
    bool Escaped = false;
};

/// Which tokens TPascalTokenizer::Next returns besides the end of the text: all of them, or
/// only directives and the identifiers (not escaped with &) whose length is a bit of
/// `WordLengths` and whose first letter, in either case, is one of `FirstLetters` (lower case,
/// four at most). A reader that waits for a few keywords passes over the rest unreturned.
struct TTokenFilter {
    bool All = true;
    std::uint32_t WordLengths = 0;
    std::string_view FirstLetters;
    /// Also the word END (any letter case, not escaped) where a dot may follow it, after blanks
    /// or a comment perhaps: where a module may end. `end;` and `end else` are passed over.
    bool End = false;
    /// Empty, or one lower-case letter for each of FirstLetters: then a word is taken only when
    /// its first two letters, in either case, are FirstLetters[i] and SecondLetters[i] for one i
    /// (the same first letter may stand more than once).
    std::string_view SecondLetters = {};
};

/// Splits Pascal source into tokens, skipping blanks and comments ({ }, (* *), //). A comment
/// or string left open ends at the end of the text; a string also ends at the end of its line,
/// as the compiler reads it. Never throws, never allocates.
class TPascalTokenizer {
public:
    TPascalTokenizer() = default;
    explicit TPascalTokenizer(std::string_view text) : text_(text) {}

    /// The next token. With `nestedComments`, braces inside a { } comment and (* inside a (* *)
    /// comment open a further level that must be closed too (Free Pascal's FPC and OBJFPC modes).
    /// Tokens the filter does not take are passed over.
    TPascalToken Next(bool nestedComments = false, TTokenFilter filter = {});
    /// The offset of the next unread byte.
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

/// `text` with each '' of a string's inside made one '.
std::string UnquotePascalString(std::string_view text);

/// A file's bytes as the tokenizer reads them: up to the first NUL byte, without a UTF-8 byte
/// order mark.
std::string_view PascalSourceText(std::string_view bytes);

/// True when `text` ends with the word END (any letter case, not part of a longer word) and a
/// dot, blanks between and after them only: the end of a module.
bool EndsWithEndDot(std::string_view text);

/// The leading word of `s` (ASCII letters, digits, underscores), and in `rest` what follows it:
/// how a directive's name and the names in its argument are read.
std::string_view LeadingWord(std::string_view s, std::string_view& rest);

/// True when `word` is `upper` in any ASCII letter case; `upper` holds capital letters only.
inline bool SameKeyword(std::string_view word, std::string_view upper)
{
    if (word.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((static_cast<unsigned char>(word[i]) & 0xDF) != static_cast<unsigned char>(upper[i]))
            return false;
    return true;
}
