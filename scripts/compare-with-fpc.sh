#!/usr/bin/env bash
# Compares the unit files quillmont-scan reads in its Pascal syntax with the ones Free Pascal
# reads when it builds the same program (the "Searching file ... found" lines of its -vut log),
# given the same unit folders and the same -d defines. Two programs: Free Pascal's own compiler
# (compiler/pp.pas from fpc-source, -dx86_64) and a Lazarus program with the LCL's nogui
# widgetset (TAChart's nogui demo from lazarus-src).
#
# usage: scripts/compare-with-fpc.sh [QUILLMONT_SCAN] [compiler|lazarus]...
#   QUILLMONT_SCAN  the program to measure (default build/release/cli/quillmont-scan)
#   env KEEP=1      keep the work folder (logs, lists of differing units) and print its name
# Needs the packages of `scripts/install-deps.sh --compare`.
#
# For each program it prints:
#   sources read   the compiler's .pas/.pp files that quillmont-scan read too
#   files matched  the files quillmont-scan read that the compiler read, as a source or as a
#                  precompiled unit (.ppu of the same unit name)
# and lists the files on either side that the other did not read.
set -euo pipefail

scan=$(realpath "${1:-build/release/cli/quillmont-scan}")
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(compiler lazarus)
[ -x "$scan" ] || { echo "missing $scan: build it first (make build)" >&2; exit 1; }
command -v fpc > /dev/null || { echo "fpc missing: run scripts/install-deps.sh --compare" >&2; exit 1; }

fpcver=$(fpc -iV)
fpcsrc=/usr/share/fpcsrc/$fpcver
fpclib=$(dirname "$(dirname "$(fpc -PB)")")/lib/$(uname -m)-linux-gnu/fpc/$fpcver
[ -d "$fpclib" ] || fpclib=/usr/lib/$(uname -m)-linux-gnu/fpc/$fpcver
lazarus=$(ls -d /usr/lib/lazarus/*/ 2>/dev/null | sort -V | tail -1)
lazarus=${lazarus%/}

work=$(mktemp -d /tmp/qm-compare.XXXXXX)
if [ "${KEEP:-0}" = 1 ]; then
    echo "work folder: $work"
else
    trap 'rm -rf "$work"' EXIT
fi

# compare NAME DIR PROGRAM -- FPC_OPTIONS... -- QUILLMONT_DEFINES...
# Unit and include folders are taken from the -Fu/-Fi options (absolute, or relative to DIR).
compare() {
    local name=$1 dir=$2 program=$3
    shift 3
    [ "$1" = -- ] && shift
    local fpcopts=() defines=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do fpcopts+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    defines=("$@")
    local w=$work/$name
    mkdir -p "$w/out" "$w/settings"

    # The compiler's build, its units written to a folder of their own.
    (cd "$dir" && fpc -vut "${fpcopts[@]}" -FU"$w/out" -o"$w/out/program" "$program") > "$w/fpc.log" 2>&1 || true
    if grep -q "Compilation aborted" "$w/fpc.log"; then
        echo "$name: the compiler's build failed (see $w/fpc.log):" >&2
        grep -E "Fatal|Error:" "$w/fpc.log" | head -5 >&2
    fi
    local found=$w/found.txt
    sed -n 's/^Searching file \(.*\)\.\.\. found$/\1/p' "$w/fpc.log" > "$found"
    # Sources as absolute paths (relative ones are relative to the folder fpc ran in).
    # The program itself counts, whatever its extension.
    { grep -iE '\.(pas|pp)$' "$found" | (cd "$dir" && xargs -r -d '\n' realpath -m)
      grep -qxF "$program" "$found" && realpath -m "$dir/$program"
    } | sort -u > "$w/compiler-sources.txt"
    # Units taken precompiled: every .ppu found outside the build's own unit folder.
    grep -iE '\.ppu$' "$found" | grep -v "^$w/out/" | xargs -r -d '\n' -n1 basename |
        sed 's/\.[^.]*$//' | tr 'A-Z' 'a-z' | sort -u > "$w/compiler-ppu.txt"

    # The same folders for quillmont-scan: unit folders, then include folders.
    local o
    for o in "${fpcopts[@]}"; do
        case $o in
        -Fu*) (cd "$dir" && realpath -m "${o#-Fu}") ;;
        esac
    done > "$w/settings/path.dat"
    for o in "${fpcopts[@]}"; do
        case $o in
        -Fi*) (cd "$dir" && realpath -m "${o#-Fi}") ;;
        esac
    done >> "$w/settings/path.dat"
    : > "$w/settings/sysunits.dat"
    local dargs=()
    for o in "${defines[@]}"; do dargs+=(-d "$o"); done
    (cd "$w/settings" && "$scan" --syntax pascal --show-system-units --format json -o "$w/tree.json" \
        "${dargs[@]}" "$dir/$program") 2> "$w/scan.err" || true
    { realpath -m "$dir/$program"
      grep -o '"file": "[^"]*"' "$w/tree.json" | sed 's/^"file": "//; s/"$//' | xargs -r -d '\n' realpath -m
    } | grep -iE '\.(pas|pp|p|lpr|dpr)$' | sort -u > "$w/read.txt"

    comm -12 "$w/compiler-sources.txt" "$w/read.txt" > "$w/both.txt"
    comm -23 "$w/compiler-sources.txt" "$w/read.txt" > "$w/compiler-only.txt"
    comm -13 "$w/compiler-sources.txt" "$w/read.txt" > "$w/read-only.txt"
    # A file only quillmont-scan read still matches when the compiler took its unit as a .ppu.
    : > "$w/read-as-ppu.txt"
    : > "$w/read-unmatched.txt"
    local f unit
    while IFS= read -r f; do
        unit=$(basename "$f" | sed 's/\.[^.]*$//' | tr 'A-Z' 'a-z')
        if grep -qxF "$unit" "$w/compiler-ppu.txt"; then
            echo "$f" >> "$w/read-as-ppu.txt"
        else
            echo "$f" >> "$w/read-unmatched.txt"
        fi
    done < "$w/read-only.txt"

    local ns nr nb nppu
    ns=$(wc -l < "$w/compiler-sources.txt")
    nr=$(wc -l < "$w/read.txt")
    nb=$(wc -l < "$w/both.txt")
    nppu=$(wc -l < "$w/read-as-ppu.txt")
    echo "== $name: $dir/$program"
    awk -v b="$nb" -v s="$ns" 'BEGIN { printf "sources read:  %d of the compiler'"'"'s %d sources (%.1f%%)\n", b, s, s ? 100 * b / s : 0 }'
    awk -v b="$nb" -v p="$nppu" -v r="$nr" 'BEGIN { printf "files matched: %d of %d files read (%.1f%%; %d as sources, %d as precompiled units)\n", b + p, r, r ? 100 * (b + p) / r : 0, b, p }'
    if [ -s "$w/compiler-only.txt" ]; then
        echo "read by the compiler only:"
        sed 's/^/  /' "$w/compiler-only.txt"
    fi
    if [ -s "$w/read-unmatched.txt" ]; then
        echo "read by quillmont-scan only (no source or .ppu of the compiler's):"
        sed 's/^/  /' "$w/read-unmatched.txt"
    fi
}

for p in "${programs[@]}"; do
    case $p in
    compiler)
        [ -d "$fpcsrc/compiler" ] || { echo "missing $fpcsrc/compiler: install fpc-source" >&2; exit 1; }
        cp -r "$fpcsrc/compiler" "$work/fpc-compiler"
        # Debian's source leaves out the message files; msgtxt.inc is made from the installed one.
        if [ ! -f "$work/fpc-compiler/msgtxt.inc" ] && [ -f "$fpclib/msg/errore.msg" ]; then
            (cd "$work/fpc-compiler" && fpc -FE"$work" utils/msg2inc.pp > "$work/msg2inc.log" 2>&1 &&
                "$work/msg2inc" "$fpclib/msg/errore.msg" msg msg >> "$work/msg2inc.log" 2>&1) || true
        fi
        compare compiler "$work/fpc-compiler" pp.pas \
            -- -dx86_64 -Fux86_64 -Fix86_64 -Fux86 -Fix86 -Fusystems \
            -- x86_64
        ;;
    lazarus)
        [ -n "$lazarus" ] || { echo "lazarus-src missing" >&2; exit 1; }
        L=$lazarus
        compare lazarus "$L/components/tachart/demo/nogui" noguidemo.lpr \
            -- -dLCLnogui -MObjFPC -Scghi \
               -Fu"$L/components/tachart" -Fu"$L/components/tachart/numlib_fix" -Fu"$L/components/tachart/editors" \
               -Fu"$L/lcl" -Fu"$L/lcl/forms" -Fu"$L/lcl/widgetset" -Fu"$L/lcl/nonwin32" \
               -Fu"$L/lcl/interfaces/nogui" -Fu"$L/components/lazutils" -Fu"$L/components/freetype" \
               -Fu"$L/components/ideintf" -Fu"$L/components/buildintf" -Fu"$L/components/lazcontrols" \
               -Fu"$L/packager/registration" \
               -Fi"$L/lcl/include" -Fi"$L/lcl/interfaces/nogui" -Fi"$L/components/ideintf" \
            -- LCLnogui FPC_OBJFPC
        ;;
    *)
        echo "unknown program $p (compiler or lazarus)" >&2
        exit 2
        ;;
    esac
done
