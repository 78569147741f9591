# The demo native on weston's headless backend, with no X display: fullscreen
# (set_fullscreen sent, the picture scaled with its aspect kept), windowed,
# "desktop" at the output's size, HiDPI at scale 2 drawn at device pixels,
# and the signals ending it with 128 + the signal; with an X server there too
# (weston's XWayland) Wayland is still used, --platform x11 takes the X
# server, and the launcher asks there. Each frame is checked
# twice: as the demo drew it and as weston shows it (its screenshooter, on
# the pixman renderer, which can read the output back).
# weston's headless output has no seat: keys and the close button are tested
# on mutter (mutter.sh). Last, on sway (sway.sh): the idle inhibitor and
# server-side frames.
. "$(dirname "$0")/common.sh"

# Its command line, before any compositor: argument | status | what it prints
while IFS='|' read -r args want words; do
    read -r args <<<"$args"
    [ -n "$args" ] || continue
    # shellcheck disable=SC2086
    out=$(cd "$build" && WAYLAND_DISPLAY=$work/no-compositor ./vesperlume $args 2>&1)
    check "vesperlume $args: status" "$?" "$(echo $want)"
    check "vesperlume $args: says '$words'" "$(echo "$out" | grep -c -F "$words" | sed 's/^[1-9][0-9]*$/yes/')" yes
done <<'EOF_ARGS'
--help          |0|[--platform wayland|x11]
--size          |2|missing value after --size
--size 12       |2|bad size: 12
--samples 1     |2|bad sample count: 1
--platform x12  |2|bad platform: x12
--platform      |2|missing value after --platform
--windowed      |1|cannot connect to the Wayland compositor
--platform=wayland --windowed|1|cannot connect to the Wayland compositor
EOF_ARGS
# --platform wayland with only an X display named: Wayland all the same
# (libwayland's own default socket, wayland-0 in XDG_RUNTIME_DIR, not there).
mkdir -m 700 "$work/no-runtime"
out=$(cd "$build" && env -u WAYLAND_DISPLAY DISPLAY=:0 XDG_RUNTIME_DIR="$work/no-runtime" \
    ./vesperlume --platform wayland --windowed 2>&1)
check "--platform wayland, no WAYLAND_DISPLAY: status" "$?" 1
check "--platform wayland, no WAYLAND_DISPLAY: says so" \
    "$(echo "$out" | grep -c 'cannot connect to the Wayland compositor')" 1

# start_weston NAME ARGS...: a headless weston in a runtime directory of its
# own; $socket is its socket's full path.
start_weston() {
    local name=$1
    shift
    mkdir -m 700 "$work/$name"
    # A plain desktop: any colours beyond a few in the picture are the demo's.
    printf '%s\n' '[shell]' 'background-color=0xff203040' 'panel-position=none' >"$work/$name.ini"
    XDG_RUNTIME_DIR=$work/$name weston --backend=headless-backend.so --use-pixman --debug \
        --config="$work/$name.ini" --socket=wl --idle-time=0 "$@" \
        >"$work/$name.weston.log" 2>&1 &
    comp_pid=$!
    socket=$work/$name/wl
    wait_socket "$socket" || { fail "weston $* did not start"; tail -n 5 "$work/$name.weston.log"; }
}

# check_screen NAME FULLSCREEN BARS OUTPUT: what weston shows, read with its screenshooter.
check_screen() {
    local name=$1 st shot
    mkdir "$work/$name.shot"
    (cd "$work/$name.shot" && WAYLAND_DISPLAY=$socket timeout 20 weston-screenshooter) || fail "$name: weston-screenshooter"
    shot=$(ls "$work/$name.shot"/*.png 2>/dev/null | head -n1)
    [ -n "$shot" ] || { fail "$name: no screenshot"; return; }
    read -r -a st <<<"$("$stats" "$shot")"
    check "$name: the screen's size" "${st[0]}x${st[1]}" "$4"
    check_more "$name: colours on the screen" "${st[7]:-0}" 100
    if [ "$2" = 1 ]; then
        check_more "$name: colours in the middle of the screen" "${st[2]:-0}" 100
        [ "$3" = letterbox ] && check "$name: the screen's top and bottom rows black" "${st[3]} ${st[4]}" "0 0"
    fi
}

# name | weston's arguments | the demo's | window | picture | scale | fullscreen | bars | signal | status
cases="
full     |--width=1280 --height=1024          |                            |1280x1024|1024x768 |1|1|letterbox|TERM|143
window   |--width=1280 --height=1024          |--windowed --size 640x480   |640x480  |640x480  |1|0|none     |INT |130
desktop  |--width=1280 --height=1024          |--size desktop              |1280x1024|1280x1024|1|1|none     |HUP |129
hidpi    |--width=1280 --height=1024 --scale=2|--size desktop              |2560x2048|2560x2048|2|1|none     |TERM|143
hidpi-win|--width=1280 --height=1024 --scale=2|--windowed --size 640x480   |640x480  |640x480  |2|0|none     |TERM|143
hidpi-box|--width=1280 --height=1024 --scale=2|--fullscreen --size 1024x768|2560x2048|1024x768 |2|1|letterbox|TERM|143
"
while IFS='|' read -r name wargs dargs window picture scale full bars sig want; do
    # The table's padding goes.
    read -r name window picture scale full bars sig want <<<"$name $window $picture $scale $full $bars $sig $want"
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    start_weston "$name" $wargs
    # shellcheck disable=SC2086
    start_demo "$name" $dargs
    if wait_snapshot "$name"; then
        check_frame "$name" "$window" "$picture" "$scale" "$full" "$bars"
        # With no options and no X server for the launcher, its default plays.
        [ -z "${dargs// /}" ] && check "$name: the launcher skipped, said once" \
            "$(grep -c 'no X display for the launcher: playing 1024x768 fullscreen' "$work/$name.log")" 1
        check "$name: set_fullscreen sent" "$(sent "$name" set_fullscreen)" "$full"
        [ "$scale" = 2 ] && check_more "$name: buffers at scale 2" "$(grep -c 'set_buffer_scale(2)' "$work/$name.log")" 0
        check_more "$name: frames committed" "$(sent "$name" commit)" 10
        check "$name: the window's name and app id" \
            "$(grep -o -E ' -> xdg_toplevel@[0-9]+\.set_(title|app_id)\("[^"]*"\)' "$work/$name.log" | sed 's/.*\.//' | sort -u | tr '\n' ' ')" \
            'set_app_id("vesperlume") set_title("Vesperlume") '
        check_screen "$name" "$full" "$bars" "$([ "$scale" = 2 ] && echo 2560x2048 || echo 1280x1024)"
    fi
    kill -"$sig" "$demo_pid" 2>/dev/null
    finish_demo 20
    check "$name: exit status after SIG$sig" "$status" "$want"
    stop_compositor
done <<<"$cases"

# The compositor gone mid-run: one line and status 1, as when the X server goes.
start_weston lost --width=640 --height=480
start_demo lost --windowed --size 320x240
if wait_snapshot lost; then
    kill -KILL "$comp_pid"
    wait "$comp_pid" 2>/dev/null
    comp_pid=
    finish_demo 20
    check "lost: exit status" "$status" 1
    check "lost: said so" "$(grep -c 'lost the connection to the Wayland compositor' "$work/lost.log")" 1
fi

# Both DISPLAY and WAYLAND_DISPLAY set (a session with XWayland): Wayland is
# used unless --platform x11 asks for the X server.
start_weston both --width=640 --height=480 --xwayland
xd=
for i in $(seq 100); do
    xd=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/both.weston.log" | head -n1)
    [ -n "$xd" ] && break
    sleep 0.1
done
if [ -z "$xd" ]; then
    fail "both: weston's XWayland did not start"
else
    x_display=$xd start_demo both --windowed --size 320x240 --frame-times "$work/both.frames"
    if wait_snapshot both; then
        check "both: drawn on Wayland" "$(snapshot_line both)" "320x240 320x240 1 0"
        check "both: the window is Wayland's" "$(sent both set_title)" 1
    fi
    kill -TERM "$demo_pid" 2>/dev/null
    finish_demo 20
    check "both: exit status after SIGTERM" "$status" 143
    check_more "both: --frame-times lines" "$(awk 'NF == 2 && $2 >= 0' "$work/both.frames" 2>/dev/null | wc -l)" 10
    # Forced to X11: a window on XWayland, no Wayland connection of its own.
    x_display=$xd start_demo x11 --platform x11 --windowed --size 320x240
    for i in $(seq 300); do
        DISPLAY=$xd xwininfo -root -tree 2>/dev/null | grep -q '"Vesperlume"' && break
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    check "x11: a window on XWayland" "$(DISPLAY=$xd xwininfo -root -tree 2>/dev/null | grep -c '"Vesperlume"')" 1
    check "x11: no Wayland requests" "$(grep -c ' -> ' "$work/x11.log")" 0
    kill -TERM "$demo_pid" 2>/dev/null
    finish_demo 20
    check "x11: exit status after SIGTERM" "$status" 143
    # No options with an X server there: the launcher asks on it, and its
    # choice (Return: the default) plays on Wayland.
    x_display=$xd start_demo launcher
    lw=
    for i in $(seq 300); do
        lw=$(DISPLAY=$xd xdotool search --onlyvisible --name '^Vesperlume$' 2>/dev/null | head -n1)
        [ -n "$lw" ] && break
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$lw" ]; then
        fail "launcher: no launcher window on XWayland"
    else
        sleep 1   # let GTK draw
        # weston gives an X window no keyboard focus of its own: the key is sent to it.
        DISPLAY=$xd xdotool key --window "$lw" Return 2>/dev/null
        wait_snapshot launcher && check "launcher: its default on Wayland" "$(snapshot_line launcher)" "640x480 1024x768 1 1"
    fi
    kill -TERM "$demo_pid" 2>/dev/null
    finish_demo 20
    check "launcher: exit status after SIGTERM" "$status" 143
fi
stop_compositor

# The idle inhibitor and server-side frames, which this weston does not offer.
. "$(dirname "$0")/sway.sh"

[ $failures -eq 0 ] && echo "wayland on weston: all passed" || echo "wayland on weston: $failures failed"
[ $failures -eq 0 ]
