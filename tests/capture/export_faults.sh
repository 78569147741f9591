#!/bin/bash
# The video export's faults, one row each: what is done to the export, and
# what must hold afterwards. Every row runs the tool headless (no X display)
# except the lost display, which starts an Xvfb of its own and kills it.
#   export_faults.sh STAGE_DIR CAPTURE_TOOL
set -u
set -m  # background jobs keep SIGINT
stage=$1 tool=$2
work=$(mktemp -d /tmp/vl-faults-XXXXXX)
fake=$work/fake
mkdir -p "$fake"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$stage" || exit 1
unset DISPLAY
failed=0
bad() {
    echo "FAIL [$row]: $*"
    failed=1
}
temporaries() { find "$1" -name '.vesperlume-capture-*' | wc -l; }
# An ffmpeg stand-in on PATH: the body given, as the program ffmpeg.
fake_ffmpeg() {
    printf '#!/bin/sh\n%s\n' "$1" >"$fake/ffmpeg"
    chmod +x "$fake/ffmpeg"
}
# No process started from this row's stand-in is left.
leftover() { pgrep -f "$fake/ffmpeg|sleep 1000" >/dev/null; }

# Signals whatever ffmpeg does: one that never reads (exec sleep), one that
# never ends after the last frame, the real one stopped (SIGSTOP) mid-export. Each signal: status 128 + it, its name
# said, within 5 s, no temporary file, no ffmpeg left.
signal_row() { # name, how ffmpeg misbehaves (never | stopped), signal
    row="$1"
    local how=$2 sig=$3 out=$work/sig-$RANDOM
    mkdir -p "$out"
    if [ "$how" = never ] || [ "$how" = ending ]; then
        # never: takes nothing; ending: takes every frame, then never ends
        # (the signal comes while the tool waits for it to end).
        [ "$how" = never ] && fake_ffmpeg 'exec sleep 1000' || fake_ffmpeg 'cat >/dev/null; exec sleep 1000'
        PATH=$fake:$PATH "$tool" --size 320x240 --from 100 --to 101 --fps 30 --video "$out/v.mp4" 2>"$out/err" &
    else
        "$tool" --size 320x240 --from 100 --to 160 --fps 30 --quality draft --video "$out/v.mp4" 2>"$out/err" &
    fi
    local pid=$!
    sleep 2
    if [ "$how" = stopped ]; then
        pkill -STOP -P "$pid" ffmpeg || bad "no ffmpeg to stop"
    fi
    local t0
    t0=$(date +%s.%N)
    kill -"$sig" "$pid"
    # A second signal soon after: the first is the one named.
    [ "$sig" = TERM ] && sleep 0.02 && kill -INT "$pid" 2>/dev/null
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        bad "still running 5 s after SIG$sig"
        kill -KILL "$pid"
    fi
    wait "$pid"
    local status=$? num
    num=$(kill -l "$sig")
    local took
    took=$(python3 -c "import sys; print(round(float(sys.argv[1]) - float(sys.argv[2]), 3))" "$(date +%s.%N)" "$t0")
    echo "[$row] ended $took s after SIG$sig with $status"
    [ "$status" = $((128 + num)) ] || bad "status $status, $((128 + num)) expected ($(cat "$out/err" | tail -n 2))"
    grep -q "interrupted by SIG$sig" "$out/err" || bad "the message names no SIG$sig: $(tail -n 1 "$out/err")"
    [ "$(temporaries "$out")" = 0 ] || bad "a temporary file is left: $(ls -A "$out")"
    [ -e "$out/v.mp4" ] && bad "a video was written"
    sleep 0.2
    if leftover || pgrep -f "ffmpeg.*$out" >/dev/null; then
        bad "an ffmpeg outlived the tool"
        pkill -KILL -f "ffmpeg.*$out"
        pkill -KILL -f "sleep 1000"
    fi
}
signal_row "ffmpeg never reads, SIGTERM" never TERM
signal_row "ffmpeg never reads, SIGINT" never INT
signal_row "ffmpeg never reads, SIGHUP" never HUP
signal_row "ffmpeg stopped, SIGTERM" stopped TERM
signal_row "ffmpeg never ends after taking the frames, SIGTERM" ending TERM

# --jobs: a signal to the tool ends its parts too, their files removed.
row="--jobs 3, SIGTERM"
out=$work/jobs
mkdir -p "$out"
"$tool" --size 320x240 --from 100 --to 160 --fps 30 --quality draft --jobs 3 --video "$out/v.mp4" 2>"$work/err" &
pid=$!
sleep 3
[ "$(pgrep -c -f -- "--part [123]/3 --video $out")" = 3 ] || bad "the three parts are not running"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 143 ] || bad "status $status, 143 expected: $(tail -n 1 "$work/err")"
sleep 0.3
pgrep -f -- "--part [123]/3 --video $out" >/dev/null && bad "a part outlived the tool"
pgrep -f "ffmpeg.*$out" >/dev/null && bad "an ffmpeg outlived the tool"
[ "$(temporaries "$out")" = 0 ] || bad "temporary files are left: $(ls -A "$out")"

# Device nodes given as outputs: written through, still the device afterwards.
for dev in /dev/null /dev/stdout; do
    row="$dev as the contact sheet"
    before=$(stat -L -c %F /dev/null)
    "$tool" --size 64x48 --contact-sheet "$dev" >"$work/sheet.out" 2>"$work/err"
    status=$?
    [ "$status" = 0 ] || bad "status $status: $(cat "$work/err")"
    [ "$(stat -c %F /dev/null)" = "$before" ] || bad "/dev/null is now a $(stat -c %F /dev/null)"
    [ -L /dev/stdout ] || bad "/dev/stdout is no longer a link"
    if [ "$dev" = /dev/stdout ]; then
        head -c 8 "$work/sheet.out" | od -An -c | grep -q 'P   N   G' || bad "standard output holds no PNG"
    fi
done
row="/dev/null as the video"
"$tool" --size 64x48 --from 1 --to 1.4 --fps 5 --quality draft --video /dev/null >/dev/null 2>"$work/err"
status=$?
[ "$status" = 0 ] || bad "status $status: $(cat "$work/err")"
[ -c /dev/null ] || bad "/dev/null is no longer a character device"
row="a directory as the video"
mkdir -p "$work/dir.mp4"
"$tool" --size 64x48 --from 1 --to 1.4 --fps 5 --video "$work/dir.mp4" >/dev/null 2>"$work/err"
status=$?
[ "$status" = 2 ] || bad "status $status, 2 expected: $(cat "$work/err")"
[ -d "$work/dir.mp4" ] || bad "the directory is gone"

# Refused before the first frame (status 2 at once, nothing drawn).
for args in "--size 17x17" "--size 64x47" "--fps 1e-6" "--fps 0.001" "--part 0/2" "--part 3/2" "--part 1/2 --jobs 2"; do
    row="refused: $args"
    start=$(date +%s%N)
    "$tool" --size 64x48 --from 1 --to 2 --fps 10 $args --video "$work/v.mp4" >/dev/null 2>"$work/err"
    status=$?
    ms=$((($(date +%s%N) - start) / 1000000))
    [ "$status" = 2 ] || bad "status $status, 2 expected: $(cat "$work/err")"
    [ "$ms" -lt 1500 ] || bad "took $ms ms: something was drawn first"
    grep -q "frames of" "$work/err" && bad "the export started"
done
for name in "$work/v.unknown" "$work/noextension"; do
    row="refused: the output $name"
    "$tool" --size 64x48 --from 1 --to 2 --fps 10 --video "$name" >/dev/null 2>"$work/err"
    status=$?
    [ "$status" = 2 ] || bad "status $status, 2 expected: $(cat "$work/err")"
done

# An ffmpeg that says it succeeded but wrote nothing: the probe refuses it.
row="ffmpeg exits 0 without writing"
fake_ffmpeg 'cat >/dev/null; exit 0'
out=$work/silent
mkdir -p "$out"
PATH=$fake:$PATH "$tool" --size 64x48 --from 1 --to 3 --fps 10 --video "$out/v.mp4" >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || bad "status $status, 1 expected"
grep -q "wrote" "$work/out" && bad "reported as written: $(cat "$work/out")"
[ -e "$out/v.mp4" ] && bad "a video was committed"
[ "$(temporaries "$out")" = 0 ] || bad "a temporary file is left"

# Past the track's end (367 s): exported, with silence after it.
row="362 s to 372 s, past the track's end"
"$tool" --size 64x48 --from 362 --to 372 --fps 10 --quality draft --video "$work/end.mp4" >/dev/null 2>"$work/err"
status=$?
[ "$status" = 0 ] || bad "status $status: $(tail -n 1 "$work/err")"
frames=$(ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 "$work/end.mp4")
[ "$frames" = 101 ] || bad "$frames frames, 101 expected"
# The sound of 362-365 s is the track's (fading out), that of 368.5-371.5 s silence.
level() {
    ffmpeg -v error -ss "$1" -t 3 -i "$work/end.mp4" -ac 1 -f s16le - |
        python3 -c 'import sys,array,math; a=array.array("h",sys.stdin.buffer.read()); print(int(math.sqrt(sum(x*x for x in a)/max(1,len(a)))))'
}
before=$(level 0) after=$(level 6.5)
echo "[$row] sound level before the end $before, after it $after"
[ "$before" -gt 50 ] || bad "no sound before the track's end ($before)"
[ "$after" -lt 3 ] || bad "not silence after the track's end ($after)"

# The X connection lost mid-export: the temporary file goes too.
row="X display lost mid-export"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
out=$work/lost
mkdir -p "$out"
DISPLAY=:$(cat "$work/display") "$tool" --size 320x240 --from 100 --to 160 --fps 30 --quality draft \
    --video "$out/v.mp4" >/dev/null 2>"$work/err" &
pid=$!
sleep 2.5
[ "$(temporaries "$out")" -gt 0 ] || bad "the export had not started"
kill -KILL "$xvfb"
wait "$pid"
status=$?
[ "$status" = 1 ] || bad "status $status, 1 expected: $(tail -n 1 "$work/err")"
grep -q "lost the connection" "$work/err" || bad "the loss is not said: $(tail -n 1 "$work/err")"
[ "$(temporaries "$out")" = 0 ] || bad "a temporary file is left: $(ls -A "$out")"
sleep 0.2
pgrep -f "ffmpeg.*$out" >/dev/null && bad "an ffmpeg outlived the tool"

exit $failed
