#!/bin/bash
# Headless test environment: Xvfb with GLX, a paced PulseAudio null sink, a
# second Xvfb with openbox for tests that need a window manager, a wide Xvfb
# with openbox that cannot switch modes, and a Wayland compositor (weston,
# headless) with XWayland.
#
#   scripts/harness.sh run CMD [ARGS...]   start, run CMD inside, stop; CMD's status
#   . scripts/harness.sh; vl_harness_start; ...; vl_harness_stop
#
# Exported while it runs:
#   DISPLAY          Xvfb 1280x1024, no window manager, modes 640x480, 800x600,
#                    1024x768 added to XRandR output "screen"
#   VL_WM_DISPLAY    the same, with openbox managing it
#   VL_WIDE_DISPLAY  Xvfb 1920x1080 with only its own mode, openbox managing it
#   VL_XWAYLAND_DISPLAY   XWayland of a headless weston at 1920x1080; unset
#                    (with a clear message) when weston cannot start
#   XDG_RUNTIME_DIR, HOME   private to the harness; PulseAudio listens there
#   VL_SINK          "demo_out", a null sink (s16le, 44100 Hz, 2 channels)
#   VL_HARNESS_DIR   scratch directory, removed by vl_harness_stop
# Display numbers are picked by Xvfb itself (-displayfd), so several harnesses
# can run side by side.

VL_HARNESS_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

vl_harness_log() { echo "harness: $*" >&2; }

# Starts one Xvfb, waits for it, adds the extra modes unless a size is given;
# sets VL_HARNESS_LAST to its display name (no command substitution: the
# servers stay our children).
vl_harness_xvfb() {
    local tag=$1 size=${2:-} fdfile="$VL_HARNESS_DIR/$1.display"
    Xvfb -displayfd 3 -screen 0 "${size:-1280x1024}x24" +extension GLX +extension RANDR \
        -nolisten tcp -noreset 3>"$fdfile" >"$VL_HARNESS_DIR/$tag.log" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/$tag.pid"
    local i
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    [ -s "$fdfile" ] || { vl_harness_log "Xvfb ($tag) did not start"; return 1; }
    local d=":$(head -n1 "$fdfile")"
    [ -n "$size" ] && { VL_HARNESS_LAST=$d; return 0; }
    DISPLAY=$d "$VL_HARNESS_DIR/addmodes" </dev/null >"$VL_HARNESS_DIR/$tag.modes" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/$tag-modes.pid"
    for i in $(seq 100); do
        grep -q ready "$VL_HARNESS_DIR/$tag.modes" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$VL_HARNESS_DIR/$tag.modes" || { vl_harness_log "mode adder ($tag) failed"; return 1; }
    VL_HARNESS_LAST=$d
}

# openbox on display $1, tagged $2; waits until it manages the screen.
vl_harness_openbox() {
    DISPLAY=$1 HOME=$VL_HARNESS_DIR/home openbox --sm-disable >"$VL_HARNESS_DIR/$2.log" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/$2.pid"
}
vl_harness_wait_wm() {
    local i
    # openbox sets _NET_SUPPORTING_WM_CHECK once it manages the screen.
    for i in $(seq 100); do
        DISPLAY=$1 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && return 0
        sleep 0.1
    done
    vl_harness_log "openbox does not manage $1"
}

# weston, headless, with XWayland at 1920x1080, in its own runtime directory.
# XWayland starts on the first X client; the display number is in weston's log.
vl_harness_weston() {
    local run=$VL_HARNESS_DIR/wayland log=$VL_HARNESS_DIR/weston.log i d
    mkdir -p "$run" && chmod 700 "$run"
    if ! command -v weston >/dev/null || ! command -v Xwayland >/dev/null; then
        vl_harness_log "NO XWAYLAND: weston or Xwayland is not installed (scripts/deps.sh test); XWayland tests will fail"
        return 0
    fi
    XDG_RUNTIME_DIR=$run weston --backend=headless-backend.so --xwayland --width=1920 --height=1080 \
        --socket=vl-wayland --idle-time=0 >"$log" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/weston.pid"
    for i in $(seq 100); do
        d=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -n1)
        [ -n "$d" ] && break
        sleep 0.1
    done
    if [ -z "$d" ]; then
        vl_harness_log "NO XWAYLAND: weston did not start (log below); XWayland tests will fail"
        tail -n 20 "$log" >&2
        return 0
    fi
    # The first client starts XWayland; wait until it answers.
    for i in $(seq 100); do
        DISPLAY=$d xprop -root >/dev/null 2>&1 && break
        sleep 0.1
    done
    DISPLAY=$d xprop -root >/dev/null 2>&1 || { vl_harness_log "NO XWAYLAND: XWayland on $d does not answer"; return 0; }
    export VL_XWAYLAND_DISPLAY=$d
}

# The mode adder is compiled once per version of its source and kept in the
# user's cache; harnesses started side by side each write their own file and
# rename it into place.
vl_harness_addmodes() {
    local src=$VL_HARNESS_SRC/tests/harness/addmodes.cpp
    local cache=${XDG_CACHE_HOME:-$HOME/.cache}/vesperlume
    local bin
    bin=$cache/addmodes-$(sha256sum "$src" | cut -c1-16) || return 1
    if [ ! -x "$bin" ]; then
        mkdir -p "$cache" &&
            g++ -O1 -o "$bin.$$" "$src" -lXrandr -lX11 &&
            mv -f "$bin.$$" "$bin" || { rm -f "$bin.$$"; return 1; }
    fi
    ln -s "$bin" "$VL_HARNESS_DIR/addmodes"
}

vl_harness_start() {
    VL_HARNESS_DIR=$(mktemp -d /tmp/vl-harness.XXXXXX)
    export VL_HARNESS_DIR
    mkdir -p "$VL_HARNESS_DIR/run" "$VL_HARNESS_DIR/home"
    chmod 700 "$VL_HARNESS_DIR/run"
    vl_harness_addmodes || { vl_harness_log "cannot build the mode adder"; return 1; }

    vl_harness_xvfb main || return 1
    export DISPLAY=$VL_HARNESS_LAST
    vl_harness_xvfb wm || return 1
    export VL_WM_DISPLAY=$VL_HARNESS_LAST
    vl_harness_openbox "$VL_WM_DISPLAY" openbox
    vl_harness_xvfb wide 1920x1080 || return 1
    export VL_WIDE_DISPLAY=$VL_HARNESS_LAST
    vl_harness_openbox "$VL_WIDE_DISPLAY" openbox-wide
    vl_harness_weston

    export XDG_RUNTIME_DIR=$VL_HARNESS_DIR/run HOME=$VL_HARNESS_DIR/home VL_SINK=demo_out
    # norewinds=1: without it the start of a stream is lost and pacing is bursty.
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=demo_out norewinds=1 format=s16le rate=44100 channels=2" \
        >"$VL_HARNESS_DIR/pulse.log" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/pulse.pid"
    local i
    for i in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl info >/dev/null 2>&1 || { vl_harness_log "PulseAudio did not start"; cat "$VL_HARNESS_DIR/pulse.log" >&2; return 1; }
    vl_harness_wait_wm "$VL_WM_DISPLAY"
    vl_harness_wait_wm "$VL_WIDE_DISPLAY"
    vl_harness_log "DISPLAY=$DISPLAY VL_WM_DISPLAY=$VL_WM_DISPLAY VL_WIDE_DISPLAY=$VL_WIDE_DISPLAY" \
        "VL_XWAYLAND_DISPLAY=${VL_XWAYLAND_DISPLAY:-none} XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
}

vl_harness_stop() {
    [ -n "$VL_HARNESS_DIR" ] && [ -d "$VL_HARNESS_DIR" ] || return 0
    local f pid
    for f in weston openbox-wide openbox pulse wide wm-modes main-modes wm main; do
        [ -f "$VL_HARNESS_DIR/$f.pid" ] || continue
        pid=$(cat "$VL_HARNESS_DIR/$f.pid")
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$VL_HARNESS_DIR"
    unset VL_HARNESS_DIR VL_XWAYLAND_DISPLAY
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "$1" in
        run)
            shift
            trap vl_harness_stop EXIT
            vl_harness_start || exit 1
            "$@"
            exit $?
            ;;
        *) echo "usage: $0 run CMD [ARGS...]   (or source it)" >&2; exit 2 ;;
    esac
fi
