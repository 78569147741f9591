#!/bin/bash
# Fullscreen where the screen cannot switch: the window covers the monitor and
# the picture sits centred in it at its own aspect, black bars around.
#  - weston + XWayland at 1920x1080, 1024x768 fullscreen (the launcher's
#    default): runs, XWayland lives on, window 1920x1080, picture 1440x1080 centred
#  - Xvfb 1920x1080 with only its own mode + openbox: 800x600 and 1024x768
#    fullscreen, measured on a screenshot of the root
#  - a windowed 800x600 demo that is resized: the picture follows, centred
#   scaling.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"

# --- weston + XWayland ---
if [ -z "${VL_XWAYLAND_DISPLAY:-}" ]; then
    fail "no XWayland display: the harness could not start weston (see its message above)"
else
    export DISPLAY=$VL_XWAYLAND_DISPLAY
    # A client of our own that must still be connected at the end: XWayland lives on.
    "$probe" watch >"$work/watch" 2>&1 &
    watcher=$!
    start_demo --size 1024x768 --fullscreen
    if win=$(demo_window) && wait_frame "$win"; then
        check "XWayland: window geometry" "$(window_geometry "$win")" "0 0 1920 1080"
        expect_centred "XWayland 1024x768" "$("$probe" box "$win")" 1024 768
        xdotool key --window "$win" Escape
    else
        fail "XWayland: no demo window with a frame"
    fi
    finish_demo
    check "XWayland: exit status after Escape" "$status" 0
    expect_xwayland_lives XWayland "$watcher"
    kill "$watcher" 2>/dev/null
fi

# --- a 1920x1080 screen with only its own mode, openbox managing it ---
export DISPLAY=$VL_WIDE_DISPLAY
for size in 800x600 1024x768; do
    start_demo --size "$size" --fullscreen
    if win=$(demo_window) && wait_frame root; then
        expect_centred "wide screen, $size fullscreen" "$("$probe" box)" "${size%x*}" "${size#*x}"
        check "wide screen, $size: screen mode unchanged" "$(screen_size)" 1920x1080
        xdotool key --window "$win" Escape
    else
        fail "wide screen, $size: no demo window with a frame"
    fi
    finish_demo
    check "wide screen, $size: exit status" "$status" 0
done

# A windowed demo that the user makes wider, then taller, than 4:3: drawn
# plain, and with samples (resolved 1:1 at first, then through a copy of one
# sample per pixel for the scaling blit).
for samples in 0 4; do
    start_demo --size 800x600 --windowed --samples $samples
    if win=$(demo_window) && wait_frame "$win"; then
        expect_centred "windowed 800x600, $samples samples" "$("$probe" box "$win")" 800 600
        for to in "1200 600" "800 900"; do
            xdotool windowsize --sync "$win" $to
            sleep 1
            expect_centred "windowed 800x600, $samples samples, resized to ${to/ /x}" "$("$probe" box "$win")" 800 600
        done
        xdotool key --window "$win" Escape
    else
        fail "windowed, $samples samples: no demo window with a frame"
    fi
    finish_demo
    check "windowed, $samples samples: exit status" "$status" 0
done

[ $failures -eq 0 ] && echo "scaling: passed" || echo "scaling: $failures failure(s)"
exit $failures
