#!/usr/bin/env bash
# Compares quillmont-scan --unused on a Lazarus project with Free Pascal's "Unit X not used in Y"
# hints from a lazbuild build of it: every compile of that build, the packages' and the
# project's, as scripts/compare-with-lazbuild.sh --hints keeps them in its --logs folder.
# Ours count for the files under ROOT whose module the build compiled (a package's main unit
# that lazbuild never compiles has no hints to compare with); the figures are given for all of
# them, and apart for the files under OWN.
#
# usage: scripts/compare-unused-with-lazbuild.sh [--scan PROGRAM] [--build-mode NAME] LOGS PROJECT.lpi ROOT [OWN]
#   LOGS      the --logs folder of `scripts/compare-with-lazbuild.sh --hints PROJECT.lpi PACKAGE.lpk...`
#   ROOT      the checkout: hints and reports of files under it count (for instance doublecmd/)
#   OWN       a folder under ROOT counted apart too (for instance doublecmd/src/)
#   --scan PROGRAM     the quillmont-scan to measure (default build/release/cli/quillmont-scan)
#   --build-mode NAME  the build mode the lazbuild build used
#   env KEEP=1         keep the work folder and print its name
#
# For a build to compare with, take the package units' `{$warn 5023 off}` out first (Lazarus
# writes it into every package's main unit): Free Pascal 3.2.2 keeps that switch for some of
# those units and loses it for others, and carries it into some units compiled inside their
# uses clauses (see the README). Then build from scratch, for instance:
#   grep -rl --include='*.pas' -i 'warn 5023 off' doublecmd | xargs sed -i '/^{\$warn 5023 off/Id'
#   scripts/compare-with-lazbuild.sh --hints --logs /tmp/lazbuild-logs/doublecmd \
#       doublecmd/src/doublecmd.lpi doublecmd/components/chsdet/chsdet.lpk ...
#   scripts/compare-unused-with-lazbuild.sh /tmp/lazbuild-logs/doublecmd doublecmd/src/doublecmd.lpi \
#       doublecmd doublecmd/src
set -euo pipefail

scan=build/release/cli/quillmont-scan
mode=
args=()
while [ $# -gt 0 ]; do
    case $1 in
    --scan) scan=$2; shift 2 ;;
    --build-mode) mode=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
    esac
done
[ ${#args[@]} -ge 3 ] || { echo "usage: $0 [--scan PROGRAM] LOGS PROJECT.lpi ROOT [OWN] (--help)" >&2; exit 2; }
logs=$(realpath "${args[0]}")
lpi=$(realpath "${args[1]}")
root=$(realpath "${args[2]}")/
own=
[ ${#args[@]} -lt 4 ] || own=$(realpath "${args[3]}")/
scan=$(realpath "$scan")
[ -x "$scan" ] || { echo "missing $scan: build it first (make build)" >&2; exit 1; }
logfiles=("$logs"/lazbuild-packages.log "$logs"/lazbuild-project-plain.log "$logs"/calls/*)

work=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

# FILE MODULE UNIT, the module and the unit in lower case.
modules() { while read -r file unit; do base=$(basename "$file"); echo "$file ${base%.*} $unit"; done |
            awk '{ print $1, tolower($2), tolower($3) }'; }
cat "${logfiles[@]}" 2> /dev/null | tr -d '\r' |
    sed -n 's/^\(\/[^(]*\)([0-9,]*) Hint: \(([0-9]*) \)\{0,1\}Unit "\([^"]*\)" not used in .*$/\1 \3/p' |
    sed 's#/\./#/#g' | sort -u | modules > "$work/hints.txt"
# The modules the build compiled.
cat "${logfiles[@]}" 2> /dev/null | tr -d '\r' | sed -n 's/^.*Compiling \(.*\)$/\1/p' |
    while read -r f; do base=$(basename "$f"); echo "${base%.*}"; done | tr 'A-Z' 'a-z' | sort -u > "$work/compiled.txt"

mkdir -p "$work/settings" "$work/lazarus-config"
: > "$work/settings/sysunits.dat"
: > "$work/settings/path.dat"
scanargs=(--lazarus-config "$work/lazarus-config")
[ -z "$mode" ] || scanargs+=(--build-mode "$mode")
(cd "$work/settings" && "$scan" --syntax pascal --unused "${scanargs[@]}" "$lpi") > "$work/unused.txt" 2> "$work/scan.err" || true
sed -n 's/^\(.*\)([0-9]*): unit \([^ ]*\) not used$/\1 \2/p' "$work/unused.txt" | modules > "$work/ours.txt"

compare() {
    local name=$1 prefix=$2
    grep -F "$prefix" "$work/hints.txt" | awk -v p="$prefix" 'index($1, p) == 1 { print $2, $3 }' | sort -u > "$work/compiler-$name.txt"
    awk -v p="$prefix" 'NR == FNR { compiled[$1]; next } index($1, p) == 1 && ($2 in compiled) { print $2, $3 }' \
        "$work/compiled.txt" "$work/ours.txt" | sort -u > "$work/ours-$name.txt"
    local nc no nb
    nb=$(comm -12 "$work/compiler-$name.txt" "$work/ours-$name.txt" | wc -l)
    nc=$(wc -l < "$work/compiler-$name.txt")
    no=$(wc -l < "$work/ours-$name.txt")
    echo "== $name ($prefix)"
    echo "compiler's hints: $nc   ours: $no   both: $nb"
    awk -v b="$nb" -v o="$no" -v c="$nc" 'BEGIN {
        printf "precision: %.1f%%   recall: %.1f%%\n", o ? 100 * b / o : 100, c ? 100 * b / c : 100 }'
    comm -13 "$work/compiler-$name.txt" "$work/ours-$name.txt" | sed 's/^/  false: /'
    comm -23 "$work/compiler-$name.txt" "$work/ours-$name.txt" | sed 's/^/  missed: /'
}
compare all "$root"
[ -z "$own" ] || compare own "$own"
