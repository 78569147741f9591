# The demo on a wlroots compositor (sway, headless, on its pixman renderer),
# which offers what this Debian's weston and mutter do not: the idle
# inhibitor (zwp_idle_inhibit_manager_v1) and server-side window frames
# (zxdg_decoration_manager_v1). Its output is 1280x1024 at scale 2. Sourced
# by weston.sh, after common.sh; each case starts its own sway.

# start_sway NAME: sway in a runtime directory of its own; $socket is its
# socket, $swaysock its IPC socket. sway will not start as root: then it
# runs as nobody.
start_sway() {
    local name=$1 run=$work/$1 i
    own_runtime "$run"
    # A window of the demo floats (sway tiles the others), with sway's title bar.
    printf '%s\n' 'xwayland disable' 'output HEADLESS-1 resolution 1280x1024 scale 2' \
        'for_window [app_id="vesperlume"] floating enable' 'default_border normal' >"$run/config"
    (cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$run" HOME="$run" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        "${as_user[@]}" sway -c "$run/config" >"$work/$name.sway.log" 2>&1) &
    comp_pid=$!
    socket='' swaysock=''
    for i in $(seq 100); do
        socket=$(ls "$run"/wayland-[0-9]* 2>/dev/null | grep -v lock | head -n1)
        swaysock=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n1)
        [ -S "$socket" ] && [ -S "$swaysock" ] && return 0
        sleep 0.1
    done
    fail "sway did not start"
    tail -n 5 "$work/$name.sway.log"
    return 1
}
# sway_view KEY...: the demo's window as sway has it, the keys' values on one line.
sway_view() {
    SWAYSOCK=$swaysock swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "vesperlume":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
views = list(walk(json.load(sys.stdin)))
if len(views) == 1:
    v = views[0]
    v["idle_inhibitor"] = v["idle_inhibitors"]["application"]
    print(" ".join(str(v[k]) for k in sys.argv[1:]))
else:
    print("%d windows" % len(views))' "$@"
}
# What sway shows, read with grim (wlroots' screencopy).
check_sway_screen() { # check_sway_screen NAME FULLSCREEN
    local st
    (cd "$work" && WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$work/$1 timeout 20 grim "$work/$1.screen.png") ||
        { fail "$1: grim"; return; }
    read -r -a st <<<"$("$stats" "$work/$1.screen.png")"
    check "$1: the screen's size" "${st[0]}x${st[1]}" 1280x1024
    check_more "$1: colours on the screen" "${st[7]:-0}" 100
    [ "$2" = 1 ] && check "$1: the screen's top and bottom rows black" "${st[3]} ${st[4]}" "0 0"
}

# name | the demo's arguments | window | picture | fullscreen | bars | sway's border (drawn only
# around a window, not fullscreen)
cases="
sway-full  |--fullscreen --size 1024x768|1280x1024|1024x768|1|letterbox|normal
sway-window|--windowed --size 640x480   |640x480  |640x480 |0|none     |normal
"
while IFS='|' read -r name args window picture full bars border; do
    read -r name window picture full bars border <<<"$name $window $picture $full $bars $border"
    [ -n "$name" ] || continue
    start_sway "$name" || continue
    # shellcheck disable=SC2086
    start_demo "$name" $args
    if wait_snapshot "$name"; then
        check_frame "$name" "$window" "$picture" 2 "$full" "$bars"
        check "$name: set_fullscreen sent" "$(sent "$name" set_fullscreen)" "$full"
        check "$name: the screen saver held by" "$(sed -n 's/.*snapshot .*, inhibitor \(.*\)$/\1/p' "$work/$name.log")" idle-inhibit
        check "$name: one idle inhibitor on the window" "$(sent "$name" create_inhibitor)" 1
        # sway's own account: the window inhibits idle, asked by the application.
        check "$name: sway's view: inhibiting idle, by the application, fullscreen, border" \
            "$(sway_view inhibit_idle idle_inhibitor fullscreen_mode border)" "True enabled $full $border"
        # Server-side frames asked for and granted; no frame drawn by the demo.
        check "$name: server-side frame asked for" \
            "$(grep -c ' -> zxdg_toplevel_decoration_v1@[0-9]*\.set_mode(2)' "$work/$name.log")" 1
        check "$name: server-side frame granted" \
            "$(grep -c '^\[[0-9. ]*\] zxdg_toplevel_decoration_v1@[0-9]*\.configure(2)' "$work/$name.log")" 1
        check "$name: no frame of its own (subsurfaces)" "$(sent "$name" get_subsurface)" 0
        check_sway_screen "$name" "$full"
    fi
    kill -TERM "$demo_pid" 2>/dev/null
    finish_demo 20
    check "$name: exit status after SIGTERM" "$status" 143
    # Released at the end, before the window goes.
    check "$name: the idle inhibitor destroyed" "$(grep -c ' -> zwp_idle_inhibitor_v1@[0-9]*\.destroy()' "$work/$name.log")" 1
    stop_compositor
done <<<"$cases"
