#!/bin/bash
# A demo plays with nobody touching the keyboard or mouse: on the 1920x1080
# openbox screen, with the X screen saver set to start after 3 idle seconds,
# the saver stays off while the demo shows (well past the timeout), and comes
# on again after the demo has ended. The fullscreen window asks a compositor
# to leave it alone (_NET_WM_BYPASS_COMPOSITOR = 1).
#   saver.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"

export DISPLAY=$VL_WIDE_DISPLAY
xset s 3 3
saver_state() { "$probe" saver | cut -d' ' -f1; }

start_demo --size 1024x768
if ! win=$(demo_window) || ! wait_frame "$win"; then
    fail "the demo did not come up: $(cat "$work/err")"
else
    check "bypass compositor" "$(xprop -id "$win" _NET_WM_BYPASS_COMPOSITOR | sed 's/.* = //')" 1
    # Idle time keeps growing (no input), yet the saver stays off.
    sleep 6
    read -r state idle <<<"$("$probe" saver)"
    check "screen saver 6 s into an idle demo" "$state" off
    [ "${idle:-0}" -ge 5000 ] || fail "the server saw input during the test (idle ${idle:-?} ms)"
    kill -TERM "$demo_pid"
    finish_demo
    # Without the demo the same settings do start the saver.
    sleep 4.5
    check "screen saver 4.5 s after the demo ended" "$(saver_state)" on
fi
cleanup_demo
xset s off

[ $failures -eq 0 ] && echo "saver: passed" || echo "saver: $failures failure(s)"
exit $failures
