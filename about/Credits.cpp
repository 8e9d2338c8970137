/*
 * Holds the text the About window scrolls and hands it out by reference. The order of the entries
 * carries meaning: a single or double rule is drawn as wide as the line just before it, so a rule
 * entry must stay directly under the text it underlines. Each entry becomes one row on screen and
 * is not wrapped, so long sentences are broken by hand over several entries.
 */
#include "about/Credits.h"

const std::vector<std::string>& CreditsLines() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it. The frame loop stops before the last entry, so an
    // empty one closes the list and no text is lost.
    static const std::vector<std::string> lines = {
        "", "", "", "", "", "", "", "", "", "", "", "", "",  // 0 to 12
        "<[BON]>Veltrane Software<[BOFF]>",
        "<[DOUBLELINE]>",
        "",
        "Copyright (c) 2001 Veltrane Software",
        "<[SINGLELINE]>",
        "",
        "Agreement",
        "<[DOUBLELINE]>",
        "By using this program you agree to these terms:",
        "<[BULLET]>You may use it free of charge for",
        "  private work and for commercial work.",
        "<[BULLET]>You may give away copies, unchanged",
        "  and with this notice, but not sell them.",
        "<[BULLET]>You use it at your own risk; nobody",
        "  owes you support or updates for it.",
        "",
        "<[FULLLINE]>",
        "Disclaimer",
        "<[DOUBLELINE]>",
        "<[BON]>Veltrane Software<[BOFF]> provides this program",  // 32
        "as it is, without warranty of any kind,",
        "stated or implied, including fitness for a",
        "particular purpose. The whole risk of its",
        "use lies with you.",
        "",
        "<[BON]>You<[BOFF]> alone judge whether a unit tree is",  // 38
        "complete: the scan reads uses clauses line",
        "by line and parses no source.",
        "",
        "<[BON]>Veltrane Software<[BOFF]> shall in no event be",  // 42
        "liable for any damage, loss of data, loss",
        "of profit or other loss that arises from",
        "the use of this program or from being",
        "unable to use it, even when told that such",
        "damage may occur. Where the law does not",
        "allow this limit, it applies as far as the",
        "law permits.",
        "",
        "Names of products mentioned here are the",  // 51
        "marks of their owners. This notice stays",
        "with every copy of the program, and no part",
        "of it may be removed or changed.",
        "",
        "<[BON]>Thank you for using Quillmont!<[BOFF]>",  // 56
        "                 <[BON]>Veltrane Software<[BOFF]>",
        "",
        "",
    };
    return lines;
}
