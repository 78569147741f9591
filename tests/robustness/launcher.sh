# Drives the demo's launcher from outside with xdotool, as a user would:
#   . tests/robustness/launcher.sh
#   vl_launcher_choose RESOLUTION_INDEX FULLSCREEN      (index 0 = "640x480";
#                                                        -1 = the desktop entry above it)
# Needs DISPLAY with no window manager (the launcher sits where GTK put it).
# The resolution list takes mouse-wheel steps, the check box and "Demo" a
# click; the rows of the dialog have equal height.

vl_launcher_window() {
    local i wid
    for i in $(seq 600); do
        wid=$(xdotool search --onlyvisible --name '^Vesperlume$' 2>/dev/null | head -n1)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        sleep 0.1
    done
    return 1
}

vl_launcher_choose() {
    local index=$1 fullscreen=$2 wid x y w h i
    wid=$(vl_launcher_window) || { echo "launcher: no dialog window" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/\1=/p')"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
    # Let GTK draw the dialog before it is touched.
    sleep 1
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 6))
    for i in 1 2 3 4 5; do xdotool click 4; done            # up to the desktop entry
    for i in $(seq 0 "$index"); do xdotool click 5; done    # then down to the wanted one
    # The check box starts checked.
    if [ "$fullscreen" = 0 ]; then
        xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
    fi
    xdotool mousemove --sync $((x + w / 4)) $((y + 5 * h / 6)) click 1
}

# Prints the id of the first top-level window of exactly WxH at +0+0, waiting
# up to 60 s for it.
vl_demo_window() {
    local size=$1 i id
    for i in $(seq 600); do
        id=$(xwininfo -root -children 2>/dev/null | awk -v s=" $size+0+0 " 'index($0, s) && /^ +0x/ { print $1; exit }')
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
