#!/bin/bash
# --frame-times FILE on the real demo: one "DEMO_TIME MS" line per frame, the
# demo times rising, the milliseconds adding up to the time the demo clock
# went through, the first line out at once; a file that cannot be opened or
# written is a failed run.
#   frame_times.sh STAGE_DIR (in a harness: needs $DISPLAY)
set -u
cd "$1" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the demo for $1 seconds with the rest as its arguments; sets status,
# and first_line to the tenths of a second until $work/ft held a line.
play() {
    local tenths=$(($1 * 10)) i
    shift
    ./vesperlume --size 160x120 --windowed "$@" >"$work/out" 2>"$work/err" &
    local pid=$!
    first_line=
    for ((i = 1; i <= tenths; i++)); do
        sleep 0.1
        [ -z "$first_line" ] && [ -s "$work/ft" ] && first_line=$i
    done
    running_size=$(stat -c %s "$work/ft" 2>/dev/null || echo 0)
    kill -TERM $pid 2>/dev/null
    wait $pid
    status=$?
}

play 4 --frame-times "$work/ft"
[ "$status" -eq 143 ] || fail "SIGTERM: status $status, not 143: $(cat "$work/err")"
# The first frame's line is out while the demo runs: it marks the end of the start-up.
[ "$running_size" -gt 0 ] || fail "nothing in the file while the demo ran"
python3 - "$work/ft" <<'PY' || failures=$((failures + 1))
import re, sys
lines = open(sys.argv[1]).read().splitlines()
bad = [l for l in lines if not re.fullmatch(r"\d+\.\d{6} \d+\.\d{3}", l)]
if bad or len(lines) < 20:
    sys.exit(f"FAIL: {len(lines)} lines, malformed ones: {bad[:3]}")
t = [float(l.split()[0]) for l in lines]
ms = [float(l.split()[1]) for l in lines]
if t[0] <= 0 or any(b <= a for a, b in zip(t, t[1:])):
    sys.exit(f"FAIL: demo times not rising from above 0: {t[:5]}")
if min(ms) <= 0:
    sys.exit(f"FAIL: a frame of {min(ms)} ms")
# Frame k is timed swap to swap, its demo time read before its drawing: over
# the run the two differ by about one frame at each end, never more.
span, total = (t[-1] - t[0]) * 1000, sum(ms[1:])
if abs(span - total) > 2 * max(ms) + 20:
    sys.exit(f"FAIL: the frames add up to {total:.0f} ms, the demo clock went {span:.0f} ms")
print(f"{len(lines)} frames, {total:.0f} ms against the clock's {span:.0f} ms")
PY

# The failed write is seen only once a frame is shown: the same start-up
# again, with time to spare (a sanitizer build on two cores starts slowly).
play $(((${first_line:-40} + 9) / 10 * 2 + 1)) --frame-times /dev/full
[ "$status" -eq 1 ] || fail "/dev/full: status $status, not 1"
grep -q "frame times in /dev/full are incomplete: No space left on device" "$work/err" ||
    fail "/dev/full: no message: $(cat "$work/err")"

./vesperlume --size 160x120 --windowed --frame-times "$work/no/such/dir/ft" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "missing directory: status $status, not 1"
grep -q "cannot write the frame times to $work/no/such/dir/ft: No such file or directory" "$work/err" ||
    fail "missing directory: no message: $(cat "$work/err")"

[ $failures -eq 0 ] && echo "frame times: all checks passed"
exit $((failures > 0))
