#!/bin/bash
# The fisheye shot fills the frame at every aspect: its frames, every 0.1 s of
# its row, have no black wedge at the edges or corners (no run of pure-black
# pixels longer than 8 along any border) at 16:9, 21:9 and 5:4. Drawn at
# 640x360, 768x324 and 400x320 (the aspects of 1920x1080, 2560x1080 and
# 1280x1024 at about a third of their size) to stay quick on a software
# renderer. The row's open window (41.312 to 48.252 s) draws nothing
# at its exact bounds, so the frames start just inside it.
#   fisheye.sh BUILD_DIR CAPTURE_TOOL BORDERS   (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
capture=$2
borders=$3
set -u
work=$(mktemp -d /tmp/vl-fisheye.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
for size in 640x360 768x324 400x320; do
    if ! (cd "$build" && "$capture" --size "$size" --from 41.35 --to 48.25 --fps 10 --out "$work/$size" >/dev/null); then
        echo "FAIL: $size: the capture tool failed"
        failures=$((failures + 1))
        continue
    fi
    n=$(ls "$work/$size" | wc -l)
    [ "$n" -eq 70 ] || { echo "FAIL: $size: $n frames, want 70"; failures=$((failures + 1)); }
    if "$borders" 8 "$work/$size"/*.png >"$work/$size.txt"; then
        echo "ok: $size: $(tail -n1 "$work/$size.txt")"
    else
        grep FAIL "$work/$size.txt" | head -n 5
        echo "FAIL: $size: $(tail -n1 "$work/$size.txt")"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "fisheye: passed" || echo "fisheye: $failures failure(s)"
exit $failures
