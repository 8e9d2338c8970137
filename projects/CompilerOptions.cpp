/*
 * Splits an option string at blanks and passes the defines and folders it recognises to the
 * settings builder, with the caller's `what` beside each; other options are ignored.
 */
#include "projects/CompilerOptions.h"

#include "core/FileLocator.h"
#include "core/Strings.h"
#include "projects/SettingsBuilder.h"

void ReadCustomOptions(std::string_view options, const std::string& base, TSettingsBuilder& into,
                       const std::string& what, std::string* mode)
{
    std::string text = WithSlashes(options);
    // Tabs and line ends separate options as blanks do.
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    for (const std::string& part : SplitList(text, ' ')) {
        // The size tests here and below skip a bare option: the value must be attached, so "-Fu
        // lib" adds no folder.
        if (part.size() > 2 && part.compare(0, 2, "-d") == 0) {
            std::string define = part.substr(2);
            // "-dLEVEL:=3" is passed on as "LEVEL=3"; a define without := stays as written.
            if (std::size_t assign = define.find(":="); assign != std::string::npos)
                define = define.substr(0, assign) + "=" + define.substr(assign + 2);
            into.Define(define, what);
        } else if (part.size() > 3 && part.compare(0, 3, "-Fu") == 0) {
            into.UnitFolder(AbsoluteIn(base, part.substr(3)), what);
        } else if (part.size() > 3 && part.compare(0, 3, "-Fi") == 0) {
            into.IncludeFolder(AbsoluteIn(base, part.substr(3)), what);
        } else if (part.size() > 2 && part.compare(0, 2, "-M") == 0 && mode) {
            *mode = LowerCase(part.substr(2)); // the last -M given is the one the compiler keeps
        }
    }
}
