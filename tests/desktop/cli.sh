#!/bin/bash
# The command line: --help, --version, refused arguments (one line, status 2),
# values as the next word or after "=", --size with --windowed skipping the launcher, "desktop" as a size, and
# starting from / with the files found beside the executable; an executable
# with no files anywhere says where it looked.
#   cli.sh BUILD_DIR PROBE VERSION INSTALLED_DATA_DIR   (inside scripts/harness.sh run)
build=$(cd "$1" && pwd)
probe=$2
version=$3
installed=$4
. "$(dirname "$0")/common.sh"
exe=$build/vesperlume

check "--version" "$("$exe" --version)" "vesperlume $version"
"$exe" --help >"$work/help"; status=$?
check "--help: status" "$status" 0
grep -q -- "--size WxH|desktop" "$work/help" && grep -q -- "--windowed" "$work/help" &&
    grep -q -- "--platform wayland|x11" "$work/help" ||
    fail "--help does not list the options: $(head -n3 "$work/help")"

# Refused, each with its one line: ARGS|the line after "vesperlume: ". A
# value may follow as the next word or after "="; the message names the word
# as written.
while IFS='|' read -r args want; do
    "$exe" $args >"$work/o" 2>"$work/e"; status=$?
    check "$args: status" "$status" 2
    check "$args: one line on standard error" "$(cat "$work/e")" "vesperlume: $want (see --help)"
    [ -s "$work/o" ] && fail "$args: standard output: $(cat "$work/o")"
done <<'ROWS'
--size 10x10|bad size: 10x10
--size=10x10|bad size: 10x10
--size 800x|bad size: 800x
--size=|bad size: 
--size|missing value after --size
--windowed --size|missing value after --size
--samples=9|bad sample count: 9
--samples 1|bad sample count: 1
--frame-times|missing value after --frame-times
--frame-times=|no file name after --frame-times
--platform windows|bad platform: windows
--platform=|bad platform: 
--platform|missing value after --platform
--platform X11|bad platform: X11
--fullscreen --bogus|unknown or ambiguous argument: --bogus
--bogus=3|unknown or ambiguous argument: --bogus=3
--f|unknown or ambiguous argument: --f
--windowed=yes|no value wanted: --windowed=yes
--help=me|no value wanted: --help=me
-x|unknown argument: -x
--windowed stray|unknown argument: stray
--windowed -- --fullscreen|unknown argument: --fullscreen
ROWS
# -h and --help are the same text; --version is taken wherever it stands.
check "-h is --help" "$("$exe" -h | cmp - "$work/help" && echo same)" same
check "--windowed --version" "$("$exe" --windowed --version)" "vesperlume $version"

# From /, no launcher: a 320x240 window, then the desktop's own size (the
# value after "=", "--window" as the unique start of --windowed).
while IFS='|' read -r opts w h; do
    (cd / && exec "$exe" $opts >"$work/out" 2>"$work/err") &
    demo_pid=$!
    if win=$(demo_window) && wait_frame "$win"; then
        check "from /, $opts: window" "$(window_geometry "$win" | cut -d' ' -f3-)" "$w $h"
        xdotool key --window "$win" Escape
    else
        fail "from /, $opts: no window with a frame ($(cat "$work/err"))"
    fi
    finish_demo
    check "from /, $opts: exit status" "$status" 0
done <<ROWS
--size 320x240 --windowed --frame-times $work/frames|320|240
--size=desktop --window --samples=0|1280|1024
ROWS

# --platform x11 plays on the X server even where a Wayland compositor is named.
(cd / && WAYLAND_DISPLAY=$work/no-compositor exec "$exe" --platform x11 --windowed --size 320x240 \
    >"$work/out" 2>"$work/err") &
demo_pid=$!
if win=$(demo_window) && wait_frame "$win"; then
    check "--platform x11 with WAYLAND_DISPLAY set: window" "$(window_geometry "$win" | cut -d' ' -f3-)" "320 240"
    xdotool key --window "$win" Escape
else
    fail "--platform x11 with WAYLAND_DISPLAY set: no window with a frame ($(cat "$work/err"))"
fi
finish_demo
check "--platform x11 with WAYLAND_DISPLAY set: exit status" "$status" 0

# An executable with no data/ and shaders/ beside it, started where there are none.
mkdir -p "$work/bare"
cp "$exe" "$work/bare/vesperlume"
(cd / && "$work/bare/vesperlume" --windowed >"$work/out" 2>"$work/err"); status=$?
check "no files anywhere: status" "$status" 1
check "no files anywhere: the places looked at" "$(cat "$work/err")" \
    "vesperlume: no data/ and shaders/ directories in /, $work/bare, $(dirname "$work")/share/vesperlume and $installed"

[ $failures -eq 0 ] && echo "cli: passed" || echo "cli: $failures failure(s)"
exit $failures
