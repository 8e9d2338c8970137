#!/usr/bin/env bash
# Times quillmont-scan on generated projects against the floor of reading every .pas and .dpr
# file of the project once (bench/PlainRead: open, read into one reused buffer, close), with
# `cat` of the same files beside it, and reports the scan's peak memory per node; with the
# window's tests built in the same tree, also the window's time to open and expand the project.
#
# usage: bench/measure-build.sh [RELEASE_DIR [UNITS...]]
#   RELEASE_DIR  built release tree (default /work/main/build/release)
#   UNITS        project sizes (default 20000 40000); the first and the last are compared
#   env SHAPES     project shapes (default "default small"): default is GenerateProject's own
#                  (files of 100 to 300 lines), small has files of 40 to 120 lines
#   env FOLDERS    folders per project (default 20)
#   env RUNS       timed pairs per project (default 5)
#   env SCAN_ARGS  further options for quillmont-scan (another scan mode, for instance)
# Each timed round runs `quillmont-scan -o /dev/null Project.dpr`, then PlainRead of the same
# files, then `xargs cat` of them to /dev/null, one right after the other, after one untimed
# round that warms the page cache; the figures are the medians of the rounds (on machines where
# `cat` maps and unmaps a buffer for each file it is far slower than the plain reader). The first and the last size are then also
# compared in rounds of one scan of each, back to back. Projects are generated once into
# /tmp/quillmont-bench-SHAPE-UNITS-FOLDERS and reused.
# When RELEASE_DIR holds tests/quillmont_gui_tests (a Release tree built with the tests), the
# window opens the first shape's first size with AutoExpand on, offscreen, in RUNS pairs with a
# scan right after each (one untimed pair first): the median of the pairs' ratios of the
# window's open and expand to the scan's time. The window reads by the line rules, so this is
# left out when SCAN_ARGS is set.
set -euo pipefail

build=$(realpath "${1:-/work/main/build/release}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 40000)
read -r -a shapes <<< "${SHAPES:-default small}"
folders=${FOLDERS:-20}
runs=${RUNS:-5}
read -r -a scan_args <<< "${SCAN_ARGS:-}"
gen=$build/bench/GenerateProject
scan=$build/cli/quillmont-scan
plain=$build/bench/PlainRead
[ -x "$plain" ] || { echo "missing $plain: build the release tree first (make build)" >&2; exit 1; }
[ -x "$gen" ] || { echo "missing $gen: build the release tree first (make build)" >&2; exit 1; }
[ -x "$scan" ] || { echo "missing $scan: build the release tree first (make build)" >&2; exit 1; }

shape_options() {
    case $1 in
    default) ;;
    small) echo --min-lines 40 --max-lines 120 ;;
    *) echo "unknown shape $1" >&2; exit 2 ;;
    esac
}

now_ns() { date +%s%N; }
# The wall time of one scan of the project in folder $1, in microseconds.
scan_once() { local t0; t0=$(now_ns); (cd "$1" && "$scan" "${scan_args[@]}" -o /dev/null Project.dpr 2> /dev/null) || true; echo $(( ($(now_ns) - t0) / 1000 )); }
# User plus system seconds of the last command timed into $cpu_file, in microseconds.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
cpu_us() { awk '{ printf "%.0f", ($1 + $2) * 1e6 }' "$cpu_file"; }
# The median of the numbers given, one per argument.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
declare -A scan_ms
report=()
for shape in "${shapes[@]}"; do
    for n in "${sizes[@]}"; do
        dir=/tmp/quillmont-bench-$shape-$n-$folders
        if [ ! -f "$dir/Project.dpr" ]; then
            echo "generating $dir"
            # shellcheck disable=SC2046
            "$gen" --units "$n" --folders "$folders" $(shape_options "$shape") "$dir"
        fi
        find -H "$dir" -type f \( -iname '*.pas' -o -iname '*.dpr' \) -print0 > "$dir.files"
        # The node count: the overview has one line a node (gigabytes of tabs in a deep tree,
        # so they are counted, not kept).
        nodes=$(cd "$dir" && { "$scan" "${scan_args[@]}" Project.dpr 2> "$dir.err" || true; } | wc -l)
        [ "$nodes" -gt 0 ] || { echo "quillmont-scan wrote no overview for $dir" >&2; exit 1; }

        scans=() plains=() cats=() ratios=() plain_ratios=() scan_cpus=() cat_cpus=()
        for ((i = 0; i <= runs; ++i)); do
            t0=$(now_ns)
            (cd "$dir" && /usr/bin/time -o "$cpu_file" -f '%U %S' "$scan" "${scan_args[@]}" -o /dev/null Project.dpr 2> /dev/null) || true
            t1=$(now_ns)
            sc=$(cpu_us)
            "$plain" "$dir.files" > /dev/null
            tp=$(now_ns)
            /usr/bin/time -o "$cpu_file" -f '%U %S' xargs -0 -a "$dir.files" cat > /dev/null
            t2=$(now_ns)
            cc=$(cpu_us)
            [ "$i" -gt 0 ] || continue # the warm-up round
            s=$(( (t1 - t0) / 1000 )) p=$(( (tp - t1) / 1000 )) c=$(( (t2 - tp) / 1000 ))
            scans+=("$s") plains+=("$p") cats+=("$c")
            ratios+=("$(awk -v s="$s" -v c="$c" 'BEGIN { printf "%.3f", s / c }')")
            plain_ratios+=("$(awk -v s="$s" -v p="$p" 'BEGIN { printf "%.3f", s / p }')")
            scan_cpus+=("$sc") cat_cpus+=("$cc")
        done
        s_ms=$(awk -v v="$(median "${scans[@]}")" 'BEGIN { printf "%.0f", v / 1000 }')
        c_ms=$(awk -v v="$(median "${cats[@]}")" 'BEGIN { printf "%.0f", v / 1000 }')
        p_ms=$(awk -v v="$(median "${plains[@]}")" 'BEGIN { printf "%.0f", v / 1000 }')
        # Processor time (user + system) tells more than wall time on a loaded machine, though
        # cat's own is only a part of it (xargs is not counted).
        s_cpu=$(awk -v v="$(median "${scan_cpus[@]}")" 'BEGIN { printf "%.0f", v / 1000 }')
        c_cpu=$(awk -v v="$(median "${cat_cpus[@]}")" 'BEGIN { printf "%.0f", v / 1000 }')
        scan_ms[$shape-$n]=$s_ms
        rss_kb=$( (cd "$dir" && /usr/bin/time -v "$scan" "${scan_args[@]}" -o /dev/null Project.dpr) 2>&1 > /dev/null |
            awk -F: '/Maximum resident set size/ { print $2 + 0 }')
        files=$(tr -cd '\0' < "$dir.files" | wc -c)
        size_mb=$(du -c --apparent-size --block-size=1M --files0-from="$dir.files" | tail -1 | cut -f1)
        disk_mb=$(du -s --block-size=1M "$dir/" | cut -f1)
        report+=("$(printf '%-8s %6s %6s %9s %8s %7s %7s %8s %7s %8s %8s %8s %8s %8s %10s %8s' "$shape" "$n" "$files" \
            "$size_mb/$disk_mb" "$nodes" "$p_ms" "$s_ms" "$(median "${plain_ratios[@]}")" "$c_ms" \
            "$(awk -v s="$s_ms" -v c="$c_ms" 'BEGIN { printf "%.2f", s / c }')" "$(median "${ratios[@]}")" \
            "$c_cpu" "$s_cpu" "$(awk -v s="$s_cpu" -v c="$c_cpu" 'BEGIN { printf "%.2f", (c > 0 ? s / c : 0) }')" \
            "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')" \
            "$(awk -v k="$rss_kb" -v n="$nodes" 'BEGIN { printf "%.0f", k * 1024 / n }')")")
        echo "${report[-1]}"
    done
done

echo
echo "median of $runs rounds (scan, plain reader, cat), ${SCAN_ARGS:-line mode}; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "scan/plain is the median of the rounds' ratios; scan/cat the ratio of the medians, 'cat med' the rounds' median"
printf '%-8s %6s %6s %9s %8s %7s %7s %8s %7s %8s %8s %8s %8s %8s %10s %8s\n' shape units files "MB ap/du" nodes \
    "read ms" "scan ms" scan/read "cat ms" scan/cat "cat med" "cat cpu" "scan cpu" "cpu x" "peak MB" "B/node"
printf '%s\n' "${report[@]}"
first=${sizes[0]} last=${sizes[${#sizes[@]}-1]}
if [ "$first" != "$last" ]; then
    # The medians above come from runs minutes apart, and this machine's speed drifts within
    # minutes: the sizes are also compared in rounds of one scan of each, back to back, after a
    # warm-up round. "rounds" gives the median of the rounds' ratios and the ratio of the medians.
    for shape in "${shapes[@]}"; do
        small_dir=/tmp/quillmont-bench-$shape-$first-$folders large_dir=/tmp/quillmont-bench-$shape-$last-$folders
        smalls=() larges=() round_ratios=()
        for ((i = 0; i <= runs; ++i)); do
            a=$(scan_once "$small_dir") b=$(scan_once "$large_dir")
            [ "$i" -gt 0 ] || continue
            smalls+=("$a") larges+=("$b") round_ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')")
        done
        echo "$shape: scan ${last} units / ${first} units: x$(awk -v a="${scan_ms[$shape-$first]}" \
            -v b="${scan_ms[$shape-$last]}" 'BEGIN { printf "%.2f", b / a }'); in $runs rounds: x$(median "${round_ratios[@]}")" \
            "(ratio of medians x$(awk -v a="$(median "${smalls[@]}")" -v b="$(median "${larges[@]}")" 'BEGIN { printf "%.2f", b / a }'))"
    done
fi

gui_tests=$build/tests/quillmont_gui_tests
if [ -x "$gui_tests" ] && [ -z "${SCAN_ARGS:-}" ]; then
    dir=/tmp/quillmont-bench-${shapes[0]}-${sizes[0]}-$folders
    window_ms=() cli_ms=() window_ratios=()
    for ((i = 0; i <= runs; ++i)); do
        line=$(QT_QPA_PLATFORM=offscreen QUILLMONT_BENCH_PROJECT=$dir/Project.dpr "$gui_tests" \
            --gtest_also_run_disabled_tests --gtest_filter='WindowBench.DISABLED_OpenTheProject*' 2> /dev/null |
            grep 'open and expand') || { echo "the window bench failed on $dir" >&2; exit 1; }
        w=$(sed -E 's/.*open and expand ([0-9]+) ms.*/\1/' <<< "$line")
        c=$(( $(scan_once "$dir") / 1000 ))
        [ "$i" -gt 0 ] || continue
        window_ms+=("$w") cli_ms+=("$c") window_ratios+=("$(awk -v w="$w" -v c="$c" 'BEGIN { printf "%.3f", w / c }')")
    done
    echo "window, ${shapes[0]} ${sizes[0]} units, AutoExpand on: open and expand" \
        "$(awk -v v="$(median "${window_ms[@]}")" 'BEGIN { printf "%.0f", v }') ms, scan" \
        "$(awk -v v="$(median "${cli_ms[@]}")" 'BEGIN { printf "%.0f", v }') ms; window / scan in $runs pairs: x$(median "${window_ratios[@]}")"
fi
