#!/bin/sh
# A few seconds per loader fuzz target, for the test command, with the
# loaders' limits as the fuzzer's own: inputs longer than a text line may be
# (so over-long lines come up) and a memory ceiling far below what an
# unbounded line or array would take.
#   scripts/fuzz-smoke.sh [seconds] [target...]     targets: obj pdb bone png
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-5}
[ $# -gt 0 ] && shift
targets=${*:-obj pdb bone png}
build=$root/build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" >/dev/null
fi
cmake --build "$build" -j2 >/dev/null
for t in $targets; do
  corpus=$build/corpus-$t
  mkdir -p "$corpus"
  echo "fuzz_$t: ${secs}s"
  "$build/fuzz_$t" -max_total_time="$secs" -max_len=16384 -rss_limit_mb=512 -malloc_limit_mb=256 \
    -print_final_stats=1 -artifact_prefix="$build/crash-$t-" "$corpus" "$root/fuzz/seeds/$t" \
    2>"$build/fuzz_$t.log" || {
    echo "fuzz_$t FAILED; see $build/fuzz_$t.log" >&2
    tail -30 "$build/fuzz_$t.log" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz_$t.log" | tail -2
done
