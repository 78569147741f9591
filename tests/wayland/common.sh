# Shared by the Wayland scripts: a compositor of the script's own, the demo
# on it with the protocol traffic logged (WAYLAND_DEBUG) and one frame read
# back (VL_WL_SNAPSHOT), and checks on both. Sourced with the stage, the key
# typer and the frame reader as $1 $2 $3.
set -u
build=$1 keys=$2 stats=$3
work=$(mktemp -d /tmp/vl-wayland.XXXXXX)
failures=0
demo_pid=
comp_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ -n "$comp_pid" ] && kill -TERM "$comp_pid" 2>/dev/null && wait "$comp_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check WHAT GOT WANT
    if [ "$2" = "$3" ]; then echo "ok: $1 ($2)"; else fail "$1: got '$2', want '$3'"; fi
}
# check_more WHAT GOT THAN
check_more() {
    if [ "$2" -gt "$3" ] 2>/dev/null; then echo "ok: $1 ($2 > $3)"; else fail "$1: got '$2', want more than $3"; fi
}
# The compositor's socket waits for the demo; the sound server stays the harness's.
wait_socket() { # wait_socket PATH
    local i
    for i in $(seq 100); do
        [ -S "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# own_runtime DIR: a runtime directory for a compositor that will not run as
# root (sway refuses to, kwin is run likewise): where the test is root, DIR
# goes to nobody and $as_user is the prefix that runs a command as nobody.
own_runtime() {
    mkdir -m 700 "$1"
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        chmod 711 "$work"
        chown -R nobody:nogroup "$1"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
}
stop_compositor() {
    [ -n "$comp_pid" ] && kill -TERM "$comp_pid" 2>/dev/null && wait "$comp_pid" 2>/dev/null
    comp_pid=
}

# start_demo NAME ARGS...: the demo on $socket with no X display (or the one
# $x_display names), its log in $work/NAME.log, the frame drawn at 4 s (or
# $snapshot_at) in $work/NAME.png.
start_demo() {
    local name=$1 x
    shift
    x=(-u DISPLAY)
    [ -n "${x_display:-}" ] && x=(DISPLAY="$x_display")
    (cd "$build" && exec env "${x[@]}" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
        VL_WL_SNAPSHOT="$work/$name.png" VL_WL_SNAPSHOT_AT=${snapshot_at:-4} ./vesperlume "$@" >"$work/$name.log" 2>&1) &
    demo_pid=$!
}
# wait_snapshot NAME: until the frame is written (at most 60 s, a sanitizer build loads slowly).
wait_snapshot() {
    local i
    for i in $(seq 600); do
        [ -f "$work/$1.png" ] && return 0
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "$1: no frame written"
    tail -n 5 "$work/$1.log" | cut -c1-200
    return 1
}
. "$(dirname "${BASH_SOURCE[0]}")/../harness/finish_demo.sh"
# The demo's own line about the frame it wrote: window WxH, picture WxH, scale, fullscreen.
snapshot_line() { # snapshot_line NAME
    sed -n 's/.*snapshot window \([0-9x]*\) picture \([0-9x]*\) at .* s, scale \([0-9.]*\), fullscreen \([01]\).*/\1 \2 \3 \4/p' \
        "$work/$1.log"
}
# Requests the demo sent, by name: "xdg_toplevel@10.set_fullscreen(" counts as set_fullscreen.
sent() { # sent NAME REQUEST
    grep -c -- " -> [a-z_0-9]*@[0-9]*\.$2(" "$work/$1.log"
}
# check_frame NAME WINDOW PICTURE SCALE FULLSCREEN BARS: the demo's line and
# the frame itself; BARS is "letterbox" (black rows top and bottom) or "none".
check_frame() {
    local name=$1 st
    check "$name: window, picture, scale, fullscreen" "$(snapshot_line "$name")" "$2 $3 $4 $5"
    read -r -a st <<<"$("$stats" "$work/$name.png")"
    check "$name: frame size" "${st[0]}x${st[1]}" "$2"
    check_more "$name: colours in the middle of the frame" "${st[2]:-0}" 100
    case $6 in
        letterbox)
            check "$name: black bars top and bottom" "${st[3]} ${st[4]}" "0 0"
            check_more "$name: picture reaches the left edge" "${st[5]:-0}" 0
            ;;
    esac
}
