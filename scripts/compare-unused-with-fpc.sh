#!/usr/bin/env bash
# Compares quillmont-scan --unused with Free Pascal's own verdict: the compiler, run with -vh
# and -B (every unit of the program rebuilt), prints `Hint: Unit "X" not used in Y` for each unit
# of a uses clause none of whose names Y refers to (units with initialization or finalization
# code left out). The same program is scanned with the same unit and include folders and -d
# defines, and its "not used" lines are matched with the hints by (file's module, unit).
#
# usage: scripts/compare-unused-with-fpc.sh [QUILLMONT_SCAN] [PROGRAM]...
#   QUILLMONT_SCAN  the program to measure (default build/release/cli/quillmont-scan)
#   PROGRAM         compiler (Free Pascal's compiler/pp.pas, -dx86_64), lazarus (the LCL nogui
#                   demo of TAChart), passrc (fcl-passrc's pasrewrite example), json (fcl-json's
#                   j2y example), or DIR/FILE.pas -- FPC_OPTIONS... for a program of your own
#   env KEEP=1      keep the work folder and print its name
#
# Prints per program: the compiler's hints, ours, precision (ours the compiler also gives),
# recall (the compiler's we also give), then the misses: "false" (ours only) and "missed"
# (the compiler's only; "not in the folders given" when no source of the unit lies there and
# quillmont-scan said nothing of it: a library unit whose source is not installed, or a unit not
# read).
set -euo pipefail

scan=$(realpath "${1:-build/release/cli/quillmont-scan}")
shift || true
[ -x "$scan" ] || { echo "missing $scan: build it first" >&2; exit 1; }
command -v fpc > /dev/null || { echo "fpc missing: run scripts/install-deps.sh --compare" >&2; exit 1; }

fpcver=$(fpc -iV)
fpcsrc=/usr/share/fpcsrc/$fpcver
fpclib=/usr/lib/$(uname -m)-linux-gnu/fpc/$fpcver
lazarus=$(ls -d /usr/lib/lazarus/*/ 2>/dev/null | sort -V | tail -1)
lazarus=${lazarus%/}

work=$(mktemp -d /tmp/qm-unused.XXXXXX)
if [ "${KEEP:-0}" = 1 ]; then
    echo "work folder: $work"
else
    trap 'rm -rf "$work"' EXIT
fi

# compare NAME DIR PROGRAM -- FPC_OPTIONS... -- QUILLMONT_DEFINES...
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

    (cd "$dir" && fpc -vh -B "${fpcopts[@]}" -FU"$w/out" -o"$w/out/program" "$program") > "$w/fpc.log" 2>&1 || true
    if grep -q "Compilation aborted" "$w/fpc.log"; then
        echo "$name: the compiler's build failed (see $w/fpc.log):" >&2
        grep -E "Fatal|Error:" "$w/fpc.log" | head -5 >&2
    fi
    # module unit, lower case, one a line
    sed -n 's/^.*Hint: Unit "\([^"]*\)" not used in \(.*\)$/\2 \1/p' "$w/fpc.log" | tr 'A-Z' 'a-z' | tr -d '\r' |
        sort -u > "$w/compiler.txt"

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
    local start end
    start=$(date +%s.%N)
    (cd "$w/settings" && "$scan" --syntax pascal --show-system-units --unused -o "$w/unused.txt" \
        "${dargs[@]}" "$dir/$program") 2> "$w/scan.err" || true
    end=$(date +%s.%N)
    # FILE(LINE): unit X not used -> module unit
    sed -n 's/^\(.*\)([0-9]*): unit \([^ ]*\) not used$/\1 \2/p' "$w/unused.txt" |
        while read -r file unit; do
            local base
            base=$(basename "$file")
            echo "${base%.*} $unit"
        done | tr 'A-Z' 'a-z' | sort -u > "$w/ours.txt"

    comm -12 "$w/compiler.txt" "$w/ours.txt" > "$w/both.txt"
    comm -13 "$w/compiler.txt" "$w/ours.txt" > "$w/false.txt"
    comm -23 "$w/compiler.txt" "$w/ours.txt" > "$w/missed.txt"
    local nc no nb
    nc=$(wc -l < "$w/compiler.txt")
    no=$(wc -l < "$w/ours.txt")
    nb=$(wc -l < "$w/both.txt")
    echo "== $name: $dir/$program"
    echo "compiler's hints: $nc   ours: $no   both: $nb   (scan with --unused: $(echo "$end - $start" | bc) s)"
    awk -v b="$nb" -v o="$no" -v c="$nc" 'BEGIN {
        printf "precision: %.1f%%   recall: %.1f%%\n", o ? 100 * b / o : 100, c ? 100 * b / c : 100 }'
    # The compiler gives the hint for a unit with initialization code too when it has not yet
    # compiled that unit's implementation (a cycle of uses): counted apart.
    local ni
    ni=$(while read -r module unit; do
            if grep -qiE "/$module\.[a-z]+\([0-9]+\): unit $unit used for its initialization only$" "$w/unused.txt"; then
                echo x
            fi
         done < "$w/missed.txt" | wc -l)
    awk -v b="$nb" -v i="$ni" -v c="$nc" 'BEGIN {
        printf "recall counting ours \"used for its initialization only\" too: %.1f%%\n", c ? 100 * (b + i) / c : 100 }'
    echo "also: $(grep -c 'used for its initialization only$' "$w/unused.txt" || true) used for initialization only, $(grep -c 'could move to implementation$' "$w/unused.txt" || true) could move to implementation"
    if [ -s "$w/false.txt" ]; then
        echo "false (ours only):"
        sed 's/^/  /' "$w/false.txt"
    fi
    if [ -s "$w/missed.txt" ]; then
        echo "missed (the compiler's only):"
        local module unit
        while read -r module unit; do
            local found=""
            while IFS= read -r folder; do
                if ls "$folder" 2>/dev/null | grep -qixE "$unit\.(pas|pp)"; then found=1; break; fi
            done < "$w/settings/path.dat"
            if ls "$dir" 2>/dev/null | grep -qixE "$unit\.(pas|pp)"; then found=1; fi
            # What we said of it instead (a library unit is judged from the compiler's sources).
            local said
            said=$(grep -iE "/$module\.[a-z]+\([0-9]+\): unit $unit " "$w/unused.txt" | head -1 | sed 's/^.*: unit [^ ]* //' || true)
            if [ -z "$found" ] && [ -z "$said" ]; then
                echo "  $module $unit (not in the folders given: library, or not read)"
                continue
            fi
            echo "  $module $unit (ours: ${said:-used})"
        done < "$w/missed.txt"
    fi
}

[ $# -gt 0 ] || set -- compiler
while [ $# -gt 0 ]; do
    p=$1
    shift
    case $p in
    compiler)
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
        cp -r "$L/components/tachart/demo/nogui" "$work/nogui"
        # The package's main unit switches the hint off (`{$warn 5023 off}`) for itself, and
        # Free Pascal 3.2.2 lets that switch silence units compiled inside its uses clause too:
        # TASources, compiled there through TACustomSeries, gets no hint in the whole build but
        # gets it compiled alone. The package is compiled from a copy without the switch.
        T=$work/tachart
        cp -r "$L/components/tachart" "$T"
        sed -i '/^{\$warn 5023 off/Id' "$T/tachartlazaruspkg.pas"
        compare lazarus "$work/nogui" noguidemo.lpr \
            -- -dLCLnogui -MObjFPC -Scghi \
               -Fu"$T" -Fu"$T/numlib_fix" -Fu"$T/editors" \
               -Fu"$L/lcl" -Fu"$L/lcl/forms" -Fu"$L/lcl/widgetset" -Fu"$L/lcl/nonwin32" \
               -Fu"$L/lcl/interfaces/nogui" -Fu"$L/components/lazutils" -Fu"$L/components/freetype" \
               -Fu"$L/components/ideintf" -Fu"$L/components/buildintf" -Fu"$L/components/lazcontrols" \
               -Fu"$L/packager/registration" \
               -Fi"$L/lcl/include" -Fi"$L/lcl/interfaces/nogui" -Fi"$L/components/ideintf" \
            -- LCLnogui FPC_OBJFPC
        ;;
    passrc)
        # Free Pascal's Pascal parser (fcl-passrc) through its rewriting example.
        cp -r "$fpcsrc/packages/fcl-passrc" "$work/fcl-passrc"
        compare passrc "$work/fcl-passrc/examples" pasrewrite.pp -- -MObjFPC -Sh -Fu../src -Fi../src -- FPC_OBJFPC
        ;;
    json)
        # fcl-json's JSON to YAML example.
        cp -r "$fpcsrc/packages/fcl-json" "$work/fcl-json"
        compare json "$work/fcl-json/examples" j2y.pp -- -MObjFPC -Sh -Fu../src -Fi../src -- FPC_OBJFPC
        ;;
    */*)
        # DIR/FILE -- FPC_OPTIONS... (the options up to the next -- or the end)
        opts=()
        if [ "${1:-}" = -- ]; then
            shift
            while [ $# -gt 0 ] && [ "$1" != -- ]; do opts+=("$1"); shift; done
            [ $# -gt 0 ] && shift
        fi
        defs=()
        for o in "${opts[@]}"; do case $o in -d*) defs+=("${o#-d}") ;; esac; done
        compare "$(basename "${p%.*}")" "$(realpath "$(dirname "$p")")" "$(basename "$p")" -- "${opts[@]}" -- "${defs[@]}"
        ;;
    *)
        echo "unknown program $p" >&2
        exit 2
        ;;
    esac
done
