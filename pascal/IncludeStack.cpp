/*
 * Keeps the files being read as a stack of frames, each with its own tokenizer. Start lays the
 * bottom frame and must come before Tokens or Path, which read the top one. Include pushes a
 * frame, and Leave drops it so that reading resumes in the includer. Include also returns true for
 * a name that pushes nothing.
 */
#include "pascal/IncludeStack.h"
#include "core/Strings.h"

namespace {

// Includes nested deeper than this are not read (a file including itself).
constexpr std::size_t MaxIncludeDepth = 64;
// Bounds on the includes one file may read in all: a file including itself twice would
// otherwise read 2^64 files.
constexpr std::size_t MaxIncludeLoads = 10000;
constexpr std::size_t MaxIncludeBytes = std::size_t(256) << 20;

} // namespace

void TIncludeStack::Start(std::string_view text, const std::string& fileName)
{
    frames_.clear();
    loads_ = 0;
    bytes_ = 0;
    auto main = std::make_unique<TIncludeFrame>();
    main->Path = fileName;
    main->Tokens = TPascalTokenizer(PascalSourceText(text));
    frames_.push_back(std::move(main));
}

bool TIncludeStack::Leave()
{
    if (frames_.size() <= 1)
        return false;
    // Destroys the frame with its bytes and tokenizer, so no reference from Tokens() or Path() may
    // be kept across this call.
    frames_.pop_back();
    return true;
}

bool TIncludeStack::Include(std::string_view argument, const TIncludeLoader& load, std::string& missing)
{
    std::string name;
    if (!argument.empty() && argument[0] == '\'') {
        std::string_view inner = argument.substr(1);
        name = inner.substr(0, inner.find('\''));
    } else {
        std::size_t n = 0;
        while (n < argument.size() && static_cast<unsigned char>(argument[n]) > ' ')
            ++n;
        name = argument.substr(0, n);
    }
    name = std::string(TrimView(name));
    // {$I %DATE%}, {$I %FPCTARGET%}: text the compiler makes up, no file.
    if (name.empty() || name[0] == '%')
        return true;
    // In "src/Foo.pas", "*_x.inc" becomes "Foo_x.inc"; a leading dot is not taken for an
    // extension.
    if (name[0] == '*') {
        const std::string& includer = Path();
        const std::size_t folder = includer.find_last_of("/\\");
        std::string stem = includer.substr(folder == std::string::npos ? 0 : folder + 1);
        if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
            stem.erase(dot);
        name = stem + name.substr(1);
    }
    auto frame = std::make_unique<TIncludeFrame>();
    // Checked before loading, so the last file read may take the total past the byte limit.
    const bool bounded = frames_.size() > MaxIncludeDepth || loads_ >= MaxIncludeLoads || bytes_ >= MaxIncludeBytes;
    if (bounded || !load(name, Path(), frame->Path, frame->Bytes)) {
        // Looks for the dot after the last slash only: "../defs" becomes "../defs.inc".
        const std::size_t slash = name.find_last_of("/\\");
        if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
            name += ".inc";
        missing = std::move(name);
        return false;
    }
    // Leave never lowers these totals; they bound repeated includes as well as nested ones.
    ++loads_;
    bytes_ += frame->Bytes.size();
    frame->Tokens = TPascalTokenizer(PascalSourceText(frame->Bytes));
    frames_.push_back(std::move(frame));
    return true;
}
