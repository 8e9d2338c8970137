#!/usr/bin/env bash
# Measures what opening a Lazarus project file (*.lpi) finds with nothing in path.dat against a
# hand-made search path: every folder of the project's checkout and of the Lazarus sources that
# holds .pas/.pp files, less those for other systems and widget sets (the folders a user would
# list by hand for a Linux gtk2 build), with the defines the project file gives.
#
# usage: scripts/compare-project-file.sh PROJECT.lpi CHECKOUT [QUILLMONT_SCAN]
#   PROJECT.lpi     for instance doublecmd/src/doublecmd.lpi
#   CHECKOUT        the folder of the project's sources and bundled packages (doublecmd/)
#   QUILLMONT_SCAN  the program to measure (default build/release/cli/quillmont-scan)
# Needs the Lazarus sources of `scripts/install-deps.sh --compare` (lazarus-src).
#
# Prints, per syntax, the nodes and the units not found with the project file, with its main
# source alone, and with the hand-made path, then the share of the unit files the hand-made
# path finds that the project file finds too.
set -euo pipefail

lpi=$(realpath "$1")
checkout=$(realpath "$2")
scan=$(realpath "${3:-build/release/cli/quillmont-scan}")
[ -x "$scan" ] || { echo "missing $scan: build it first (make build)" >&2; exit 1; }
lazarus=$(dirname "$(find /usr/lib/lazarus /usr/share/lazarus -maxdepth 2 -name lcl -type d 2>/dev/null | sort | tail -1)")
[ -d "$lazarus/lcl" ] || { echo "no Lazarus sources: run scripts/install-deps.sh --compare" >&2; exit 1; }
main=$(dirname "$lpi")/$(basename "$lpi" .lpi).lpr

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project" "$work/hand"
touch "$work/project/sysunits.dat" "$work/project/path.dat" "$work/hand/sysunits.dat"
find "$checkout" "$lazarus/lcl" "$lazarus/components" "$lazarus/packager" -type f \( -iname '*.pas' -o -iname '*.pp' \) -printf '%h\n' |
  sort -u |
  grep -viE '/(win|win32|win64|wince|winrt|winnet|wsl|qt|qt5|qt6|cocoa|carbon|darwin|haiku|fpgui|gtk3|gtk|gtk1|mui|customdrawn|android|nogui|amiga|aros|morphos|os2|shellfolder|examples?|tests?|demos?|design|designtime)(/|$)' \
  > "$work/hand/path.dat"
# The defines the project file gives, for the hand-made run too.
defines=()
while read -r d; do defines+=(-d "$d"); done < <(cd "$work/project" && "$scan" --report "$lpi" 2>/dev/null | sed -n 's/^Define: \([^ ]*\) (.*/\1/p')

for syntax in lines pascal; do
  (cd "$work/project" && "$scan" --syntax "$syntax" --format json "$lpi" > "$work/p-$syntax.json" 2> "$work/p-$syntax.err") || true
  (cd "$work/project" && "$scan" --syntax "$syntax" --format json "$main" > "$work/m-$syntax.json" 2> "$work/m-$syntax.err") || true
  (cd "$work/hand" && "$scan" --syntax "$syntax" "${defines[@]}" --format json "$main" > "$work/h-$syntax.json" 2> "$work/h-$syntax.err") || true
done

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
def load(run, syntax):
    tree = json.load(open(f"{work}/{run}-{syntax}.json"))
    missing = {os.path.splitext(l.split(": ", 1)[1].strip())[0].lower()
               for l in open(f"{work}/{run}-{syntax}.err") if l.startswith("Can't load file : ") and l.strip().lower().endswith(".pas")}
    nodes, reached, stack = 0, set(), list(tree["tree"])
    while stack:
        n = stack.pop(); nodes += 1; stack.extend(n.get("children", []))
        reached.add(os.path.splitext(os.path.basename(n["text"].rstrip("*").replace("\\", "/")))[0].lower())
    return nodes, len(missing), reached - missing
for syntax in ("lines", "pascal"):
    rows = {run: load(run, syntax) for run in ("p", "m", "h")}
    print(f"{syntax}:")
    for run, label in (("p", "project file, empty path.dat"), ("m", "main source alone"), ("h", "hand-made path")):
        nodes, missing, found = rows[run]
        print(f"  {label:30} nodes {nodes:6}  units not found {missing:4}  units found {len(found)}")
    hand, proj = rows["h"][2], rows["p"][2]
    print(f"  units the hand-made path finds that the project file finds too: {len(hand & proj)}/{len(hand)}"
          f" = {100 * len(hand & proj) / max(1, len(hand)):.2f}%  (missed: {', '.join(sorted(hand - proj)) or 'none'})")
PY
