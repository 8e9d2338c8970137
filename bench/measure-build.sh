#!/usr/bin/env bash
# Times quillmont-scan on generated projects against the baseline of reading
# every file of the project once with cat, and reports the scan's peak memory.
#
# usage: bench/measure-build.sh [RELEASE_DIR [UNITS...]]
#   RELEASE_DIR  built release tree (default /work/main/build/release)
#   UNITS        project sizes (default 20000 40000)
#   env FOLDERS  folders per project (default 20), RUNS hyperfine runs (default 5)
# Projects are generated once into /tmp/quillmont-bench-UNITS-FOLDERS and reused.
set -euo pipefail

build=$(realpath "${1:-/work/main/build/release}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 40000)
folders=${FOLDERS:-20}
runs=${RUNS:-5}
gen=$build/bench/GenerateProject
scan=$build/cli/quillmont-scan
[ -x "$gen" ] || { echo "missing $gen: build the release tree first (make build)" >&2; exit 1; }

# The scan counts only when it runs and writes an overview; until then only
# the baseline is measured.
scan_works() {
    local dir=$1 out=$1.lst
    [ -x "$scan" ] || return 1
    rm -f "$out"
    (cd "$dir" && "$scan" -o "$out" Project.dpr) > /dev/null 2>&1 && [ -s "$out" ]
}

mean_ms() { awk -F, -v name="$1" '$1 == name { printf "%.1f", $2 * 1000 }' "$2"; }

declare -A cat_ms scan_ms rss_mb
report=()
for n in "${sizes[@]}"; do
    dir=/tmp/quillmont-bench-$n-$folders
    if [ ! -f "$dir/Project.dpr" ]; then
        echo "generating $dir"
        "$gen" --units "$n" --folders "$folders" "$dir"
    fi
    find "$dir" -type f -print0 > "$dir.files"
    commands=(-n cat "xargs -0 -a '$dir.files' cat > /dev/null")
    has_scan=no
    if scan_works "$dir"; then
        has_scan=yes
        commands+=(-n scan "cd '$dir' && '$scan' -o /dev/null Project.dpr")
    else
        echo "quillmont-scan missing or wrote no overview: measuring the baseline only"
    fi
    hyperfine --warmup 1 --runs "$runs" --export-csv "$dir.csv" "${commands[@]}"

    cat_ms[$n]=$(mean_ms cat "$dir.csv")
    scan_ms[$n]=-
    rss_mb[$n]=-
    ratio=-
    if [ $has_scan = yes ]; then
        scan_ms[$n]=$(mean_ms scan "$dir.csv")
        ratio=$(awk -v s="${scan_ms[$n]}" -v c="${cat_ms[$n]}" 'BEGIN { printf "%.2f", s / c }')
        rss_mb[$n]=$( (cd "$dir" && /usr/bin/time -v "$scan" -o /dev/null Project.dpr) 2>&1 > /dev/null |
            awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }')
    fi
    files=$(find "$dir" -type f | wc -l)
    size_mb=$(du -s --apparent-size --block-size=1M "$dir" | cut -f1)
    report+=("$(printf '%7s %7s %8s %9s %9s %9s %13s' "$n" "$files" "$size_mb" \
        "${cat_ms[$n]}" "${scan_ms[$n]}" "$ratio" "${rss_mb[$n]}")")
done

echo
printf '%7s %7s %8s %9s %9s %9s %13s\n' units files "size MB" "cat ms" "scan ms" scan/cat "scan RSS MB"
printf '%s\n' "${report[@]}"

first=${sizes[0]} last=${sizes[${#sizes[@]}-1]}
if [ "$first" != "$last" ]; then
    growth() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
    echo "growth ${last}/${first} units: cat x$(growth "${cat_ms[$first]}" "${cat_ms[$last]}")," \
        "scan x$(growth "${scan_ms[$first]}" "${scan_ms[$last]}")"
fi
