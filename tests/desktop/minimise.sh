#!/bin/bash
# Minimised, the demo gives the desktop back: on the openbox screen that can
# switch modes, a fullscreen 1024x768 demo that is minimised puts the screen
# back at its own 1280x1024 and stops drawing (under a fifth of a core over 5 s
# iconic), while the music is kept fed (no underrun); shown again, it switches
# to 1024x768 again and draws.
#   minimise.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"

export DISPLAY=$VL_WM_DISPLAY
# wait_for WHAT CMD WANT: up to 5 s for CMD's output to become WANT.
wait_for() {
    local i got
    for i in $(seq 50); do
        got=$($2)
        [ "$got" = "$3" ] && break
        sleep 0.1
    done
    check "$1" "$got" "$3"
}
map_state() { xwininfo -id "$win" | sed -n 's/.*Map State: //p'; }
# Processor time of the demo, user and system, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$demo_pid/stat"; }

[ "$(screen_size)" = 1280x1024 ] || fail "the screen does not start at 1280x1024"
start_demo --size 1024x768 --fullscreen
if ! win=$(demo_window) || ! wait_frame "$win" || [ "$(screen_size)" != 1024x768 ]; then
    fail "the demo did not come up switched to 1024x768 (screen $(screen_size)): $(cat "$work/err")"
else
    xdotool windowminimize "$win"
    wait_for "minimised: the window" map_state IsUnMapped
    wait_for "minimised: the screen mode" screen_size 1280x1024
    sleep 0.5
    hz=$(getconf CLK_TCK)
    t0=$(cpu_ticks)
    sleep 5
    t1=$(cpu_ticks)
    share=$(( (t1 - t0) * 100 / (5 * hz) ))
    echo "processor time over 5 s minimised: $((t1 - t0)) ticks of $hz per s, ${share}% of a core"
    [ "$share" -lt 20 ] || fail "minimised, the demo still takes ${share}% of a core"
    xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
    wait_for "shown again: the window" map_state IsViewable
    wait_for "shown again: the screen mode" screen_size 1024x768
    wait_frame "$win" || fail "shown again: the window stays black"
    kill -TERM "$demo_pid"
    finish_demo
    check "exit status" "$status" 143
    check "screen mode afterwards" "$(screen_size)" 1280x1024
    grep -q Underrun "$work/out" && fail "the music ran dry: $(grep Underrun "$work/out")"
fi
cleanup_demo

[ $failures -eq 0 ] && echo "minimise: passed" || echo "minimise: $failures failure(s)"
exit $failures
