# Shared by the desktop scripts: start the real demo, find its window, wait
# for its first frame, read the screen mode. Sourced with $build (the stage:
# vesperlume, data/, shaders/) and $probe set.
set -u
work=$(mktemp -d /tmp/vl-desktop.XXXXXX)
demo_pid=
failures=0
cleanup_demo() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    demo_pid=
}
trap 'cleanup_demo; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check WHAT GOT WANT
    if [ "$2" = "$3" ]; then echo "ok: $1 ($2)"; else fail "$1: got '$2', want '$3'"; fi
}

# start_demo [ARGS...]: the demo from the stage, output in $work/out and $work/err.
start_demo() {
    (cd "$build" && exec ./vesperlume "$@" >"$work/out" 2>"$work/err") &
    demo_pid=$!
}

. "$(dirname "${BASH_SOURCE[0]}")/../harness/finish_demo.sh"

# demo_window: the id of the demo's window (WM_CLASS vesperlume, demo-sized
# or bigger), waiting up to 60 s.
demo_window() {
    local i id
    for i in $(seq 600); do
        for id in $(xdotool search --classname '^vesperlume$' 2>/dev/null); do
            if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# wait_frame WINDOW: until the window (or the root, for "root") shows
# something other than black, at most 60 s; then a moment for the frame to settle.
wait_frame() {
    local i b
    for i in $(seq 300); do
        if [ "$1" = root ]; then b=$("$probe" box); else b=$("$probe" box "$1"); fi
        case "$b" in *" 0 0 0 0") sleep 0.2 ;; *) sleep 0.5; return 0 ;; esac
    done
    return 1
}

# near A B TOLERANCE: true when |A - B| <= TOLERANCE
near() { [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le "$3" ]; }

screen_size() { xrandr -q | sed -n 's/.*current \([0-9]*\) x \([0-9]*\).*/\1x\2/p'; }

# window_geometry ID: "X Y W H" on the root window.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# expect_centred WHAT "W H X Y BW BH" (from probe box) PICTURE_W PICTURE_H:
# the picture is the largest PICTURE_W:PICTURE_H box in W x H, centred.
expect_centred() {
    local what=$1 W H X Y BW BH
    read -r W H X Y BW BH <<<"$2"
    local pw=$3 ph=$4 fw fh
    # The largest pw:ph rectangle inside W x H.
    if [ $((W * ph)) -gt $((H * pw)) ]; then fh=$H; fw=$(( (H * pw + ph / 2) / ph )); else fw=$W; fh=$(( (W * ph + pw / 2) / pw )); fi
    if near "$BW" "$fw" 3 && near "$BH" "$fh" 3 && near "$X" $(( (W - fw) / 2 )) 3 && near "$Y" $(( (H - fh) / 2 )) 3; then
        echo "ok: $what: picture ${BW}x${BH} at $X,$Y in ${W}x${H}"
    else
        fail "$what: picture ${BW}x${BH} at $X,$Y in ${W}x${H}, want ${fw}x${fh} at $(( (W - fw) / 2 )),$(( (H - fh) / 2 ))"
    fi
}

# After a demo on XWayland: it did not lose its connection, and the watcher
# (a client started before it) is still served, so XWayland lives on.
expect_xwayland_lives() { # WHAT WATCHER_PID
    grep -q "Fatal IO error" "$work/err" && fail "$1: $(cat "$work/err")"
    if kill -0 "$2" 2>/dev/null && xprop -root >/dev/null 2>&1; then
        echo "ok: $1: XWayland still serves its clients"
    else
        fail "$1: XWayland went away"
    fi
}
