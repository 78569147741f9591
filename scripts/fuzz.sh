#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the
# given number of seconds, one after the other.
#   scripts/fuzz.sh [--smoke] [seconds] [target...]     targets: obj pdb bone png
# A long run (default 600 s a target) starts from the test corpora as well
# when they are installed. --smoke (default 5 s a target, for the test
# command) takes the loaders' limits as the fuzzer's own: inputs longer than a
# text line may be (so over-long lines come up) and a memory ceiling far below
# what an unbounded line or array would take.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0
[ "${1:-}" = "--smoke" ] && { smoke=1; shift; }
if [ $smoke -eq 1 ]; then
  secs=${1:-5}
  limits="-max_len=16384 -rss_limit_mb=512 -malloc_limit_mb=256"
  # The sanitizer keeps 256 MB of freed blocks by default, and those count
  # against the ceiling: with a PDB reader that frees its 3 MB atom table every
  # input, that alone brought the peak to 490-620 MB. A small quarantine leaves
  # the ceiling to what the loaders themselves hold.
  ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export ASAN_OPTIONS
  stats="stat::number_of_executed_units|stat::peak_rss_mb"
else
  secs=${1:-600}
  limits="-max_len=65536 -rss_limit_mb=2048"
  stats="stat::number_of_executed_units|Done"
fi
[ $# -gt 0 ] && shift
targets=${*:-obj pdb bone png}
build=$root/build-fuzz  # the "fuzz" preset's tree
# A tree configured from fuzz/ alone (before the root took the fuzz graph
# in) starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q -x "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset fuzz >/dev/null)
fi
cmake --build "$build" -j2 >/dev/null
for t in $targets; do
  corpus=$build/corpus-$t
  mkdir -p "$corpus"
  # Real files from the test corpora, when installed, widen a long run's start.
  case $t in
    obj) extra=/usr/share/assimp/models/OBJ ;;
    pdb) extra=/usr/share/pymol/test/dat ;;
    png) extra=/usr/share/doc/libsixel-examples/examples/images/pngsuite ;;
    *) extra= ;;
  esac
  if [ $smoke -eq 0 ] && [ -n "$extra" ] && [ -d "$extra" ] && [ ! -f "$corpus/.seeded" ]; then
    find "$extra" -type f -size -64k \( -name '*.obj' -o -name '*.pdb' -o -name '*.png' \) \
      -exec cp {} "$corpus/" \;
    touch "$corpus/.seeded"
  fi
  echo "fuzz_$t: ${secs}s"
  # shellcheck disable=SC2086
  "$build/fuzz_$t" -max_total_time="$secs" $limits -print_final_stats=1 \
    -artifact_prefix="$build/crash-$t-" "$corpus" "$root/fuzz/seeds/$t" 2>"$build/fuzz_$t.log" || {
    echo "fuzz_$t FAILED; see $build/fuzz_$t.log" >&2
    tail -30 "$build/fuzz_$t.log" >&2
    exit 1
  }
  grep -E "$stats" "$build/fuzz_$t.log" | tail -2
done
