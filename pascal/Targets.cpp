/*
 * Turns a target name into the symbols its compiler predefines, and picks a target from a project
 * file's extension. The symbols sit in constant tables, one shared by a compiler's targets and one
 * for each target. TargetDefines hands both to the caller's TDefines, one AddSetting call per
 * entry, a bare symbol or NAME=value. The target names are spelled in TargetNames as well as in
 * the comparisons of TargetDefines, so a new target has to go into both.
 */
#include "pascal/Targets.h"

#include <cstddef>

namespace {

// What Free Pascal 3.2.2 for x86_64 predefines on every target (its `-va` log), before the
// target's own symbols. The FPC_HAS_FEATURE_ symbols come with the standard run-time library:
// the compiler defines them once it has loaded the system unit, and the reader hides them
// before that point.
constexpr const char* FpcCommon[] = {
    "FPC", "VER3", "VER3_2", "VER3_2_2", "FPC_VERSION=3", "FPC_RELEASE=2", "FPC_PATCH=2",
    "FPC_FULLVERSION=30202", "CONSOLE", "FPC_HAS_WINLIKERESOURCES", "FPC_HAS_OPERATOR_ENUMERATOR",
    "FPC_HAS_CONSTREF", "FPC_STATICRIPFIXED", "FPC_VARIANTCOPY_FIXED", "FPC_DYNARRAYCOPY_FIXED",
    "FPC_HAS_MEMBAR", "FPC_SETBASE_USED", "FPC_HAS_FEATURE_SUPPORT", "CPUX86_64", "CPUAMD64", "CPU64",
    "CPUX64", "CPUINT64", "FPC_HAS_INTERNAL_ABS_LONG", "FPC_HAS_INTERNAL_ABS_INT64",
    "FPC_HAS_UNICODESTRING", "FPC_RTTI_PACKSET1", "FPC_HAS_CPSTRING", "FPC_HAS_RIP_RELATIVE",
    "FPC_HAS_CEXTENDED", "FPC_HAS_RESSTRINITS", "FPC_HAS_INTERNAL_ROX", "FPC_HAS_INTERNAL_SAR",
    "INTERNAL_BACKTRACE", "STR_CONCAT_PROCS", "REGCALL", "ENDIAN_LITTLE", "FPC_LITTLE_ENDIAN",
    "CPUX86_HAS_CMOV", "CPUX86_HAS_SSEUNIT", "CPUX86_HAS_SSE2", "FPC_HAS_TYPE_SINGLE",
    "FPC_HAS_TYPE_DOUBLE", "FPC_HAS_INTERNAL_BSF", "FPC_HAS_INTERNAL_BSR", "FPC_LINK_STATIC",
    "FPC_HAS_INDIRECT_ENTRY_INFORMATION", "FPC_STACKALIGNMENT=16",
    "FPC_HAS_FEATURE_HEAP", "FPC_HAS_FEATURE_INITFINAL", "FPC_HAS_FEATURE_RTTI",
    "FPC_HAS_FEATURE_CLASSES", "FPC_HAS_FEATURE_EXCEPTIONS", "FPC_HAS_FEATURE_EXITCODE",
    "FPC_HAS_FEATURE_ANSISTRINGS", "FPC_HAS_FEATURE_WIDESTRINGS", "FPC_HAS_FEATURE_TEXTIO",
    "FPC_HAS_FEATURE_CONSOLEIO", "FPC_HAS_FEATURE_FILEIO", "FPC_HAS_FEATURE_RANDOM",
    "FPC_HAS_FEATURE_VARIANTS", "FPC_HAS_FEATURE_OBJECTS", "FPC_HAS_FEATURE_DYNARRAYS",
    "FPC_HAS_FEATURE_THREADING", "FPC_HAS_FEATURE_COMMANDARGS", "FPC_HAS_FEATURE_PROCESSES",
    "FPC_HAS_FEATURE_STACKCHECK", "FPC_HAS_FEATURE_DYNLIBS", "FPC_HAS_FEATURE_SOFTFPU",
    "FPC_HAS_FEATURE_OBJECTIVEC1", "FPC_HAS_FEATURE_RESOURCES", "FPC_HAS_FEATURE_UNICODESTRINGS",
};

constexpr const char* FpcLinuxX64[] = {
    "LINUX", "UNIX", "HASUNIX", "CPUATHLON64", "FPUSSE64", "FPC_ABI_DEFAULT", "FPC_HAS_TYPE_EXTENDED",
    "FPC_WIDESTRING_EQUAL_UNICODESTRING",
};

// FPC_HAS_TYPE_EXTENDED stands in the Linux table only: on Win64 Free Pascal has no 80-bit
// Extended, and the type is the same as Double.
constexpr const char* FpcWin64[] = {
    "WIN64", "MSWINDOWS", "WINDOWS", "FPC_WINLIKEWIDESTRING", "FPC_NO_GENERIC_STACK_CHECK",
    "FPC_CURRENCY_IS_INT64", "FPC_COMP_IS_INT64", "FPC_USE_TLS_DIRECTORY", "FPC_USE_WIN64_SEH",
    "FPC_HAS_INDIRECT_VAR_ACCESS",
};

// Delphi 12: symbols and the two constants conditional expressions compare with.
constexpr const char* DelphiCommon[] = {
    "MSWINDOWS", "CONDITIONALEXPRESSIONS", "UNICODE", "DCC", "VER360", "ASSEMBLER", "NATIVECODE",
    "CompilerVersion=36", "RTLVersion=36",
};

constexpr const char* DelphiWin32[] = {"WIN32", "CPUX86", "CPU386", "CPU32BITS", "UNDERSCOREIMPORTNAME"};
// No WIN32 here: code for either Windows target tests MSWINDOWS, which comes from DelphiCommon.
constexpr const char* DelphiWin64[] = {"WIN64", "CPUX64", "CPU64BITS"};

// Taking the array by reference keeps its length N, so the tables need neither a count nor a null
// at the end.
template <std::size_t N>
void AddAll(const char* const (&settings)[N], TDefines& into)
{
    for (const char* s : settings)
        into.AddSetting(s);
}

// Only `s` is folded, and only A to Z, so `tail` must be given in lower case. "App.DPR" with
// ".dpr" compares from index 7 - 4 = 3 and matches.
bool EndsWithNoCase(std::string_view s, std::string_view tail)
{
    // Keeps the unsigned subtraction below from wrapping when `s` is the shorter one.
    if (s.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = s[s.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != tail[i])
            return false;
    }
    return true;
}

} // namespace

const std::vector<std::string>& TargetNames()
{
    static const std::vector<std::string> names = {"fpc-linux-x86_64", "fpc-win64", "delphi-win32", "delphi-win64", "none"};
    return names;
}

// Names match exactly, letter case included. For an unknown one `into` is left untouched, as no
// table is added before the false.
bool TargetDefines(std::string_view target, TDefines& into)
{
    if (target == "fpc-linux-x86_64") {
        AddAll(FpcCommon, into);
        AddAll(FpcLinuxX64, into);
    } else if (target == "fpc-win64") {
        AddAll(FpcCommon, into);
        AddAll(FpcWin64, into);
    } else if (target == "delphi-win32") {
        AddAll(DelphiCommon, into);
        AddAll(DelphiWin32, into);
    } else if (target == "delphi-win64") {
        AddAll(DelphiCommon, into);
        AddAll(DelphiWin64, into);
    } else if (target != "none") {
        // "none" passes this test and returns true with nothing added.
        return false;
    }
    return true;
}

std::string DefaultTarget(std::string_view projectFile)
{
    // The whole extension has to match: "App.dproj" or an empty name gets the Free Pascal target.
    if (EndsWithNoCase(projectFile, ".dpr") || EndsWithNoCase(projectFile, ".dpk"))
        return "delphi-win32";
    return "fpc-linux-x86_64";
}
