#!/usr/bin/env bash
# Compares the units quillmont-scan reads from a Lazarus project file alone (Pascal syntax, empty
# sysunits.dat and path.dat) with the units lazbuild's own compile of the project loads.
#
# First the packages named on the command line are built as the project's own build script
# builds them (plain lazbuild, one .lpk after the other), then the project, which builds the
# other packages it requires. Then lazbuild builds the project again, alone (-B -d), with a
# compiler wrapper that runs fpc with -vut and keeps the output of each compile; the wrapper
# first removes the .ppu files of the project's unit output folder, where a former build in
# another build mode may have left a unit this build would take. The units of
# the project's compile (the compile of its main source, not the packages' compiles) are the
# "Loading unit" lines of that log, each found as a source it compiled or as a .ppu it loaded.
# lazbuild keeps its package links in a configuration folder of its own (in --logs).
#
# usage: scripts/compare-with-lazbuild.sh [options] PROJECT.lpi [PACKAGE.lpk]...
#   PACKAGE.lpk          built with lazbuild before the project, in the order given
#   --scan PROGRAM       the quillmont-scan to measure (default build/release/cli/quillmont-scan)
#   --build-mode NAME    the build mode for lazbuild and quillmont-scan alike (default: the
#                        project's default mode)
#   --logs DIR           where the lazbuild logs are kept (default /tmp/lazbuild-logs/NAME, NAME
#                        the project file's name)
#   --reuse              take the project's compile log from a former run in --logs: nothing
#                        is built
#   --package-folders    also list the folders of the PACKAGE.lpk files in quillmont-scan's
#                        packages.dat (lazbuild knows them from their build; a package that
#                        is neither beside the project nor in Lazarus is found no other way)
#   --package-links      give quillmont-scan lazbuild's package links (--lazarus-config with
#                        the configuration folder of this run); by default it gets an empty one,
#                        so that the links of the user's own Lazarus do not count
#   --keep               keep the work folder (quillmont-scan's tree, the lists compared)
#   --hints              build every package from scratch (lazbuild -B) and run the project's
#                        compile with -vh too, so that the logs hold every unit's hints
#                        (scripts/compare-unused-with-lazbuild.sh reads them)
# Needs lazbuild and the Lazarus sources (`scripts/install-deps.sh --compare`).
#
# Prints
#   recall     units the compile loaded, less those from the compiler's own unit folders (the
#              Free Pascal RTL and packages), that quillmont-scan read too
#   precision  units quillmont-scan read that the compile loaded
# and lists by name the units on either side the other did not have, and the units both had
# where the compile built a source file other than the one quillmont-scan read.
set -euo pipefail

scan=build/release/cli/quillmont-scan
mode=
logs=
reuse=0
keep=0
package_folders=0
package_links=0
hints=0
lpi=
packages=()
while [ $# -gt 0 ]; do
    case $1 in
    --scan) scan=$2; shift 2 ;;
    --build-mode) mode=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --reuse) reuse=1; shift ;;
    --keep) keep=1; shift ;;
    --package-folders) package_folders=1; shift ;;
    --package-links) package_links=1; shift ;;
    --hints) hints=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *.lpk) packages+=("$(realpath "$1")"); shift ;;
    *) [ -z "$lpi" ] || { echo "one project only" >&2; exit 2; }; lpi=$(realpath "$1"); shift ;;
    esac
done
[ -n "$lpi" ] && [ -f "$lpi" ] || { echo "usage: $0 [options] PROJECT.lpi [PACKAGE.lpk]... (--help)" >&2; exit 2; }
scan=$(realpath "$scan")
[ -x "$scan" ] || { echo "missing $scan: build it first (make build)" >&2; exit 1; }
command -v fpc > /dev/null || { echo "fpc missing: run scripts/install-deps.sh --compare" >&2; exit 1; }

name=$(basename "$lpi" .lpi)
logs=${logs:-/tmp/lazbuild-logs/$name}
mkdir -p "$logs"
logs=$(realpath "$logs")
compile_log=$logs/project-compile.log

fpcver=$(fpc -iV)
fpclib=/usr/lib/$(uname -m)-linux-gnu/fpc/$fpcver
[ -d "$fpclib" ] || fpclib=$(dirname "$(dirname "$(fpc -PB)")")/lib/fpc/$fpcver
fpcunits=$fpclib/units

work=$(mktemp -d /tmp/qm-lazbuild.XXXXXX)
if [ "$keep" = 1 ]; then
    echo "work folder: $work"
else
    trap 'rm -rf "$work"' EXIT
fi

if [ "$reuse" = 1 ]; then
    [ -s "$compile_log" ] || { echo "no $compile_log to reuse: run once without --reuse" >&2; exit 1; }
    echo "reusing $compile_log"
else
    command -v lazbuild > /dev/null || { echo "lazbuild missing: run scripts/install-deps.sh --compare" >&2; exit 1; }
    realfpc=$(command -v fpc)
    verbosity=-vut
    [ "$hints" = 0 ] || verbosity=-vhut
    rm -rf "$logs/calls" "$logs/bin"
    : > "$logs/lazbuild-packages.log"
    mkdir -p "$logs/calls" "$logs/bin" "$logs/pcp"
    # lazbuild recognises a compiler by its file name: the wrapper is called fpc too.
    cat > "$logs/bin/fpc" <<EOF
#!/usr/bin/env bash
# Runs $realfpc; a compile of a source file gets $verbosity and its output is kept in a log of its own.
src=
fu=
all=0
for a in "\$@"; do
    case \$a in
    -va*|-i*) exec "$realfpc" "\$@" ;;
    -FU*) fu=\${a#-FU} ;;
    -B) all=1 ;;
    -*) ;;
    *.lpr|*.pas|*.pp|*.p|*.dpr) src=\$a ;;
    esac
done
[ -n "\$src" ] || exec "$realfpc" "\$@"
# A build of all: no unit of a former build (another build mode) is taken from the output folder
# when its source is not on this build's path.
[ "\$all" = 1 ] && [ -n "\$fu" ] && [ -d "\$fu" ] && rm -f "\$fu"/*.ppu
log=\$(mktemp "$logs/calls/\$(date +%H%M%S)-XXXX")
{ echo "cwd: \$PWD"; printf 'arg: %s\n' "\$@"; echo "--"; } > "\$log"
"$realfpc" "\$@" $verbosity >> "\$log" 2>&1
rc=\$?
# lazbuild only needs the messages; the -vut lines stay in the log.
grep -E '(Error|Fatal|Warning): |lines compiled' "\$log" || true
exit \$rc
EOF
    chmod +x "$logs/bin/fpc"
    lazargs=(--pcp="$logs/pcp")
    packageargs=()
    [ "$hints" = 0 ] || packageargs=(-B)
    for p in "${packages[@]}"; do
        echo "lazbuild ${packageargs[*]} $p"
        if ! lazbuild "${lazargs[@]}" "${packageargs[@]}" "$p" >> "$logs/lazbuild-packages.log" 2>&1; then
            echo "lazbuild failed on $p (see $logs/lazbuild-packages.log)" >&2
            tail -5 "$logs/lazbuild-packages.log" >&2
            exit 1
        fi
    done
    modeargs=()
    [ -z "$mode" ] || modeargs=(--bm="$mode")
    # The project is built once as it is, which builds the packages it requires that are not
    # up to date, then again, alone, with the wrapper: lazbuild would rebuild every package
    # for a compiler of another name.
    echo "lazbuild $lpi"
    lazbuild "${lazargs[@]}" "${modeargs[@]}" "$lpi" > "$logs/lazbuild-project-plain.log" 2>&1 ||
        echo "lazbuild failed on the project (see $logs/lazbuild-project-plain.log)" >&2
    rm -f "$logs"/calls/*
    echo "lazbuild -B -d $lpi (compiler wrapper $logs/bin/fpc)"
    lazbuild "${lazargs[@]}" --compiler="$logs/bin/fpc" -B -d "${modeargs[@]}" "$lpi" > "$logs/lazbuild-project.log" 2>&1 ||
        echo "lazbuild failed on the project (see $logs/lazbuild-project.log); its compile log is still read" >&2
    # The project's compile is the one of its main source (the project file's first unit).
    main=$(sed -n '/<Unit0>/,/<\/Unit0>/s/.*<Filename Value="\([^"]*\)".*/\1/p' "$lpi" | head -1 | tr '\\' /)
    main=$(basename "${main:-$(basename "$lpi" .lpi).lpr}")
    main=${main%.*}
    found=
    for f in "$logs"/calls/*; do
        [ -f "$f" ] || continue
        if sed -n '/^--$/q; p' "$f" | grep -qiE "^arg: (.*/)?$main\.(lpr|pas|pp|dpr)$"; then found=$f; fi
    done
    [ -n "$found" ] || { echo "no compile of $main in $logs/calls (see $logs/lazbuild-project.log)" >&2; exit 1; }
    cp "$found" "$compile_log"
    if grep -q "Compilation aborted" "$compile_log"; then
        echo "the project's compile failed (see $compile_log):" >&2
        grep -E "Fatal:|Error:" "$compile_log" | head -5 >&2
    fi
fi

# quillmont-scan: the project file alone.
mkdir -p "$work/settings"
: > "$work/settings/sysunits.dat"
: > "$work/settings/path.dat"
if [ "$package_folders" = 1 ]; then
    for p in "${packages[@]}"; do dirname "$p"; done > "$work/settings/packages.dat"
fi
scanargs=()
[ -z "$mode" ] || scanargs=(--build-mode "$mode")
if "$scan" --help 2>/dev/null | grep -q -- --lazarus-config; then
    mkdir -p "$work/lazarus-config"
    if [ "$package_links" = 1 ]; then
        scanargs+=(--lazarus-config "$logs/pcp")
    else
        scanargs+=(--lazarus-config "$work/lazarus-config")
    fi
fi
(cd "$work/settings" && "$scan" --syntax pascal --format json -o "$work/tree.json" "${scanargs[@]}" "$lpi") \
    2> "$work/scan.err" || true

python3 - "$compile_log" "$work/tree.json" "$fpcunits" "$work" "$lpi" <<'PY'
import json, os, re, sys
log, tree, fpcunits, work, lpi = sys.argv[1:]
fpcunits = os.path.realpath(fpcunits) + "/"

def unit_of(path):
    return os.path.splitext(os.path.basename(path))[0].lower()

# The compile: every unit loaded, where from (a .ppu loaded, or a source compiled).
cwd = None
loaded, ppu, source = set(), {}, {}
with open(log, errors="replace") as f:
    for line in f:
        line = line.rstrip("\n")
        if cwd is None and line.startswith("cwd: "):
            cwd = line[5:]
            continue
        # lazbuild's -vq puts the message number, -vut the unit, in parentheses before a line.
        line = re.sub(r"^(\([^)]*\) *)+", "", line)
        m = re.match(r"Loading unit (\S+)$", line)
        if m:
            loaded.add(m.group(1).lower())
        elif line.startswith("PPU Loading "):
            p = os.path.realpath(os.path.join(cwd or ".", line[len("PPU Loading "):]))
            ppu[unit_of(p)] = p
        elif line.startswith("Compiling ") and not line.startswith("Compiling resource"):
            p = os.path.realpath(os.path.join(cwd or ".", line[len("Compiling "):]))
            source[unit_of(p)] = p
# The main source is compiled, never "loaded".
main = [u for u, p in source.items() if p.lower().endswith((".lpr", ".dpr"))]
loaded.update(main)
def from_compiler(u):
    return u not in source and ppu.get(u, "").startswith(fpcunits)
compiled = {u for u in loaded if not from_compiler(u)}

# quillmont-scan: the units it read a file for.
read = {}
roots = json.load(open(tree))["tree"] if os.path.exists(tree) and os.path.getsize(tree) else []
root_ids = {id(n) for n in roots}
stack = list(roots)
while stack:
    n = stack.pop()
    stack.extend(n.get("children", []))
    # The root is the main source: its text is the file's path.
    f = n.get("file") or (n["text"] if id(n) in root_ids and os.path.isfile(n["text"]) else None)
    if f:
        p = os.path.realpath(f)
        read.setdefault(unit_of(p), p)

hit = compiled & read.keys()
missed = sorted(compiled - read.keys())
extra = sorted(read.keys() - loaded)
other_file = sorted(u for u in read.keys() & source.keys() if read[u] != source[u])
print(f"== {lpi}")
print(f"compile loaded {len(loaded)} units, {len(loaded) - len(compiled)} of them from the compiler's unit folders; "
      f"quillmont-scan read {len(read)}")
print(f"recall:    {len(hit)} of {len(compiled)} = {100 * len(hit) / max(1, len(compiled)):.2f}%")
print(f"precision: {len(read) - len(extra)} of {len(read)} = {100 * (len(read) - len(extra)) / max(1, len(read)):.2f}%")
def where(u):
    return source.get(u) or ppu.get(u) or "?"
if missed:
    print("loaded by the compile, not read by quillmont-scan:")
    for u in missed:
        print(f"  {u}  ({where(u)})")
if extra:
    print("read by quillmont-scan, not loaded by the compile:")
    for u in extra:
        print(f"  {u}  ({read[u]})")
if other_file:
    print("read from another file than the compile built:")
    for u in other_file:
        print(f"  {u}  quillmont-scan {read[u]}, compile {source[u]}")
with open(os.path.join(work, "compiled.txt"), "w") as f:
    f.writelines(f"{u}\t{where(u)}\n" for u in sorted(compiled))
with open(os.path.join(work, "read.txt"), "w") as f:
    f.writelines(f"{u}\t{read[u]}\n" for u in sorted(read))
PY
if grep -q . "$work/scan.err"; then
    echo "quillmont-scan's messages: $(wc -l < "$work/scan.err") lines, the first:"
    head -5 "$work/scan.err" | sed 's/^/  /'
fi
