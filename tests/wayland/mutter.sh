# The demo native on GNOME's compositor (mutter, headless, one 1280x1024
# virtual monitor) in a session bus of its own, with no X display: fullscreen
# (set_fullscreen sent, the picture letterboxed, the pointer hidden over it),
# the screen saver inhibited on the session bus (by GNOME's session manager,
# its cookie given back at the end), the keys and the
# close button (typed through mutter's remote-desktop interface, as a
# keyboard would), and a window with libdecor's frame that, minimised, draws
# nothing while the music plays on. Last, on kwin (kwin.sh): a fractional
# scale, drawn at device pixels.
if [ -z "${VL_WL_SESSION:-}" ]; then
    exec env VL_WL_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
. "$(dirname "$0")/common.sh"

# What is asked of the screen saver's services, and their answers; mutter
# itself offers no idle inhibitor, so the demo goes to the bus.
dbus-monitor --session "type='method_call',interface='org.freedesktop.ScreenSaver'" \
    "type='method_call',interface='org.gnome.SessionManager'" "type='method_return'" "type='error'" \
    >"$work/bus.log" 2>&1 &
monitor_pid=$!
# GNOME's session manager, the service that answers org.gnome.SessionManager,
# with a session of no components. It will not start without a system bus:
# a bus of its own, on which nothing else runs (it does without logind).
mkdir -p "$work/gs/gnome-session/sessions"
printf '%s\n' '[GNOME Session]' 'Name=Vesperlume tests' 'RequiredComponents=' >"$work/gs/gnome-session/sessions/vl.session"
dbus-daemon --session --nofork --address="unix:path=$work/system_bus" >/dev/null 2>&1 &
system_bus_pid=$!
wait_socket "$work/system_bus" || fail "no system bus for gnome-session"
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus XDG_DATA_DIRS=$work/gs:/usr/share XDG_CURRENT_DESKTOP=GNOME \
    /usr/libexec/gnome-session-binary --builtin --session=vl --disable-acceleration-check -a "$work/gs" \
    >"$work/gnome-session.log" 2>&1 &
session_pid=$!
trap 'kill "$monitor_pid" "$session_pid" "$system_bus_pid" 2>/dev/null; cleanup' EXIT
# session_manager METHOD ARGS...: the session manager's answer, its values on one line.
session_manager() {
    local m=$1
    shift
    dbus-send --session --print-reply=literal --dest=org.gnome.SessionManager /org/gnome/SessionManager \
        "org.gnome.SessionManager.$m" "$@" 2>&1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
for i in $(seq 100); do
    [ "$(session_manager IsInhibited uint32:8)" = "boolean false" ] && break
    sleep 0.1
done
check "gnome-session answers, nothing inhibited" "$(session_manager IsInhibited uint32:8)" "boolean false"
# Each Inhibit the demos asked of org.gnome.SessionManager, in order, as
# "COOKIE UNINHIBIT'S-COOKIE ITS-ANSWER": the cookie the service answered
# with, the one the Uninhibit at the end carried, and the answer to that
# (return, or the error's name: an unknown cookie is refused).
inhibit_rounds() {
    awk '
    function field(name,   m) { return match($0, name "=[^ ;]*") ? substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1) : "" }
    /^method call / && /destination=org\.gnome\.SessionManager / && /member=Inhibit$/ {
        n++; who[n] = field("sender"); asked[n] = field("serial"); next_is = ""
    }
    /^method call / && /destination=org\.gnome\.SessionManager / && /member=Uninhibit$/ {
        for (i = n; i > 0; i--) if (who[i] == field("sender")) break
        if (i > 0) { freed[i] = field("serial"); next_is = "arg " i } else next_is = ""
        next
    }
    /^(method return|error) / {
        next_is = ""
        for (i = 1; i <= n; i++) {
            if (field("destination") != who[i]) continue
            if (field("reply_serial") == asked[i]) next_is = "cookie " i
            if (field("reply_serial") == freed[i]) answer[i] = /^error/ ? field("error_name") : "return"
        }
        next
    }
    /^   uint32 / && next_is != "" {
        split(next_is, w, " ")
        if (w[1] == "cookie") cookie[w[2]] = $2; else arg[w[2]] = $2
        next_is = ""
    }
    END { for (i = 1; i <= n; i++) print (cookie[i] == "" ? "none" : cookie[i]), (arg[i] == "" ? "none" : arg[i]), (answer[i] == "" ? "none" : answer[i]) }
    ' "$work/bus.log"
}

mkdir -m 700 "$work/mutter"
XDG_RUNTIME_DIR=$work/mutter mutter --wayland --no-x11 --headless --virtual-monitor 1280x1024 \
    --wayland-display=wl >"$work/mutter.log" 2>&1 &
comp_pid=$!
socket=$work/mutter/wl
if ! wait_socket "$socket"; then
    fail "mutter did not start"
    tail -n 20 "$work/mutter.log"
    exit 1
fi

# wait_shown NAME: until the window has shown a few frames (at most 60 s).
# Its keyboard comes later: mutter's seat has one only while a remote-desktop
# session (mutter_keys) is open.
wait_shown() {
    local i
    for i in $(seq 600); do
        [ "$(sent "$1" commit)" -ge 3 ] && return 0
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "$1: the window showed no frames"
    return 1
}

# type_keys NAME COMBO...: types the combos (see mutter_keys) through one
# remote-desktop session, once NAME's window has the keyboard that session
# brings (at most 30 s: a frame of a sanitizer build on a busy machine is
# slow); NAME "-" types without waiting, for when no window has the focus.
type_keys() {
    local name=$1 fifo=$work/keys.fifo enters=0 i kp
    shift
    [ "$name" = - ] || enters=$(grep -c 'wl_keyboard@[0-9]*\.enter(' "$work/$name.log")
    rm -f "$fifo"
    mkfifo "$fifo"
    "$keys" <"$fifo" &
    kp=$!
    exec 9>"$fifo"
    if [ "$name" != - ]; then
        for i in $(seq 300); do
            [ "$(grep -c 'wl_keyboard@[0-9]*\.enter(' "$work/$name.log")" -gt "$enters" ] && break
            kill -0 "$kp" 2>/dev/null || break
            sleep 0.1
        done
    fi
    printf '%s\n' "$@" >&9
    exec 9>&-
    wait "$kp"
}

# Fullscreen: the frame, the pointer, the screen saver, and Escape.
start_demo full
if wait_snapshot full; then
    check_frame full 1280x1024 1024x768 1 1 letterbox
    check "full: the screen saver held by" "$(sed -n 's/.*snapshot .*, inhibitor \(.*\)$/\1/p' "$work/full.log")" \
        org.gnome.SessionManager
    # The session manager's own account while it plays: idle inhibited, by the demo.
    check "full: gnome-session: idle inhibited" "$(session_manager IsInhibited uint32:8)" "boolean true"
    inhibitors=$(session_manager GetInhibitors)
    check "full: gnome-session: one inhibitor" "$(echo "$inhibitors" | grep -o '/org/gnome/SessionManager/Inhibitor[0-9]*' | wc -l)" 1
    check "full: gnome-session: the inhibitor's app id" \
        "$(dbus-send --session --print-reply=literal --dest=org.gnome.SessionManager \
            "$(echo "$inhibitors" | grep -o '/org/gnome/SessionManager/Inhibitor[0-9]*' | head -n1)" \
            org.gnome.SessionManager.Inhibitor.GetAppId 2>&1 | tr -d ' ')" vesperlume
    check "full: set_fullscreen sent" "$(sent full set_fullscreen)" 1
    check "full: no window frame" "$(sent full get_subsurface)" 0
    # The pointer moved onto the window, then Escape.
    type_keys full move move 1 || fail "mutter_keys move, Escape"
fi
finish_demo 20
check_more "full: the cursor hidden over the window" \
    "$(grep -c ' -> wl_pointer@[0-9]*\.set_cursor([0-9]*, nil, 0, 0)' "$work/full.log")" 0
check "full: exit status after Escape" "$status" 0
# No service on this bus answers the first; the second is asked in turn.
check "full: Inhibit asked of org.freedesktop.ScreenSaver" \
    "$(grep -A2 'destination=org.freedesktop.ScreenSaver .*member=Inhibit' "$work/bus.log" | grep -c 'string "vesperlume"')" 1
check "full: Inhibit asked of org.gnome.SessionManager (idle)" \
    "$(grep -A4 'destination=org.gnome.SessionManager .*member=Inhibit' "$work/bus.log" | grep -c 'uint32 8')" 1
# The cookie answered is read, and the Uninhibit at the end carries it (the
# service accepts it: it refuses one it did not give).
read -r cookie freed answer <<<"$(inhibit_rounds | head -n1)"
check_more "full: a cookie answered" "${cookie//[!0-9]/}" 0
check "full: the Uninhibit at the end: its cookie, the answer" "$freed $answer" "$cookie return"
check "full: gnome-session: nothing inhibited after" "$(session_manager IsInhibited uint32:8)" "boolean false"

# A session whose bus no variable names, only its socket in XDG_RUNTIME_DIR
# (as systemd sets one up): the same calls go there. On it answers
# org.freedesktop.ScreenSaver (screensaver.py: no service of this Debian
# offers it without a whole desktop; Debian's python3, whose modules apt
# installs), which the demo asks first.
mkdir -m 700 "$work/runtime"
dbus-daemon --session --nofork --address="unix:path=$work/runtime/bus" >/dev/null 2>&1 &
bus_pid=$!
wait_socket "$work/runtime/bus" || fail "no second bus"
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/runtime/bus dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.ScreenSaver'" \
    "type='method_call',interface='org.gnome.SessionManager'" >"$work/bus2.log" 2>&1 &
monitor2_pid=$!
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/runtime/bus /usr/bin/python3 "$(dirname "$0")/screensaver.py" "$work/screensaver.log" \
    >"$work/screensaver.err" 2>&1 &
saver_pid=$!
trap 'kill "$monitor_pid" "$session_pid" "$system_bus_pid" "$monitor2_pid" "$saver_pid" "$bus_pid" 2>/dev/null; cleanup' EXIT
for i in $(seq 100); do
    grep -q ready "$work/screensaver.log" 2>/dev/null && break
    sleep 0.1
done
check "screensaver.py on the second bus" "$(grep -c ready "$work/screensaver.log" 2>/dev/null)" 1
sleep 0.5
(
    unset DBUS_SESSION_BUS_ADDRESS
    XDG_RUNTIME_DIR=$work/runtime snapshot_at=1 start_demo runtime-bus --windowed --size 320x240
    if wait_snapshot runtime-bus; then
        check "runtime-bus: the screen saver held by" \
            "$(sed -n 's/.*snapshot .*, inhibitor \(.*\)$/\1/p' "$work/runtime-bus.log")" org.freedesktop.ScreenSaver
        check "runtime-bus: held while it plays" "$(grep -c '^inhibit vesperlume ' "$work/screensaver.log")" 1
    fi
    kill -TERM "$demo_pid"
    finish_demo 20
    check "runtime-bus: exit status after SIGTERM" "$status" 143
    exit $failures
) || failures=$((failures + $?))
check "runtime-bus: Inhibit asked on the runtime directory's bus" \
    "$(grep -A2 'member=Inhibit' "$work/bus2.log" | grep -c 'string "vesperlume"')" 1
# Answered by the first service: the second is not asked.
check "runtime-bus: org.gnome.SessionManager not asked" "$(grep -c 'destination=org.gnome.SessionManager' "$work/bus2.log")" 0
# The cookie given, and the UnInhibit at the end carrying it.
check "runtime-bus: the UnInhibit at the end carries the cookie" \
    "$(sed -n 's/^uninhibit\(-unknown\)\{0,1\} /&/p' "$work/screensaver.log")" \
    "uninhibit vesperlume $(sed -n 's/^inhibit vesperlume //p' "$work/screensaver.log")"

# The keys that end it and one that does not: name | the demo's arguments |
# keys | status. (Not Alt+Escape: mutter keeps it for itself, to cycle the
# windows.) A window has libdecor's frame, a fullscreen one none: the close
# request comes through either.
cases="
shift-escape|--windowed --size 320x240|42+1   |0
ctrl-escape |--windowed --size 320x240|29+1   |0
ctrl-shift  |--windowed --size 320x240|29+42+1|0
close       |--windowed --size 320x240|56+62  |0
close-full  |--size 320x240           |56+62  |0
letter-a    |--windowed --size 320x240|30     |143
"
while IFS='|' read -r name args combo want; do
    read -r name combo want <<<"$name $combo $want"
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    start_demo "$name" $args
    if wait_shown "$name"; then
        type_keys "$name" "$combo" || fail "$name: mutter_keys $combo"
        for i in $(seq 30); do
            kill -0 "$demo_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    # One that is still running after 3 s is ended the way a session would.
    kill -TERM "$demo_pid" 2>/dev/null
    finish_demo 20
    check "$name: exit status" "$status" "$want"
done <<<"$cases"

# Maximised (Super+Up): the window takes the monitor's width, the picture
# keeps its size and aspect, scaled into it between black bars (the window
# is 1280 wide and taller than 4:3 at that width: bars above and below).
snapshot_at=9 start_demo maximised --windowed --size 640x480
if wait_shown maximised; then
    type_keys maximised 125+103 || fail "mutter_keys Super+Up"
    if wait_snapshot maximised; then
        read -r -a st <<<"$("$stats" "$work/maximised.png")"
        read -r window picture _ <<<"$(snapshot_line maximised)"
        check "maximised: the window's width" "${window%x*}" 1280
        check "maximised: the picture's size" "$picture" 640x480
        check "maximised: frame size as the window's" "${st[0]}x${st[1]}" "$window"
        check "maximised: black bars top and bottom" "${st[3]} ${st[4]}" "0 0"
        check_more "maximised: colours in the middle of the frame" "${st[2]:-0}" 100
    fi
fi
kill -TERM "$demo_pid" 2>/dev/null
finish_demo 20
check "maximised: exit status after SIGTERM" "$status" 143

# Minimised (Super+H): no frames drawn, the music goes on; shown again, it draws.
start_demo hidden --windowed --size 640x480 --frame-times "$work/hidden.frames"
if wait_snapshot hidden; then
    check_frame hidden 640x480 640x480 1 0 none
    # GNOME draws no frames for its clients: libdecor's, in subsurfaces around the picture.
    check_more "hidden: window frame parts (subsurfaces)" "$(sent hidden get_subsurface)" 0
    check "hidden: the window's geometry holds the picture and a title bar" \
        "$(grep -c ' -> xdg_surface@[0-9]*\.set_window_geometry(0, -[1-9][0-9]*, 640, [5-9][0-9][0-9])' "$work/hidden.log" |
            sed 's/^[1-9][0-9]*$/yes/')" yes
    # The pointer moved over the window first (to the corner, then to the
    # middle, where mutter puts a new window): the arrow, not the last shape.
    type_keys hidden move:-5000,-5000 move:640,512 move:1,1 125+35 || fail "mutter_keys move, Super+H"
    sleep 1.5
    before=$(sent hidden commit)
    # The sink hears the music meanwhile: its loudest sample over a second.
    loudest=$(timeout 1 parec -d "$VL_SINK.monitor" --raw --format=s16le --channels=1 --rate=22050 |
        od -An -v -td2 -w2 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }')
    sleep 0.5
    check "hidden: frames committed while minimised" "$(($(sent hidden commit) - before))" 0
    check_more "hidden: the music's loudest sample while minimised" "$loudest" 100
    check "hidden: still running" "$(kill -0 "$demo_pid" 2>/dev/null && echo yes)" yes
    check_more "hidden: a cursor image set over the window" \
        "$(grep -c ' -> wl_pointer@[0-9]*\.set_cursor([0-9]*, wl_surface@[0-9]*, ' "$work/hidden.log")" 0
    # Alt+Tab brings it back: the compositor asks for frames again and gets them.
    before=$(sent hidden commit)
    type_keys - 56+15 || fail "mutter_keys Alt+Tab"
    sleep 1.5
    check_more "hidden: frames committed once shown again" "$(($(sent hidden commit) - before))" 10
fi
kill -TERM "$demo_pid" 2>/dev/null
finish_demo 20
check "hidden: exit status after SIGTERM" "$status" 143
# The demo's clock went on while nothing was drawn: the first frame shown
# again is seconds of demo time after the last one before (minimised about 3 s).
check_more "hidden: the demo time's largest step between frames (ms)" \
    "$(awk 'NF == 2 { if (n++ && ($1 - p) * 1000 > m) m = ($1 - p) * 1000; p = $1 } END { printf "%d", m }' "$work/hidden.frames")" 1500

# Every demo on this bus (each ended by a key, the close button or a signal)
# gave its own cookie back, accepted.
rounds=$(inhibit_rounds)
check "every Inhibit released with its cookie" \
    "$(echo "$rounds" | awk '$1 != "none" && $1 == $2 && $3 == "return"' | wc -l)/$(echo "$rounds" | wc -l)" \
    "$(echo "$rounds" | wc -l)/$(echo "$rounds" | wc -l)"
check_more "demos that asked gnome-session" "$(echo "$rounds" | wc -l)" 5

stop_compositor

# A fractional scale, which this mutter does not offer: on KDE's compositor.
. "$(dirname "$0")/kwin.sh"

[ $failures -eq 0 ] && echo "wayland on mutter: all passed" || echo "wayland on mutter: $failures failed"
[ $failures -eq 0 ]
