#!/bin/bash
# memcheck on a short capture run: a few frames of a few rows at 320x240. No
# invalid access and no definitely lost block may be reported; the suppressions
# cover the dynamic loader and the libraries under the demo, never its own code.
#   memcheck.sh STAGE_DIR CAPTURE_TOOL      (needs DISPLAY, e.g. scripts/harness.sh)
set -u
stage=$(cd "$1" && pwd)
capture=$2
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d /tmp/vl-memcheck.XXXXXX)
trap 'rm -rf "$out"' EXIT
# Kitchen, a phage scene, the DNA columns, the letters, the colony, the close.
times=3,100,130,212,250,318

cd "$stage" || exit 1
# One rendering thread keeps llvmpipe within reach of valgrind's pace.
LP_NUM_THREADS=0 valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --keep-debuginfo=yes \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite --num-callers=40 \
    --suppressions="$here/valgrind.supp" --log-file="$out/memcheck.log" \
    "$capture" --size 320x240 --at "$times" --out "$out" >"$out/stdout" 2>&1
status=$?
frames=$(ls "$out"/t*.png 2>/dev/null | wc -l)
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$out/memcheck.log" | sed 's/^==[0-9]*== //'
echo "memcheck: status $status, $frames frames written"
if [ $status -ne 0 ]; then
    sed 's/^==[0-9]*== //' "$out/memcheck.log" | grep -v "^$" | head -120
    cat "$out/stdout" | tail -5
    exit 1
fi
[ "$frames" -eq 6 ] || { echo "memcheck: expected 6 frames"; exit 1; }
