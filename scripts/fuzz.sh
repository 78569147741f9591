#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the
# given number of seconds (default 600), one after the other.
#   scripts/fuzz.sh [seconds] [target...]     targets: obj pdb bone png
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600}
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
  seeds=$root/fuzz/seeds/$t
  # Real files from the test corpora, when installed, widen the start.
  case $t in
    obj) extra=/usr/share/assimp/models/OBJ ;;
    pdb) extra=/usr/share/pymol/test/dat ;;
    png) extra=/usr/share/doc/libsixel-examples/examples/images/pngsuite ;;
    *) extra= ;;
  esac
  if [ -n "$extra" ] && [ -d "$extra" ] && [ ! -f "$corpus/.seeded" ]; then
    find "$extra" -type f -size -64k \( -name '*.obj' -o -name '*.pdb' -o -name '*.png' \) \
      -exec cp {} "$corpus/" \;
    touch "$corpus/.seeded"
  fi
  echo "fuzz_$t: ${secs}s"
  "$build/fuzz_$t" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crash-$t-" "$corpus" "$seeds" 2>"$build/fuzz_$t.log" || {
    echo "fuzz_$t FAILED; see $build/fuzz_$t.log" >&2
    tail -30 "$build/fuzz_$t.log" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|Done" "$build/fuzz_$t.log" | tail -2
done
