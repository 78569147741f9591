#!/bin/bash
# The whole demo as a user runs it, headless: the real vesperlume of BUILD_DIR
# (meant for the sanitizer build) is started through its launcher at 640x480
# windowed, the sound sink is recorded from before the start, and Escape is sent
# 330 s after "Demo". Passes when the demo exits with status 0, printed no
# "Underrun" line and no sanitizer report, and the recording is the decoded
# track sample for sample after a silent lead-in (but for the single frames
# trimmed to keep it with the pictures), then silence. Takes about six minutes.
#   scripts/full-run.sh BUILD_DIR [SECONDS_TO_ESCAPE]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [SECONDS_TO_ESCAPE]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
escape_after=${2:-330}
cmake --build "$build" --target vesperlume robustness_audio_match -j2 >/dev/null || exit 1

if [ -z "${VL_HARNESS_DIR:-}" ]; then
    exec "$root/scripts/harness.sh" run "$0" "$build" "$escape_after"
fi

. "$root/tests/robustness/launcher.sh"
work=$(mktemp -d /tmp/vl-full-run.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

now() { date +%s.%N; }

parec -d "$VL_SINK.monitor" --format=s16le --rate=44100 --channels=2 --raw --latency-msec=20 \
    >"$work/capture.raw" &
parec_pid=$!
pids+=($parec_pid)
for i in $(seq 100); do [ -s "$work/capture.raw" ] && break; sleep 0.1; done
[ -s "$work/capture.raw" ] || { echo "full-run: parec records nothing" >&2; exit 1; }
rec_start=$(now)

(cd "$build" && exec ./vesperlume >"$work/stdout" 2>"$work/stderr") &
demo_pid=$!
pids+=($demo_pid)
vl_launcher_choose 0 0 || exit 1
demo_pressed=$(now)
window=$(vl_demo_window 640x480) || { echo "full-run: no 640x480 window appeared" >&2; exit 1; }
echo "full-run: demo window $window; Escape in $escape_after s"

sleep "$(awk -v a="$demo_pressed" -v b="$escape_after" -v c="$(now)" 'BEGIN { d = a + b - c; print (d > 0 ? d : 0) }')"
escape_at=$(now)
xdotool key --window "$window" Escape
wait "$demo_pid"
status=$?
sleep 1
kill -INT "$parec_pid"; wait "$parec_pid" 2>/dev/null

escape_s=$(awk -v a="$escape_at" -v b="$rec_start" 'BEGIN { print a - b }')
echo "full-run: exit status $status, Escape at $escape_s s of the recording"
failures=0
[ "$status" = 0 ] || { echo "FAIL: exit status $status"; failures=1; }
if grep -q "^Underrun" "$work/stdout"; then
    echo "FAIL: $(grep -c '^Underrun' "$work/stdout") Underrun lines"; failures=1
fi
other=$(grep -v -E "^(Underrun|Recover)" "$work/stdout" | sort | uniq -c)
[ -z "$other" ] || { echo "standard output:"; echo "$other"; }
grep -c "^Recover" "$work/stdout" | sed 's/^/Recover lines: /'
if grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer" "$work/stderr"; then
    echo "FAIL: sanitizer report:"; grep -A20 -E "ERROR:|runtime error" "$work/stderr" | head -40; failures=1
fi
[ -s "$work/stderr" ] && { echo "standard error:"; head -20 "$work/stderr"; }
"$build/robustness_audio_match" "$build/data/anotherworld.ogg" "$work/capture.raw" "$escape_s" || failures=1
if [ $failures -eq 0 ]; then
    rm -rf "$work"
    echo "full-run: passed"
else
    echo "full-run: FAILED (recording and output kept in $work)"
fi
exit $failures
