// The Pascal syntax mode: the tokenizer, the conditional evaluator and the uses reader with
// its include files, on any bytes.
//
// Input layout: the file's text, then any number of parts, each a line "==== NAME" followed by
// its bytes: an include file served by that name (letter case and folders ignored), or, for
// the name "defines", settings lines ("NAME" or "NAME=VALUE") added to the target's symbols.
#include "FuzzSupport.h"

#include "pascal/PascalExpression.h"
#include "pascal/PascalReader.h"
#include "pascal/PascalTokenizer.h"
#include "pascal/Targets.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

/// Beyond this size an input is passed over: include files may be read thousands of times.
constexpr std::size_t kMaxInput = 8192;

// Drops everything up to the last slash or backslash, then lowers ASCII letters, so "Sub\Defs.INC"
// and "defs.inc" compare equal. A name that ends in a separator folds to an empty string.
std::string FoldedFileName(std::string_view name)
{
    const std::size_t slash = name.find_last_of("/\\");
    std::string out(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Answers the reader's callbacks from the parts of the input and aborts as soon as a callback
// breaks a rule. It holds a reference to the vector of parts, which must therefore outlive it.
class TEvents : public IPascalEvents {
public:
    explicit TEvents(const std::vector<TFuzzPart>& parts) : parts_(parts) {}

    void Unit(std::string_view name, std::string_view) override
    {
        FUZZ_CHECK(!name.empty(), "a unit has a name");
        FUZZ_CHECK(name.front() != '.' && name.back() != '.', "a dotted name neither starts nor ends with a dot");
        ++units;
    }
    void Implementation() override { ++implementations; }
    void Form() override {}
    bool LoadInclude(std::string_view name, const std::string& includer, std::string& path, std::string& bytes) override
    {
        FUZZ_CHECK(!name.empty(), "an include file has a name");
        FUZZ_CHECK(!includer.empty(), "an include is named in a file");
        const std::string wanted = FoldedFileName(name);
        // Starts at 1 because part 0 is the Pascal text itself: its empty name would match a
        // request such as "sub/", which folds to nothing. When two parts fold to the same name,
        // the first one is served.
        for (std::size_t i = 1; i < parts_.size(); ++i)
            if (FoldedFileName(parts_[i].name) == wanted) {
                // The path uses the part's own spelling, not the requested one, and the prefix
                // keeps it non-empty even for a part without a name.
                path = "inc/" + parts_[i].name;
                bytes.assign(parts_[i].bytes);
                return true;
            }
        return false;
    }
    void UnitPath(std::string_view folder) override { FUZZ_CHECK(!folder.empty(), "a unit folder is not empty"); }
    void IncludePath(std::string_view folder) override { FUZZ_CHECK(!folder.empty(), "an include folder is not empty"); }
    void MacPasMode(bool on) override
    {
        // Since macPas starts as false, the first call has to switch the mode on, and later calls
        // have to alternate.
        FUZZ_CHECK(on != macPas, "MACPAS mode is told when it changes");
        macPas = on;
    }
    void Status(const std::string& message) override
    {
        FUZZ_CHECK(message.rfind("Can't load file : ", 0) == 0, "a status line names a file");
    }

    bool macPas = false;

    std::size_t units = 0;
    std::size_t implementations = 0;

private:
    const std::vector<TFuzzPart>& parts_;
};

// Runs the tokenizer to its End token and checks its progress at each step. `position` holds where
// the previous token ended, so it bounds the next token from below.
void CheckTokens(std::string_view text, bool nested)
{
    TPascalTokenizer tokens(text);
    std::size_t count = 0;
    std::size_t position = 0;
    for (;;) {
        const TPascalToken t = tokens.Next(nested);
        // Equality is allowed here because the End token may take no bytes; the stricter check
        // comes after the loop has left on End.
        FUZZ_CHECK(tokens.Position() >= position && tokens.Position() <= text.size(), "the tokenizer moves forward");
        if (t.Kind == TPascalTokenKind::End)
            break;
        FUZZ_CHECK(tokens.Position() > position, "each token takes bytes");
        // Compares pointers, not contents, so a copied text would fail. With position 3 before and
        // 8 after, the text must lie within bytes 3 to 7; it may be shorter, which leaves room for
        // skipped blanks.
        FUZZ_CHECK(t.Text.data() >= text.data() + position && t.Text.data() + t.Text.size() <= text.data() + tokens.Position(),
                   "a token is a view of the bytes it took");
        FUZZ_CHECK(t.Kind != TPascalTokenKind::Identifier || !t.Text.empty(), "a word is not empty");
        position = tokens.Position();
        FUZZ_CHECK(++count <= text.size(), "no more tokens than bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<TFuzzPart> parts = SplitFuzzParts(input);
    // Part 0 exists even for an empty input, since SplitFuzzParts adds the unnamed part before it
    // looks for others.
    const std::string_view text = parts[0].bytes;

    CheckTokens(text, false);
    CheckTokens(text, true);

    TDefines defines;
    const std::vector<std::string>& targets = TargetNames();
    // The input's size picks the target, so a saved input replays with the same symbols. The call
    // inside the check also fills `defines`, which everything below uses.
    FUZZ_CHECK(TargetDefines(targets[size % targets.size()], defines), "every listed target is known");
    for (const TFuzzPart& part : parts)
        if (part.name == "defines")
            for (std::string_view rest = part.bytes; !rest.empty();) {
                // A last line without a line end makes find return npos, which min turns into the
                // rest's length. For "A\nB" the first pass drops two bytes and the second drops
                // one, which ends the loop.
                const std::size_t end = std::min(rest.find('\n'), rest.size());
                defines.AddSetting(rest.substr(0, end));
                rest.remove_prefix(std::min(rest.size(), end + 1));
            }

    // The whole text as the expression of an {$IF}: evaluated the same twice, whatever it is.
    const TSymbolLookup lookup = [&](std::string_view name) { return defines.ValueOf(name); };
    TConditionScope scope;
    // The answers depend on the name's length alone (6 letters give 6, 4 letters give -1), so
    // evaluating twice can be compared.
    scope.Declared = [](std::string_view name) { return name.size() % 3 == 0 ? static_cast<int>(name.size()) : -1; };
    scope.Macro = [](std::string_view name) { return name.size() % 2 == 0; };
    scope.MacPas = size % 2 == 0;
    const std::string_view firstLine = text.substr(0, std::min(text.find('\n'), text.size()));
    FUZZ_CHECK(EvaluatePascalCondition(firstLine, lookup, scope) == EvaluatePascalCondition(firstLine, lookup, scope),
               "an expression has one value");
    FUZZ_CHECK(EvaluatePascalValue(firstLine, lookup, scope) == EvaluatePascalValue(firstLine, lookup, scope),
               "a {$SETC} expression has one value");
    // Here the text keeps its line ends and no scope is passed; the result is dropped, as the call
    // only has to finish.
    EvaluatePascalCondition(text, lookup);

    static const char* const Modes[] = {"", "objfpc", "delphi", "tp", "macpas", "iso", "extendedpascal", "delphiunicode", "FPC"};
    TEvents events(parts);
    // Size also picks the file name and the mode: 12 gives "Demo.dpr" with "tp". As there are nine
    // modes, a given mode always comes with the same file name.
    ReadPascalUses(text, size % 3 == 0 ? "Demo.dpr" : "Unit1.pas", defines, events, Modes[size % std::size(Modes)]);
    FUZZ_CHECK(events.implementations <= 1, "the implementation keyword is told once");
    return 0;
}
