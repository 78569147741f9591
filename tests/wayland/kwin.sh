# The demo on KDE's compositor (kwin_wayland, its virtual backend, one
# 1280x720 output at scale 1.5: 1920x1080 device pixels), the one compositor
# of this Debian that offers a fractional scale (wp_fractional_scale_v1 with
# wp_viewporter): the buffer is drawn at device pixels, set at scale 1 and
# fitted to the window's logical size by the viewport. Sourced by mutter.sh,
# after common.sh; each case starts its own kwin.

# start_kwin NAME: kwin with a session bus of its own, in a runtime
# directory of its own; $socket is its socket. It runs as nobody where the
# test is root, as sway does; and from a copy without the file capability
# the package gives it (cap_sys_resource, for a higher memory-lock limit),
# which a container's bounding set may not allow it to take: exec fails.
start_kwin() {
    local name=$1 run=$work/$1
    own_runtime "$run"
    cp /usr/bin/kwin_wayland "$run/kwin_wayland"
    (exec "${as_user[@]}" dbus-daemon --session --nofork --address="unix:path=$run/bus" >/dev/null 2>&1) &
    kwin_bus_pid=$!
    wait_socket "$run/bus" || { fail "$name: no session bus for kwin"; return 1; }
    (cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$run" HOME="$run" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" "${as_user[@]}" "$run/kwin_wayland" --virtual \
        --width 1280 --height 720 --scale 1.5 --socket wl >"$work/$name.kwin.log" 2>&1) &
    comp_pid=$!
    socket=$run/wl
    wait_socket "$socket" && return 0
    fail "$name: kwin did not start"
    tail -n 5 "$work/$name.kwin.log"
    return 1
}
stop_kwin() {
    stop_compositor
    kill "$kwin_bus_pid" 2>/dev/null && wait "$kwin_bus_pid" 2>/dev/null
    kwin_bus_pid=
}

# name | the demo's arguments | window | picture | fullscreen | bars (top bottom left right) | the viewport
cases="
kwin-window |--windowed --size 640x480   |641x480  |640x480  |0|none       |427, 320
kwin-desktop|--size desktop              |1920x1080|1920x1080|1|none       |1280, 720
kwin-full   |--fullscreen --size 1024x768|1920x1080|1024x768 |1|pillarbox  |1280, 720
"
while IFS='|' read -r name args window picture full bars viewport; do
    read -r name window picture full bars <<<"$name $window $picture $full $bars"
    read -r viewport <<<"$viewport"
    [ -n "$name" ] || continue
    if start_kwin "$name"; then
        # shellcheck disable=SC2086
        start_demo "$name" $args
        if wait_snapshot "$name"; then
            check_frame "$name" "$window" "$picture" 1.5 "$full" "$bars"
            if [ "$bars" = pillarbox ]; then
                read -r -a st <<<"$("$stats" "$work/$name.png")"
                check "$name: black bars left and right" "${st[5]} ${st[6]}" "0 0"
                check_more "$name: picture reaches the top" "${st[3]:-0}" 0
            fi
            check "$name: set_fullscreen sent" "$(sent "$name" set_fullscreen)" "$full"
            check_more "$name: the compositor's preferred scale 1.5 (180/120)" \
                "$(grep -c '^\[[0-9. ]*\] wp_fractional_scale_v1@[0-9]*\.preferred_scale(180)' "$work/$name.log")" 0
            # Drawn at scale 1 and fitted by the viewport, never at the
            # integer scale 2 the output also names.
            check "$name: buffer scales set" "$(grep -o ' -> wl_surface@[0-9]*\.set_buffer_scale([0-9]*)' "$work/$name.log" |
                sed 's/.*(//; s/)//' | sort -u | tr '\n' ' ')" "1 "
            check "$name: the viewport's last size" \
                "$(grep -o ' -> wp_viewport@[0-9]*\.set_destination([0-9, ]*)' "$work/$name.log" | tail -n1 | sed 's/.*(//; s/)//')" \
                "$viewport"
            check "$name: the screen saver held by" \
                "$(sed -n 's/.*snapshot .*, inhibitor \(.*\)$/\1/p' "$work/$name.log")" idle-inhibit
        fi
        kill -TERM "$demo_pid" 2>/dev/null
        finish_demo 20
        check "$name: exit status after SIGTERM" "$status" 143
    fi
    stop_kwin
done <<<"$cases"
