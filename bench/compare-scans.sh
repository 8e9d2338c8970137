#!/usr/bin/env bash
# Runs two builds of quillmont-scan on the same projects and compares what they write, byte
# for byte: the overview and the messages, in both syntaxes, with the system units hidden and
# shown. For a change that must not change any result (a faster scan, for instance).
#
# usage: bench/compare-scans.sh OLD_SCAN NEW_SCAN [PROJECT.dpr...]
#   PROJECT.dpr  projects to scan, each from its own folder (default: the generated projects of
#                bench/measure-build.sh found under /tmp, the bundled example, and Free Pascal's
#                compiler/pp.pas when fpc-source is installed)
# Exits 1 when some output differs and names each difference.
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
shift 2
projects=()
for p in "$@"; do projects+=("$(realpath "$p")"); done
if [ ${#projects[@]} -eq 0 ]; then
    for p in /tmp/quillmont-bench-*/Project.dpr "$(dirname "$0")"/../examples/*.dpr \
        /usr/share/fpcsrc/*/compiler/pp.pas; do
        [ -f "$p" ] && projects+=("$(realpath "$p")")
    done
fi
[ ${#projects[@]} -gt 0 ] || { echo "no project to scan" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
for project in "${projects[@]}"; do
    for args in "--syntax lines" "--syntax pascal" "--syntax lines --show-system-units" \
        "--syntax pascal --show-system-units"; do
        read -r -a a <<< "$args"
        for side in old new; do
            bin=$old
            [ "$side" = new ] && bin=$new
            # Overviews of deep trees run to gigabytes: only their lengths and checksums are kept.
            (cd "$(dirname "$project")" && { "$bin" "${a[@]}" "$project" 2> "$work/$side.err" || echo "exit $?" >> "$work/$side.err"; } |
                tee >(wc -l > "$work/$side.lines") | sha256sum > "$work/$side.out")
        done
        if cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.err" "$work/new.err"; then
            echo "same       $args $project ($(cat "$work/new.lines") nodes)"
        else
            echo "DIFFERENT  $args $project"
            differ=1
        fi
    done
done
exit $differ
