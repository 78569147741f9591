#!/bin/bash
# With a real mode switch (the harness's added modes), every way of ending the
# demo leaves the screen at its original mode: SIGTERM, SIGINT and SIGHUP
# (status 128 + signal), the window manager's close button (status 0) and a
# killed connection, xkill (status 1, one line).
#   restore.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"
# Job control: without it the shell starts background jobs with SIGINT ignored,
# and the demo keeps an ignored signal ignored.
set -m

# run_switched WHAT: starts 800x600 fullscreen, waits for the switch and a frame.
run_switched() {
    start_demo --size 800x600 --fullscreen
    local i
    for i in $(seq 300); do [ "$(screen_size)" = 800x600 ] && break; sleep 0.1; done
    if ! win=$(demo_window) || ! wait_frame "$win" || [ "$(screen_size)" != 800x600 ]; then
        fail "$1: the demo did not come up switched to 800x600 (screen $(screen_size))"
        return 1
    fi
}

export DISPLAY=$VL_WM_DISPLAY
[ "$(screen_size)" = 1280x1024 ] || fail "the screen does not start at 1280x1024"
for sig in TERM INT HUP; do
    if run_switched "SIG$sig"; then
        kill -s "$sig" "$demo_pid"
        finish_demo
        check "SIG$sig: exit status" "$status" $((128 + $(kill -l "$sig")))
        check "SIG$sig: screen mode afterwards" "$(screen_size)" 1280x1024
    fi
    cleanup_demo
done

# openbox's close: _NET_CLOSE_WINDOW becomes WM_DELETE_WINDOW for a window
# that takes it, a killed client for one that does not.
if run_switched "window manager's close"; then
    "$probe" close "$win"
    finish_demo
    check "close button: exit status" "$status" 0
    check "close button: screen mode afterwards" "$(screen_size)" 1280x1024
    [ -s "$work/err" ] && fail "close button: standard error: $(cat "$work/err")"
fi
cleanup_demo

if run_switched "xkill"; then
    xkill -id "$win" >/dev/null
    finish_demo
    check "xkill: exit status" "$status" 1
    check "xkill: screen mode afterwards" "$(screen_size)" 1280x1024
    check "xkill: standard error" "$(cat "$work/err")" \
        "vesperlume: lost the connection to the X server; screen mode restored"
fi
cleanup_demo

[ $failures -eq 0 ] && echo "restore: passed" || echo "restore: $failures failure(s)"
exit $failures
