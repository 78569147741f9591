#!/bin/bash
# Headless test environment: Xvfb with GLX, a paced PulseAudio null sink, a
# second Xvfb with openbox for tests that need a window manager, a wide Xvfb
# with openbox that cannot switch modes, and Wayland compositors (weston) with
# XWayland: one headless, one with two monitors of different sizes.
#
#   scripts/harness.sh run CMD [ARGS...]   start, run CMD inside, stop; CMD's status
#   . scripts/harness.sh; vl_harness_start; ...; vl_harness_stop
#
# Exported while it runs:
#   DISPLAY          Xvfb 1280x1024, no window manager, modes 640x480, 800x600,
#                    1024x768 added to XRandR output "screen"
#   VL_WM_DISPLAY    the same, with openbox managing it
#   VL_QUIET_DISPLAY Xvfb 1280x1024 for tests that count the events of one
#                    window: no other test maps a window there, since a window
#                    that comes and goes over another sends it an Expose. Tests
#                    that use it take the ctest RESOURCE_LOCK quiet_display.
#   VL_WIDE_DISPLAY  Xvfb 1920x1080 with only its own mode, openbox managing it
#   VL_XWAYLAND_DISPLAY   XWayland of a headless weston at 1920x1080; unset
#                    (with a clear message) when weston cannot start
#   VL_DUAL_DISPLAY  XWayland of a weston with two outputs: XWAYLAND0 1280x800+0+0
#                    and XWAYLAND1 1280x1024+1280+0 (RandR 1.2 CRTCs), no primary
#                    set; unset (with a clear message) when it cannot start
#   VL_DUAL_HOST_DISPLAY  the hidden Xvfb that weston draws those outputs into,
#                    one window per output, placed side by side as on the desk:
#                    moving its pointer over one tells weston where the user is
#   XDG_RUNTIME_DIR, HOME   private to the harness; PulseAudio listens there
#   VL_SINK          "demo_out", a null sink (s16le, 44100 Hz, 2 channels)
#   VL_HARNESS_DIR   scratch directory, removed by vl_harness_stop
# Display numbers are picked by Xvfb itself (-displayfd), so several harnesses
# can run side by side.

VL_HARNESS_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

vl_harness_log() { echo "harness: $*" >&2; }

# Waits for the Xvfb tagged $1 (see vl_harness_xvfb_spawn), adds the extra
# modes unless a size $2 is given; sets VL_HARNESS_LAST to its display name
# (no command substitution: the servers stay our children).
vl_harness_xvfb() {
    local tag=$1 size=${2:-} i
    vl_harness_xvfb_wait "$tag" || return 1
    local d=$VL_HARNESS_LAST
    [ -n "$size" ] && return 0
    DISPLAY=$d "$VL_HARNESS_DIR/addmodes" </dev/null >"$VL_HARNESS_DIR/$tag.modes" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/$tag-modes.pid"
    for i in $(seq 100); do
        grep -q ready "$VL_HARNESS_DIR/$tag.modes" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$VL_HARNESS_DIR/$tag.modes" || { vl_harness_log "mode adder ($tag) failed"; return 1; }
    VL_HARNESS_LAST=$d
}

# Launches an Xvfb tagged $1, of size $2 (default 1280x1024), without waiting
# for it; further arguments go to Xvfb.
vl_harness_xvfb_spawn() {
    local tag=$1 size=${2:-1280x1024}
    shift $(($# < 2 ? $# : 2))
    Xvfb -displayfd 3 -screen 0 "${size}x24" +extension GLX +extension RANDR "$@" \
        -nolisten tcp -noreset 3>"$VL_HARNESS_DIR/$tag.display" >"$VL_HARNESS_DIR/$tag.log" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/$tag.pid"
}
# Waits until the Xvfb tagged $1 has told its display; VL_HARNESS_LAST gets it.
vl_harness_xvfb_wait() {
    local fdfile="$VL_HARNESS_DIR/$1.display" i
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    [ -s "$fdfile" ] || { vl_harness_log "Xvfb ($1) did not start"; return 1; }
    VL_HARNESS_LAST=":$(head -n1 "$fdfile")"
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

# Two monitors: weston's X11 backend draws each output into a window of a
# hidden Xvfb, and its XWayland then has two CRTCs side by side. Started in
# three steps, the middle one in the background, so that weston and its
# XWayland come up while the other servers do; the pixman renderer starts
# faster than GL, and nothing here needs GL from weston or its host.
vl_harness_dual_begin() {
    if ! command -v weston >/dev/null || ! command -v Xwayland >/dev/null; then
        return 0   # vl_harness_weston says so
    fi
    vl_harness_xvfb_spawn dual-host 2560x1024 -extension GLX
}
vl_harness_dual_weston() {
    local run=$VL_HARNESS_DIR/wayland-dual
    [ -f "$VL_HARNESS_DIR/dual-host.pid" ] || return 0
    vl_harness_xvfb_wait dual-host || return 0
    export VL_DUAL_HOST_DISPLAY=$VL_HARNESS_LAST
    mkdir -p "$run" && chmod 700 "$run"
    # Sizes given on the command line would override these, so none are. No
    # panel, no on-screen keyboard, a black desktop: less to start, and
    # nothing on screen but what a test puts there.
    printf '%s\n' '[output]' 'name=X1' 'mode=1280x800' '[output]' 'name=X2' 'mode=1280x1024' \
        '[shell]' 'background-color=0xff000000' 'panel-position=none' '[input-method]' 'path=' \
        >"$VL_HARNESS_DIR/weston-dual.ini"
    DISPLAY=$VL_DUAL_HOST_DISPLAY XDG_RUNTIME_DIR=$run weston --backend=x11-backend.so --use-pixman \
        --output-count=2 --config="$VL_HARNESS_DIR/weston-dual.ini" --xwayland --socket=vl-dual \
        --idle-time=0 >"$VL_HARNESS_DIR/weston-dual.log" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/weston-dual.pid"
    vl_harness_dual_ready >"$VL_HARNESS_DIR/dual.status" 2>&1 &
    echo $! >"$VL_HARNESS_DIR/dual-ready.pid"
}
# Runs in the background: prints "ready DISPLAY", or why not.
vl_harness_dual_ready() {
    local i d=
    for i in $(seq 100); do
        d=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$VL_HARNESS_DIR/weston-dual.log" | head -n1)
        [ -n "$d" ] && break
        kill -0 "$(cat "$VL_HARNESS_DIR/weston-dual.pid")" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$d" ] || { echo "weston with two outputs did not start (log below)"; return 1; }
    # XWayland starts with its first client.
    for i in $(seq 100); do
        DISPLAY=$d xprop -root >/dev/null 2>&1 && break
        sleep 0.1
    done
    if [ "$(DISPLAY=$d xrandr --listmonitors 2>/dev/null | head -n1)" != "Monitors: 2" ]; then
        echo "XWayland on $d does not answer with two monitors"
        return 1
    fi
    # weston opens both windows at 0,0; the second goes beside the first. Its
    # name is in _NET_WM_NAME only, which xwininfo reads.
    local x2
    x2=$(DISPLAY=$VL_DUAL_HOST_DISPLAY xwininfo -root -children | awk '/"Weston Compositor - X2"/ {print $1}')
    if [ -z "$x2" ] || ! DISPLAY=$VL_DUAL_HOST_DISPLAY xdotool windowmove "$x2" 1280 0; then
        echo "cannot place the second output's window on the host display"
        return 1
    fi
    echo "ready $d"
}
vl_harness_dual_wait() {
    local status
    if [ ! -f "$VL_HARNESS_DIR/dual-ready.pid" ]; then
        [ -f "$VL_HARNESS_DIR/dual-host.pid" ] &&
            vl_harness_log "NO DUAL DISPLAY: its host Xvfb did not start; two-monitor tests will fail"
        unset VL_DUAL_HOST_DISPLAY
        return 0
    fi
    wait "$(cat "$VL_HARNESS_DIR/dual-ready.pid")"
    status=$(tail -n1 "$VL_HARNESS_DIR/dual.status")
    case "$status" in
        "ready "*) export VL_DUAL_DISPLAY=${status#ready } ;;
        *)
            vl_harness_log "NO DUAL DISPLAY: $status; two-monitor tests will fail"
            tail -n 20 "$VL_HARNESS_DIR/weston-dual.log" >&2
            ;;
    esac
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

    # The X servers start side by side; each is then waited for in turn.
    vl_harness_xvfb_spawn main
    vl_harness_xvfb_spawn wm
    vl_harness_xvfb_spawn wide 1920x1080
    vl_harness_xvfb_spawn quiet
    vl_harness_dual_begin
    vl_harness_xvfb main || return 1
    export DISPLAY=$VL_HARNESS_LAST
    vl_harness_dual_weston
    vl_harness_xvfb wm || return 1
    export VL_WM_DISPLAY=$VL_HARNESS_LAST
    vl_harness_openbox "$VL_WM_DISPLAY" openbox
    vl_harness_xvfb wide 1920x1080 || return 1
    export VL_WIDE_DISPLAY=$VL_HARNESS_LAST
    vl_harness_openbox "$VL_WIDE_DISPLAY" openbox-wide
    vl_harness_xvfb quiet 1280x1024 || return 1
    export VL_QUIET_DISPLAY=$VL_HARNESS_LAST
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
    vl_harness_dual_wait
    vl_harness_log "DISPLAY=$DISPLAY VL_WM_DISPLAY=$VL_WM_DISPLAY VL_WIDE_DISPLAY=$VL_WIDE_DISPLAY" \
        "VL_QUIET_DISPLAY=$VL_QUIET_DISPLAY" \
        "VL_XWAYLAND_DISPLAY=${VL_XWAYLAND_DISPLAY:-none} VL_DUAL_DISPLAY=${VL_DUAL_DISPLAY:-none}" \
        "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
}

vl_harness_stop() {
    [ -n "$VL_HARNESS_DIR" ] && [ -d "$VL_HARNESS_DIR" ] || return 0
    local f pid
    for f in weston dual-ready weston-dual openbox-wide openbox pulse quiet wide wm-modes main-modes wm main dual-host; do
        [ -f "$VL_HARNESS_DIR/$f.pid" ] || continue
        pid=$(cat "$VL_HARNESS_DIR/$f.pid")
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$VL_HARNESS_DIR"
    unset VL_HARNESS_DIR VL_XWAYLAND_DISPLAY VL_DUAL_DISPLAY VL_DUAL_HOST_DISPLAY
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
