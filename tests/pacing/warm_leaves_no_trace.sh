#!/bin/bash
# Every frame of a run is the same with the warm-up as without it: a run from
# 0 to the closing scene at 4 frames per second, drawn both ways in processes
# of their own (the random stream, the colony, the crowd's camera and the
# rat's pose all carry over from frame to frame), compared frame by frame.
# The warm run must have drawn every row twice and the closing scene twice.
#   warm_leaves_no_trace.sh WARM_FRAMES STAGE_DIR
set -u
prog=$1
cd "$2" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$prog" cold 4 318 >"$work/cold" 2>"$work/cold.err" & cold=$!
"$prog" warm 4 318 >"$work/warm" 2>"$work/warm.err" & warm=$!
wait $cold || { echo "cold run failed:"; cat "$work/cold.err"; exit 1; }
wait $warm || { echo "warm run failed:"; cat "$work/warm.err"; exit 1; }
head -n 1 "$work/cold" | grep -qx "warm-up: 0 instants" || { echo "cold run: $(head -n 1 "$work/cold")"; exit 1; }
head -n 1 "$work/warm" | grep -qx "warm-up: 48 instants" ||
    { echo "the warm-up did not draw every row twice and the closing scene: $(head -n 1 "$work/warm")"; exit 1; }
frames=$(($(wc -l <"$work/cold") - 1))
[ "$frames" -eq 1273 ] || { echo "cold run drew $frames frames, not 1273"; exit 1; }
if ! cmp -s <(tail -n +2 "$work/cold") <(tail -n +2 "$work/warm"); then
    echo "frames differ after the warm-up (time, cold hash, warm hash), first ones:"
    paste -d' ' <(tail -n +2 "$work/cold") <(tail -n +2 "$work/warm" | cut -d' ' -f2) | awk '$2 != $3' | head -n 10
    exit 1
fi
echo "$frames frames identical with and without the warm-up"
