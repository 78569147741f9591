#!/bin/bash
# Performance figures of the demo, one table row per timeline row:
#   - capture tool frame time (PlayQuillox + glFinish), median and p95, at
#     640x480 and 1024x768;
#   - the same frames' GL call stream recorded with apitrace and replayed with
#     glretrace (the driver's floor), and the ratio capture median / floor;
#   - instructions per frame spent in the demo's own code (callgrind);
#   - start-up time from exec to the end of the first frame, peak resident memory.
#
#   bench/figures.sh BUILD_DIR [FRAMES]
#
# Needs apitrace and valgrind (scripts/deps.sh bench). Without
# $DISPLAY it runs itself under scripts/harness.sh. FRAMES (default 10) frames
# per row for the frame times; the trace and callgrind runs use 5 per row.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: bench/figures.sh BUILD_DIR [FRAMES]}" && pwd)
frames=${2:-10}
few=5

if [ -z "${DISPLAY:-}" ]; then
    exec "$src/scripts/harness.sh" run "$0" "$build" "$frames"
fi
for tool in apitrace glretrace valgrind callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "figures: $tool missing (scripts/deps.sh bench)" >&2; exit 1; }
done
capture="$build/vesperlume-capture"
[ -x "$capture" ] || { echo "figures: $capture not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"  # the capture tool finds data/ and shaders/ here

note() { echo "figures: $*" >&2; }

# 1. Frame times at two sizes; the larger run also gives the peak memory.
note "frame times at 640x480"
"$capture" --bench --frames "$frames" --size 640x480 >"$work/small.txt"
note "frame times at 1024x768"
# The peak is the kernel's high-water mark; a sampler splits resident memory
# into anonymous pages (heaps, the driver's buffers) and file pages (mostly
# shared library code, libLLVM above all).
python3 - "$capture" "$frames" "$work" <<'EOF'
import resource, subprocess, sys, time
capture, frames, work = sys.argv[1:4]
with open(f"{work}/large.txt", "w") as out:
    p = subprocess.Popen([capture, "--bench", "--frames", frames, "--size", "1024x768"], stdout=out)
    anon = files = 0
    while p.poll() is None:
        try:
            status = dict(l.split(":", 1) for l in open(f"/proc/{p.pid}/status"))
            anon = max(anon, int(status["RssAnon"].split()[0]))
            files = max(files, int(status["RssFile"].split()[0]) + int(status["RssShmem"].split()[0]))
        except (OSError, KeyError, ValueError):
            pass
        time.sleep(0.02)
with open(f"{work}/memory.txt", "w") as f:
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, anon, files, file=f)
EOF

# 2. The same kind of frames recorded and replayed. Trace frame k is frame
#    k mod few of row k div few; the first trace frame also holds the set-up,
#    so it is left out of the floor.
note "recording $few frames per row with apitrace"
apitrace trace -o "$work/frames.trace" "$capture" --bench --frames "$few" --size 640x480 >"$work/traced.txt" 2>"$work/trace.log"
note "replaying with glretrace"
glretrace --benchmark "$work/frames.trace" >"$work/retrace_total.txt" 2>&1 || true
glretrace --pframe-times "$work/frames.trace" >"$work/pframes.txt" 2>/dev/null
# The capture's own median over the same few frames per row.
"$capture" --bench --frames "$few" --size 640x480 >"$work/few.txt"

# 3. Instructions per frame in the demo's own code: one profile dump after each
#    PlayQuillox call, counted in the program's own object only.
note "callgrind, $few frames per row (slow)"
(valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    --dump-after='PlayQuillox*' \
    "$capture" --bench --frames "$few" --size 640x480 >"$work/cg_run.txt" 2>"$work/cg.log") ||
    { note "callgrind run failed:"; tail -n 5 "$work/cg.log" >&2; }

# 4. Start-up: exec to the end of the first frame, read as the moment the
#    first row line appears with one frame per row.
note "start-up"
startup=$(python3 - "$capture" <<'EOF'
import subprocess, sys, time
t0 = time.monotonic()
p = subprocess.Popen([sys.argv[1], "--bench", "--frames", "1", "--size", "640x480"],
                     stdout=subprocess.PIPE, text=True, bufsize=1)
p.stdout.readline()          # header, printed before any frame
p.stdout.readline()          # first row: its single frame is done
print("%.3f" % (time.monotonic() - t0))
p.stdout.read()
p.wait()
EOF
)

python3 - "$work" "$few" "$startup" "$capture" <<'EOF'
import glob, os, re, statistics, sys
work, few, startup, capture = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]

def rows(path):
    out = []
    for line in open(path):
        m = re.match(r"^(\d+)\s+(\S+)\s+([\d.]+)\s+([\d.]+)(?:\s+[\d.]+)?\s*$", line)
        if m:
            out.append((int(m.group(1)), m.group(2), float(m.group(3)), float(m.group(4))))
    return out

small, large, fewrows = rows(f"{work}/small.txt"), rows(f"{work}/large.txt"), rows(f"{work}/few.txt")

# glretrace --pframe-times: a "rendering_finished <ns>" line at the end of each
# frame; a frame's time is the distance from the previous one.
finished = []
for line in open(f"{work}/pframes.txt"):
    parts = line.split()
    if len(parts) == 2 and parts[0] == "rendering_finished" and parts[1].isdigit():
        finished.append(int(parts[1]))
frame_ms = [float("nan")] + [(b - a) / 1e6 for a, b in zip(finished, finished[1:])]
floor = []
for r in range(len(small)):
    ts = [frame_ms[k] for k in range(r * few, (r + 1) * few) if k < len(frame_ms) and k != 0]
    floor.append(statistics.median(ts) if ts else float("nan"))

# Own code: the instructions executed in the program's own object (the demo's
# library is linked into it statically); libraries, the GL driver and its JIT
# code all live in other objects.
def own_ir(path):
    total = 0
    ob_names, ob, skip = {}, "", False
    for line in open(path, errors="replace"):
        if line.startswith("ob="):
            m = re.match(r"ob=\((\d+)\)(?: (.*))?", line.strip())
            if m:
                if m.group(2):
                    ob_names[m.group(1)] = m.group(2)
                ob = ob_names.get(m.group(1), "")
            else:
                ob = line[3:].strip()
        elif line.startswith("calls="):
            skip = True  # the next cost line is the call's inclusive cost
        elif line.startswith("cob="):
            # A called object may be named here first; remember the name only.
            m = re.match(r"cob=\((\d+)\) (.*)", line.strip())
            if m:
                ob_names[m.group(1)] = m.group(2)
        elif line.startswith(("cfn=", "cfi=", "cfl=")):
            continue
        elif line[:1].isdigit() or line[:1] in "+-*":
            parts = line.split()
            if skip:
                skip = False
            elif len(parts) >= 2 and ob.endswith("/vesperlume-capture"):
                try:
                    total += int(parts[1])
                except ValueError:
                    pass
    return total

dumps = sorted(glob.glob(f"{work}/cg.out.*"), key=lambda p: int(p.rsplit(".", 1)[1]))
ir = [own_ir(p) for p in dumps]
own = []
for r in range(len(small)):
    per = ir[r * few:(r + 1) * few]
    own.append(statistics.median(per) / 1e6 if per else float("nan"))

peak_kb, anon_kb, files_kb = (int(v) for v in open(f"{work}/memory.txt").read().split())

load = open("/proc/loadavg").read().split()[:3]
print(f"Vesperlume performance figures ({os.cpu_count()} cores, load average {' '.join(load)}, Mesa llvmpipe)")
print(f"frame times: capture tool median/p95 ms; floor: glretrace replay of the same frames ({few} per row),")
print(f"ratio = capture median / floor at 640x480 over those frames; own Minstr = demo code per frame (callgrind)")
print(f"{'row':>3} {'scene':<22} {'640 med':>8} {'640 p95':>8} {'1024 med':>8} {'1024 p95':>8} "
      f"{'floor':>7} {'ratio':>6} {'own Mi':>7}  misses")
for i, (row, scene, med, p95) in enumerate(small):
    lmed, lp95 = (large[i][2], large[i][3]) if i < len(large) else (float("nan"),) * 2
    fmed = fewrows[i][2] if i < len(fewrows) else float("nan")
    ratio = fmed / floor[i] if floor[i] and floor[i] == floor[i] and floor[i] > 0 else float("nan")
    miss = []
    if not ratio <= 1.10:
        miss.append("ratio")
    if not own[i] <= 2.0:
        miss.append("own")
    print(f"{row:>3} {scene:<22} {med:>8.1f} {p95:>8.1f} {lmed:>8.1f} {lp95:>8.1f} "
          f"{floor[i]:>7.1f} {ratio:>6.2f} {own[i]:>7.2f}  {' '.join(miss)}")
print(f"start-up (exec to first frame done): {startup:.2f} s{'' if startup < 1 else '  (goal < 1 s missed)'}")
print(f"peak resident memory (1024x768 run): {peak_kb / 1024:.1f} MB{'' if peak_kb < 150 * 1024 else '  (goal < 150 MB missed)'}; "
      f"sampled peaks: anonymous {anon_kb / 1024:.1f} MB, file-backed {files_kb / 1024:.1f} MB")
total = open(f"{work}/retrace_total.txt").read().strip().splitlines()
if total:
    print(f"glretrace --benchmark, whole trace: {total[-1]}")
EOF
