#!/bin/bash
# The desktop's mode on the root window (_VESPERLUME_DESKTOP_MODE) counts only
# when a running demo wrote it and the screen offers its mode: a forged,
# invalid or stale record is removed, the demo switches and ends normally, and
# the screen gets back the mode it had. A window manager that never maps the
# window keeps the screen at its mode and the demo from drawing.
#   record.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"
set -m

# The screen without a window manager: the demo's window is mapped at once.
export DISPLAY
helper_pid=
trap 'cleanup_demo; [ -n "$helper_pid" ] && kill -KILL "$helper_pid" 2>/dev/null; rm -rf "$work"' EXIT
atom=_VESPERLUME_DESKTOP_MODE

until_screen() {
    local i
    for i in $(seq 100); do [ "$(screen_size)" = "$1" ] && return 0; sleep 0.1; done
    return 1
}
record() { xprop -root "$atom" 2>/dev/null | sed -n 's/.*= //p'; }
# forge VALUES: the record as "w, h, rate, rotation[, window, pid, token, token]".
forge() {
    local n
    n=$(echo "$1" | tr -cd , | wc -c)
    xprop -root -f "$atom" "32$(printf 'c%.0s' $(seq $((n + 1))))" -set "$atom" "$1"
}
# run_switched WHAT SIZE: a fullscreen demo at SIZE, switched and drawing.
run_switched() {
    start_demo --size "$2" --fullscreen
    if ! until_screen "$2" || ! win=$(demo_window) || ! wait_frame "$win"; then
        fail "$1: the demo did not come up switched to $2 (screen $(screen_size))"
        return 1
    fi
}
# end_demo WHAT WANT_SCREEN: SIGTERM, status 143, the screen at WANT_SCREEN and no record left.
end_demo() {
    kill -TERM "$demo_pid"
    finish_demo
    check "$1: exit status" "$status" 143
    check "$1: screen afterwards" "$(screen_size)" "$2"
    check "$1: record afterwards" "$(record)" ""
    grep -q "X Error" "$work/err" && fail "$1: $(cat "$work/err")"
}

[ "$(screen_size)" = 1280x1024 ] || fail "the screen does not start at 1280x1024"

# A window that carries the token 7 9, as a running demo's does: a record
# naming it is refused for its mode alone.
"$probe" holder 7 9 >"$work/holder" &
helper_pid=$!
for i in $(seq 50); do [ -s "$work/holder" ] && break; sleep 0.1; done
holder=$(printf '%d' "$(cat "$work/holder")")

# what | record | wanted screen afterwards | ignored (1) or taken (0)
rows=(
    "old five-number record, forged|640,480,0,1|1280x1024|1"
    "640x480 without its writer|640,480,60,1,$holder,1,7,8|1280x1024|1"
    "unlisted size|1111,777,0,1,$holder,1,7,9|1280x1024|1"
    "rate the size lacks|1024,768,50,1,$holder,1,7,9|1280x1024|1"
    "rotation not offered|1024,768,60,2,$holder,1,7,9|1280x1024|1"
    "two rotations at once|1024,768,60,3,$holder,1,7,9|1280x1024|1"
    "writer window gone|1024,768,60,1,4194303,1,7,9|1280x1024|1"
    "valid record of a running demo|1024,768,60,1,$holder,1,7,9|1024x768|0"
)
for row in "${rows[@]}"; do
    IFS='|' read -r what values want ignored <<<"$row"
    forge "$values"
    if run_switched "$what" 800x600; then
        end_demo "$what" "$want"
        if [ "$ignored" = 1 ]; then
            grep -q "ignored a stale or invalid desktop-mode record" "$work/err" ||
                fail "$what: not reported as ignored: $(cat "$work/err")"
        else
            [ -s "$work/err" ] && fail "$what: standard error: $(cat "$work/err")"
        fi
    fi
    cleanup_demo
    xrandr -s 1280x1024
    xprop -root -remove "$atom"
done
kill -KILL "$helper_pid"
wait "$helper_pid" 2>/dev/null
helper_pid=

# A demo killed outright leaves its record; the user sets a mode by hand; the
# next demo may get the killed one's window id, but not its token.
if run_switched "killed demo" 800x600; then
    first_win=$win
    kill -KILL "$demo_pid"
    finish_demo
    [ -n "$(record)" ] || fail "killed demo: no record left behind to test with"
    xrandr -s 1024x768
    if run_switched "after the killed demo" 640x480; then
        [ "$(printf '%d' "$win")" = "$(printf '%d' "$first_win")" ] &&
            echo "ok: the next demo got the killed one's window id ($win)" ||
            echo "note: window ids differ ($first_win, then $win)"
        end_demo "after the killed demo" 1024x768
    fi
fi
cleanup_demo
xrandr -s 1280x1024
xprop -root -remove "$atom"

# A window manager that never shows the window (drops its map request, or
# maps it inside a frame it never maps): the mode is never switched, the demo
# says so once, draws nothing and still ends on SIGTERM.
ticks() { awk '{print $14 + $15}' "/proc/$demo_pid/stat"; }
for how in dropped framed; do
    what="never shown ($how)"
    "$probe" nevermap $how >"$work/wm" &
    helper_pid=$!
    for i in $(seq 50); do grep -q "never mapping" "$work/wm" && break; sleep 0.1; done
    start_demo --size 800x600 --fullscreen
    switched=0
    for i in $(seq 40); do
        [ "$(screen_size)" = 800x600 ] && switched=1
        grep -q "not shown within" "$work/err" && break
        sleep 0.1
    done
    check "$what: screen switched while waiting" "$switched" 0
    check "$what: map requests" "$(grep -c "map request .* $how" "$work/wm")" 1
    grep -q "the window was not shown within 2 s" "$work/err" || fail "$what: not reported: $(cat "$work/err")"
    # Not drawing: well under half a core over two seconds.
    t0=$(ticks)
    sleep 2
    used=$(( ($(ticks) - t0) * 100 / $(getconf CLK_TCK) / 2 ))
    [ "$used" -lt 50 ] && echo "ok: $what: ${used}% of a core" || fail "$what: ${used}% of a core"
    end_demo "$what" 1280x1024
    kill -KILL "$helper_pid"
    wait "$helper_pid" 2>/dev/null
    helper_pid=
done

[ $failures -eq 0 ] && echo "record: passed" || echo "record: $failures failure(s)"
exit $failures
