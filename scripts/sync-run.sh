#!/bin/bash
# The whole demo with its sound sink suspended in the middle, as a user's
# stalled sound server would do: the real vesperlume of BUILD_DIR windowed at
# 640x480, the sink recorded from before the start with each arrival stamped,
# the sink suspended at STALL_AT for STALL_FOR seconds, Escape at ESCAPE_AT.
# Prints where the heard music stands against the pictures every 10 s
# (bench/sync_report.cpp) and every line the demo printed. Takes ESCAPE_AT plus
# about a minute.
#   scripts/sync-run.sh BUILD_DIR [STALL_AT [STALL_FOR [ESCAPE_AT]]]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [STALL_AT [STALL_FOR [ESCAPE_AT]]]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
stall_at=${2:-160}
stall_for=${3:-8}
escape_at=${4:-330}
cmake --build "$build" --target vesperlume sync_report -j2 >/dev/null || exit 1

if [ -z "${VL_HARNESS_DIR:-}" ]; then
    exec "$root/scripts/harness.sh" run "$0" "$build" "$stall_at" "$stall_for" "$escape_at"
fi

. "$root/tests/robustness/launcher.sh"
work=$(mktemp -d /tmp/vl-sync-run.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT

parec -d "$VL_SINK.monitor" --format=s16le --rate=44100 --channels=2 --raw --latency-msec=20 |
    "$build/sync_report" record "$work/capture.raw" "$work/times" &
rec_pid=$!
pids+=($rec_pid)
for i in $(seq 100); do [ -s "$work/times" ] && break; sleep 0.1; done
[ -s "$work/times" ] || { echo "sync-run: nothing recorded" >&2; exit 1; }

started=$(date +%s.%N)
(cd "$build" && exec ./vesperlume --size 640x480 --windowed >"$work/stdout" 2>"$work/stderr") &
demo_pid=$!
pids+=($demo_pid)
window=$(vl_demo_window 640x480) || { echo "sync-run: no 640x480 window appeared" >&2; exit 1; }
until_() { sleep "$(awk -v a="$started" -v b="$1" -v c="$(date +%s.%N)" 'BEGIN { d = a + b - c; print (d > 0 ? d : 0) }')"; }
until_ "$stall_at"
pactl suspend-sink "$VL_SINK" 1
echo "sync-run: sink suspended at $stall_at s for $stall_for s"
sleep "$stall_for"
pactl suspend-sink "$VL_SINK" 0
until_ "$escape_at"
xdotool key --window "$window" Escape
wait "$demo_pid"
status=$?
sleep 1
pkill -INT -f "parec -d $VL_SINK.monitor"
wait "$rec_pid" 2>/dev/null

echo "sync-run: exit status $status"
echo "standard output ($(wc -l <"$work/stdout") lines):"
cat "$work/stdout"
echo "standard error ($(wc -l <"$work/stderr") lines):"
cat "$work/stderr"
"$build/sync_report" "$build/data/anotherworld.ogg" "$work/capture.raw" "$work/times"
rm -rf "$work"
[ "$status" = 0 ]
