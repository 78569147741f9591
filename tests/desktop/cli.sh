#!/bin/bash
# The command line: --help, --version, refused arguments (one line, status 2),
# --size with --windowed skipping the launcher, "desktop" as a size, and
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
grep -q -- "--size WxH|desktop" "$work/help" && grep -q -- "--windowed" "$work/help" ||
    fail "--help does not list the options: $(head -n3 "$work/help")"

for args in "--size 10x10" "--size 800x" "--size" "--fullscreen --bogus"; do
    "$exe" $args >"$work/o" 2>"$work/e"; status=$?
    check "$args: status" "$status" 2
    check "$args: one line on standard error, pointing to --help" \
        "$(wc -l <"$work/e") $(grep -c '^vesperlume: .*(see --help)$' "$work/e")" "1 1"
    [ -s "$work/o" ] && fail "$args: standard output: $(cat "$work/o")"
done

# From /, no launcher: a 320x240 window, then the desktop's own size.
for case in "320x240 320 240" "desktop 1280 1024"; do
    set -- $case
    (cd / && exec "$exe" --size "$1" --windowed >"$work/out" 2>"$work/err") &
    demo_pid=$!
    if win=$(demo_window) && wait_frame "$win"; then
        check "from /, --size $1: window" "$(window_geometry "$win" | cut -d' ' -f3-)" "$2 $3"
        xdotool key --window "$win" Escape
    else
        fail "from /, --size $1: no window with a frame ($(cat "$work/err"))"
    fi
    finish_demo
    check "from /, --size $1: exit status" "$status" 0
done

# An executable with no data/ and shaders/ beside it, started where there are none.
mkdir -p "$work/bare"
cp "$exe" "$work/bare/vesperlume"
(cd / && "$work/bare/vesperlume" --windowed >"$work/out" 2>"$work/err"); status=$?
check "no files anywhere: status" "$status" 1
check "no files anywhere: the places looked at" "$(cat "$work/err")" \
    "vesperlume: no data/ and shaders/ directories in /, $work/bare, $(dirname "$work")/share/vesperlume and $installed"

[ $failures -eq 0 ] && echo "cli: passed" || echo "cli: $failures failure(s)"
exit $failures
