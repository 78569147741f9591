#!/bin/bash
# Frame times of a whole run as a user sees them: the real demo, windowed, on
# Xvfb with the harness's paced sound sink, played into the closing scene with
# every swap timed (--frame-times); then, per cut, the first five frames of
# the row against that row's median, and for the whole run the median, p99,
# p99.9 and maximum. A cut's frames pass when each takes at most twice the
# row's median plus 16 ms.
#
#   bench/frametimes.sh BUILD_DIR [--size WxH] [--cores LIST|all] [--until T]
#                       [--program PATH] [--keep FILE] [--report LOG] [--startup N]
#
# --cores: the processors the demo and the software renderer run on
# (default: the machine's last two), LP_NUM_THREADS set to their count;
# --until: demo seconds to play (default 320, five into the closing scene);
# --program: another build of the demo (default BUILD_DIR/vesperlume);
# --keep: a copy of the frame-time file; --report LOG: no run, the table of
# an earlier file; --startup N: no table, N start-ups timed from exec to the
# first frame shown. Without $DISPLAY it runs itself under scripts/harness.sh.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { sed -n '9,10p' "$0" | sed 's/^# *//' >&2; exit 2; }
[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd)
shift
args=("$@")
size=1024x768
n=$(nproc)
cores=$((n > 2 ? n - 2 : 0)),$((n - 1))
until=320
program=$build/vesperlume
keep=
report=
startups=0
while [ $# -gt 0 ]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --until) until=$2; shift 2 ;;
    --program) program=$(realpath "$2"); shift 2 ;;
    --keep) keep=$(realpath "$2"); shift 2 ;;
    --report) report=$(realpath "$2"); shift 2 ;;
    --startup) startups=$2; shift 2 ;;
    *) usage ;;
    esac
done

if [ -z "$report" ] && [ -z "${DISPLAY:-}" ]; then
    exec "$src/scripts/harness.sh" run "$0" "$build" "${args[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/frames.txt
note() { echo "frametimes: $*" >&2; }

if [ -n "$report" ]; then
    log=$report
    heading="frame times from $report"
else
    [ -x "$program" ] || { note "$program not built"; exit 1; }
    pin=()
    threads=$n
    if [ "$cores" != all ]; then
        pin=(taskset -c "$cores")
        threads=$(taskset -c "$cores" python3 -c "import os; print(len(os.sched_getaffinity(0)))")
    fi
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    # The demo finds data/ and shaders/ beside itself or in the working directory.
    cd "$build"
    # Start-up: exec to the first frame's line, which the demo writes at once
    # (the rest of the log goes out in blocks).
    play() {
        rm -f "$log"
        LP_NUM_THREADS=$threads python3 - "$1" "$log" "$work/demo.out" "${pin[@]}" "$program" --size "$size" \
            --windowed --frame-times "$log" <<'PY'
import os, signal, subprocess, sys, time
until, log, out, cmd = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
t0 = time.monotonic()
p = subprocess.Popen(cmd, stdout=open(out, "w"), stderr=subprocess.STDOUT)
startup = None
while p.poll() is None and startup is None:
    try:
        if os.path.getsize(log) > 0:
            startup = time.monotonic() - t0
    except OSError:
        pass
    time.sleep(0.001)
if startup is not None:
    print("%.3f" % startup)
    # The demo clock started just before the first frame.
    time.sleep(max(0.0, until - startup + 1))
    p.send_signal(signal.SIGTERM)
status = p.wait()
# The demo ends on SIGTERM with 128 + the signal.
sys.exit(0 if status in (128 + signal.SIGTERM, -signal.SIGTERM) else 1)
PY
    }
    if [ "$startups" -gt 0 ]; then
        times=()
        for _ in $(seq "$startups"); do
            times+=("$(play 0)") || { note "the demo failed:"; cat "$work/demo.out" >&2; exit 1; }
        done
        python3 -c "import statistics, sys; v = sorted(map(float, sys.argv[1:])); print(f'start-up, exec to the first frame shown ($size windowed, llvmpipe on cores $cores, LP_NUM_THREADS=$threads, load average $load_before): median {statistics.median(v):.2f} s of {len(v)} runs ({\" \".join(f\"{x:.2f}\" for x in v)})')" "${times[@]}"
        exit 0
    fi
    note "playing to $until s at $size on cores $cores (LP_NUM_THREADS=$threads); about $((until / 60 + 1)) minutes"
    startup=$(play "$until") || { note "the demo failed:"; cat "$work/demo.out" >&2; exit 1; }
    [ -n "$keep" ] && cp "$log" "$keep"
    heading="$size windowed, llvmpipe on cores $cores (LP_NUM_THREADS=$threads), load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after; start-up $startup s"
fi

python3 - "$src/src/demo/quillox_timeline.h" "$log" "$heading" <<'EOF'
import math, re, statistics, sys
header, log, heading = sys.argv[1:4]

# The rows as the demo plays them, from the one table the player reads.
rows = [(m.group(1), float(m.group(2)), float(m.group(3)))
        for m in re.finditer(r"X\((\w+),\s*([\d.]+),\s*([\d.]+),\s*k\w+Clock\)", open(header).read())]
ende = float(re.search(r"kEndeStart\s*=\s*([\d.]+)", open(header).read()).group(1))
rows.append(("ende", ende, float("inf")))

frames = []
for line in open(log):
    t, ms = line.split()
    frames.append((float(t), float(ms)))
if not frames:
    sys.exit("frametimes: no frames in " + log)

def pct(values, p):
    # Nearest rank: the smallest value that p % of the frames do not exceed.
    s = sorted(values)
    return s[max(0, math.ceil(p / 100 * len(s)) - 1)]

print(f"Frame times ({heading})")
all_ms = [ms for _, ms in frames]
print(f"whole run: {len(frames)} frames to {frames[-1][0]:.1f} s, median {statistics.median(all_ms):.1f} ms, "
      f"p99 {pct(all_ms, 99):.1f}, p99.9 {pct(all_ms, 99.9):.1f}, max {max(all_ms):.1f}")
print(f"{'row':>3} {'scene':<22} {'frames':>6} {'median':>6} {'limit':>6}  first five frames after the cut (ms)")
missed = 0
for i, (scene, start, end) in enumerate(rows):
    ms = [m for t, m in frames if start < t < end]
    if not ms:
        print(f"{i + 1:>3} {scene:<22} {0:>6}  (not reached)")
        continue
    med = statistics.median(ms)
    limit = 2 * med + 16
    first = ms[:5]
    over = [m for m in first if m > limit]
    missed += bool(over)
    cells = " ".join(f"{m:6.1f}{'*' if m > limit else ' '}" for m in first)
    print(f"{i + 1:>3} {scene:<22} {len(ms):>6} {med:>6.1f} {limit:>6.1f}  {cells}")
if frames[-1][0] <= ende:
    print(f"the run ended at {frames[-1][0]:.1f} s, before the closing scene")
print(f"cuts over the limit (2 x median + 16 ms, marked *): {missed}")
EOF
