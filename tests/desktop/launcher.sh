#!/bin/bash
# The launcher as a user meets it, keys typed through the X server: Return
# starts the demo at the default choice (1024x768 fullscreen) and the launcher
# window is unmapped before the demo's window is mapped; Escape quits with no
# demo window at all.
#   launcher.sh BUILD_DIR PROBE      (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/../robustness/launcher.sh"
export DISPLAY   # the plain screen: no window manager, modes added

# type_in WINDOW KEY: focus the window and type KEY as the keyboard would.
type_in() {
    sleep 1   # let GTK draw and take the focus it asked for
    xdotool windowfocus --sync "$1"
    xdotool key "$2"
}

for key in Return Escape; do
    "$probe" watch >"$work/watch" 2>&1 &
    watcher=$!
    for i in $(seq 50); do grep -q watching "$work/watch" && break; sleep 0.1; done
    start_demo
    if ! lw=$(vl_launcher_window); then
        fail "$key: no launcher"
        cleanup_demo
        continue
    fi
    type_in "$lw" "$key"
    if [ "$key" = Return ]; then
        if win=$(demo_window) && wait_frame "$win"; then
            check "Return: the default choice" "$(screen_size) $(window_geometry "$win")" "1024x768 0 0 1024 768"
            xdotool key --window "$win" Escape
        else
            fail "Return: no demo window"
        fi
    fi
    finish_demo
    check "$key: exit status" "$status" 0
    kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null
    launcher=$(printf '0x%x' "$lw")
    unmapped=$(grep -n "^unmap $launcher\$" "$work/watch" | head -n1 | cut -d: -f1)
    others=$(grep -n "^map " "$work/watch" | grep -v " $launcher\$" | head -n1 | cut -d: -f1)
    if [ "$key" = Return ] && [ -n "${win:-}" ]; then
        check "Return: the first window mapped after the launcher" \
            "$(grep "^map " "$work/watch" | grep -v " $launcher\$" | head -n1)" "map $(printf '0x%x' "$win")"
        if [ -n "$unmapped" ] && [ -n "$others" ] && [ "$unmapped" -lt "$others" ]; then
            echo "ok: Return: the launcher was unmapped (event $unmapped) before the demo window mapped (event $others)"
        else
            fail "Return: launcher unmapped at event '${unmapped}', demo mapped at event '${others}'"; cat "$work/watch"
        fi
    else
        check "Escape: windows mapped besides the launcher" "${others:-none}" none
    fi
    check "$key: screen mode afterwards" "$(screen_size)" 1280x1024
done

[ $failures -eq 0 ] && echo "launcher: passed" || echo "launcher: $failures failure(s)"
exit $failures
