#!/usr/bin/env bash
# Times two builds of quillmont-scan side by side on one project: each round runs the old build,
# then the new one, right after each other (after one untimed round), and the script reports the
# medians of their wall and processor times and the median of the rounds' ratios new / old. On
# a shared machine whose speed drifts within minutes, the ratio of runs made side by side tells a
# small change apart where figures taken minutes apart do not.
#
# usage: bench/time-pairs.sh OLD_SCAN NEW_SCAN [PROJECT.dpr]
#   PROJECT.dpr  the project, scanned from its own folder (default: the 20,000-unit generated
#                project of bench/measure-build.sh, /tmp/quillmont-bench-default-20000-20)
#   env RUNS       timed rounds (default 9)
#   env SCAN_ARGS  further options for both builds (--syntax pascal, for instance)
#   env NEW_ARGS   further options for the new side only: the same build twice with
#                  NEW_ARGS=--unused times the unused units pass against the scan alone
# Peak memory (the median of the rounds') is reported beside the times.
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
project=$(realpath "${3:-/tmp/quillmont-bench-default-20000-20/Project.dpr}")
runs=${RUNS:-9}
read -r -a scan_args <<< "${SCAN_ARGS:-}"
cd "$(dirname "$project")"

cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
read -r -a new_args <<< "${NEW_ARGS:-}"
# One scan by build $1 (options after it): its wall and processor (user + system) times in
# milliseconds and its peak memory in MB.
scan_once() {
    local t0 t1 build=$1
    shift
    t0=$(date +%s%N)
    /usr/bin/time -o "$cpu_file" -f '%U %S %M' "$build" "${scan_args[@]}" "$@" -o /dev/null "$project" 2> /dev/null || true
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) $(awk '{ printf "%.0f %.0f", ($1 + $2) * 1000, $3 / 1024 }' "$cpu_file")"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; ${SCAN_ARGS:-line mode}${NEW_ARGS:+ (new: $NEW_ARGS)}, $project"
ow=() oc=() om=() nw=() nc=() nm=() wr=() cr=()
for ((i = 0; i <= runs; ++i)); do
    read -r a_wall a_cpu a_mem <<< "$(scan_once "$old")"
    read -r b_wall b_cpu b_mem <<< "$(scan_once "$new" "${new_args[@]}")"
    [ "$i" -gt 0 ] || continue # the warm-up round
    ow+=("$a_wall") oc+=("$a_cpu") om+=("$a_mem") nw+=("$b_wall") nc+=("$b_cpu") nm+=("$b_mem")
    wr+=("$(awk -v a="$a_wall" -v b="$b_wall" 'BEGIN { printf "%.3f", b / a }')")
    cr+=("$(awk -v a="$a_cpu" -v b="$b_cpu" 'BEGIN { printf "%.3f", (a > 0 ? b / a : 0) }')")
done
echo "old: wall $(median "${ow[@]}") ms, processor $(median "${oc[@]}") ms, peak $(median "${om[@]}") MB"
echo "new: wall $(median "${nw[@]}") ms, processor $(median "${nc[@]}") ms, peak $(median "${nm[@]}") MB"
echo "new / old, median of $runs rounds: wall $(median "${wr[@]}"), processor $(median "${cr[@]}")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
