#!/bin/bash
# Two fullscreen demos at once on the openbox screen that can switch modes
# (1280x1024): one at 800x600, then one at 1024x768. Ending the first leaves
# the second's mode alone; ending the second puts back the desktop's own mode,
# not the first one's. In the other order, the first, uncovered, takes its
# mode back, and ends on the desktop's mode too.
#   twice.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"
set -m

export DISPLAY=$VL_WM_DISPLAY
second_pid=
trap 'cleanup_demo; [ -n "$second_pid" ] && kill -KILL "$second_pid" 2>/dev/null; rm -rf "$work"' EXIT

# until_screen SIZE: up to 10 s for the screen to run at SIZE.
until_screen() {
    local i
    for i in $(seq 100); do [ "$(screen_size)" = "$1" ] && return 0; sleep 0.1; done
    return 1
}
# stop PID: SIGTERM, then wait for it (at most 30 s).
stop() {
    local i
    kill -TERM "$1"
    for i in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    wait "$1" 2>/dev/null
}

# The desktop's mode is kept on the root window only while a demo has the
# screen switched.
desktop_record() { xprop -root _VESPERLUME_DESKTOP_MODE 2>/dev/null | grep -c '='; }

for order in first-first second-first; do
    [ "$(screen_size)" = 1280x1024 ] || fail "$order: the screen does not start at 1280x1024"
    start_demo --size 800x600 --fullscreen
    first_pid=$demo_pid
    until_screen 800x600 && wait_frame "$(demo_window)" || fail "$order: the first demo did not switch to 800x600"
    (cd "$build" && exec ./vesperlume --size 1024x768 --fullscreen >"$work/out2" 2>"$work/err2") &
    second_pid=$!
    until_screen 1024x768 || fail "$order: the second demo did not switch to 1024x768"
    sleep 1
    if [ $order = first-first ]; then
        # The screen must not change at all as the first ends: a first that
        # put its desktop mode back would be undone by the second at once,
        # which retakes its mode, so the end state alone cannot tell.
        "$probe" modes >"$work/modes" &
        watcher=$!
        for i in $(seq 50); do grep -q watching "$work/modes" && break; sleep 0.1; done
        stop "$first_pid"
        until_screen 1024x768
        sleep 0.5
        kill "$watcher"; wait "$watcher" 2>/dev/null
        check "$order: after the first ended" "$(screen_size)" 1024x768
        check "$order: screen changes as the first ended" "$(grep -c '^mode' "$work/modes")" 0
        stop "$second_pid"
        check "$order: after the second ended" "$(screen_size)" 1280x1024
    else
        stop "$second_pid"
        until_screen 800x600
        check "$order: after the second ended" "$(screen_size)" 800x600
        stop "$first_pid"
        check "$order: after the first ended" "$(screen_size)" 1280x1024
    fi
    check "$order: desktop mode record left on the root window" "$(desktop_record)" 0
    demo_pid= second_pid=
    # A wrong end leaves the next round a wrong start.
    [ "$(screen_size)" = 1280x1024 ] || xrandr -s 1280x1024
done

[ $failures -eq 0 ] && echo "twice: passed" || echo "twice: $failures failure(s)"
exit $failures
