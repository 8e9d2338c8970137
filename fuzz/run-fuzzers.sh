#!/usr/bin/env bash
# Runs the fuzz targets of a build, each for a number of seconds, one after the other.
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]   (default: every fuzz_* target built)
# Each target starts from its seeds in fuzz/seeds/TARGET (without the fuzz_ prefix) and keeps
# what it finds in $FUZZ_WORK/corpus/TARGET (default BUILD_DIR/work); a crashing input is saved
# in $FUZZ_WORK/artifacts/TARGET/ and ends the run with a failure. Extra libFuzzer options can
# be passed in FUZZ_OPTIONS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]}"
seconds="${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]}"
shift 2
work="${FUZZ_WORK:-$build/work}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && targets+=("$(basename "$exe")")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

# An input taking longer than -timeout seconds (wall clock, generous for busy machines) counts
# as a hang.
# Per target: the longest input worth trying. A whole build grows with the square of its input
# (each spelling of a name is expanded again), so its inputs stay small.
max_len() {
  case "$1" in
    fuzz_build) echo 2048 ;;
    fuzz_pascal_reader) echo 4096 ;;
    fuzz_version_info) echo 4096 ;;
    *) echo 8192 ;;
  esac
}
# Readers that are cheap per byte try long inputs at once (deep overview trees, long lines)
# instead of letting libFuzzer grow the length slowly.
len_control() {
  case "$1" in
    fuzz_build|fuzz_pascal_reader) echo 100 ;;
    *) echo 0 ;;
  esac
}

status=0
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  mkdir -p "$work/corpus/$t" "$work/artifacts/$t"
  options=(-max_total_time="$seconds" -max_len="$(max_len "$t")" -len_control="$(len_control "$t")" -timeout=120 -rss_limit_mb=2048
           -print_final_stats=1 -artifact_prefix="$work/artifacts/$t/")
  [ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")
  seeds=()
  [ -d "$here/seeds/$name" ] && seeds+=("$here/seeds/$name")
  echo "== $t: ${seconds}s"
  # shellcheck disable=SC2086
  if ! "$build/fuzz/$t" "${options[@]}" ${FUZZ_OPTIONS:-} "$work/corpus/$t" "${seeds[@]}"; then
    echo "== $t FAILED: the input is in $work/artifacts/$t/" >&2
    status=1
  fi
done
exit $status
