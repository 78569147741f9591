#!/bin/bash
# Fullscreen on a desktop of two monitors of different sizes (the harness's
# two-output weston: XWAYLAND0 1280x800+0+0, XWAYLAND1 1280x1024+1280+0).
#  - the monitor the demo takes: the one holding the given point, else the
#    primary (set with xrandr); two are counted
#  - the demo fullscreen asks for exactly the monitor it chose, never the whole
#    desktop; weston decides where the window goes, so wherever it lands the
#    window has that monitor's size and the 4:3 picture is fitted to it,
#    centred. XWayland lives on; Escape ends with 0, SIGTERM with 143.
#  - started from the launcher (Return: its default, 1024x768 fullscreen), the
#    demo asks for the monitor that held the launcher, not the primary
#   dual.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/../robustness/launcher.sh"

if [ -z "${VL_DUAL_DISPLAY:-}" ]; then
    fail "no two-monitor display: the harness could not start it (see its message above)"
    exit 1
fi
export DISPLAY=$VL_DUAL_DISPLAY

# monitor NAME: "X Y W H" of the named output as RandR lists its monitor.
monitor() {
    xrandr --listmonitors |
        sed -n "s|.* \([0-9]*\)/[0-9]*x\([0-9]*\)/[0-9]*+\([0-9]*\)+\([0-9]*\)  *$1\$|\3 \4 \1 \2|p"
}
left=$(monitor XWAYLAND0)
right=$(monitor XWAYLAND1)
check "the two monitors" "$left / $right" "0 0 1280 800 / 1280 0 1280 1024"
primary() { xrandr --output "$1" --primary; }

# The monitor choice: primary, point (or "-" for none), the monitor wanted.
while read -r -u 3 prim x y want why; do
    primary "$prim"
    if [ "$x" = - ]; then got=$("$probe" monitor); else got=$("$probe" monitor "$x" "$y"); fi
    check "monitor near '$x $y' with $prim primary ($why)" "$got" "2 ${!want}"
done 3<<'EOF'
XWAYLAND0 -    -    left  the primary
XWAYLAND1 -    -    right the primary
XWAYLAND1 10   10   left  the point's
XWAYLAND1 1279 799  left  the point's, last pixel
XWAYLAND0 1280 0    right the point's, first pixel
XWAYLAND0 2559 1023 right the point's, last pixel
XWAYLAND1 100  900  right on no monitor, the primary
XWAYLAND0 100  900  left  on no monitor, the primary
EOF

# The fullscreen demo, once for each primary. The host's pointer sits over the
# other output, which weston takes as where the user is: the window is then
# likely to be moved to a monitor it did not ask for.
root_size=$(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
while read -r -u 3 prim chosen px py end; do
    what="$prim primary"
    primary "$prim"
    DISPLAY=$VL_DUAL_HOST_DISPLAY xdotool mousemove "$px" "$py"
    "$probe" watch >"$work/watch" 2>&1 &
    watcher=$!
    for i in $(seq 50); do grep -q watching "$work/watch" && break; sleep 0.1; done
    start_demo --size 1024x768 --fullscreen
    if win=$(demo_window) && wait_frame "$win"; then
        check "$what: the window asked for" \
            "$(grep "^create $(printf '0x%x' "$win") " "$work/watch" | cut -d' ' -f3-)" "${!chosen}"
        sleep 1   # a frame at the size weston gave, should it have changed
        # Where XWayland says it is, weston decides: only the size is ours.
        read -r x y w h <<<"$(window_geometry "$win")"
        case "$w $h" in
            "${left#* * }") echo "ok: $what: the window has the left monitor's size ($w $h, at $x,$y)" ;;
            "${right#* * }") echo "ok: $what: the window has the right monitor's size ($w $h, at $x,$y)" ;;
            *) fail "$what: the window is $w x $h, no monitor's size (the desktop is $root_size)" ;;
        esac
        expect_centred "$what, 1024x768 fullscreen" "$("$probe" box "$win")" 1024 768
        if [ "$end" = Escape ]; then xdotool key --window "$win" Escape; else kill -s "$end" "$demo_pid"; fi
    else
        fail "$what: no demo window with a frame"
    fi
    finish_demo
    if [ "$end" = Escape ]; then want=0; else want=$((128 + $(kill -l "$end"))); fi
    check "$what: exit status after $end" "$status" "$want"
    expect_xwayland_lives "$what" "$watcher"
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
done 3<<'EOF'
XWAYLAND0 left  1920 512 Escape
XWAYLAND1 right 640 400  TERM
EOF

# The launcher: weston places it, and the primary is then made the other monitor.
"$probe" watch >"$work/watch" 2>&1 &
watcher=$!
for i in $(seq 50); do grep -q watching "$work/watch" && break; sleep 0.1; done
start_demo
if lw=$(vl_launcher_window); then
    sleep 1   # let GTK draw and take the focus it asked for
    read -r lx ly lw_ lh <<<"$(window_geometry "$lw")"
    cx=$((lx + lw_ / 2)) cy=$((ly + lh / 2))
    if [ "$cx" -lt 1280 ] && [ "$cy" -lt 800 ]; then held=left other=XWAYLAND1; else held=right other=XWAYLAND0; fi
    primary $other
    xdotool windowfocus --sync "$lw"
    xdotool key Return
    if win=$(demo_window); then
        check "launcher at $cx,$cy with $other primary: the window asked for" \
            "$(grep "^create $(printf '0x%x' "$win") " "$work/watch" | cut -d' ' -f3-)" "${!held}"
        xdotool key --window "$win" Escape
    else
        fail "launcher: no demo window"
    fi
else
    fail "launcher: no launcher window"
fi
finish_demo
check "launcher: exit status after Escape" "$status" 0
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null

[ $failures -eq 0 ] && echo "dual: passed" || echo "dual: $failures failure(s)"
exit $failures
