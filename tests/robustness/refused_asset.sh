#!/bin/bash
# The real demo, started through its launcher in fullscreen 800x600 on a
# 1280x1024 screen, with data/still.png (the last asset it loads) refused: it
# must name the file, exit with status 1 and leave the screen at 1280x1024.
# The image is a named pipe, so the test can look at the screen while the demo
# waits on it, switched to 800x600, before letting the load fail.
#   refused_asset.sh BUILD_DIR     (inside scripts/harness.sh run)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher.sh"
scratch=$(mktemp -d /tmp/vl-refused.XXXXXX)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT

[ -x "$build/vesperlume" ] || { echo "FAIL: no $build/vesperlume"; exit 1; }
mkdir -p "$scratch/data" "$scratch/shaders"
for f in "$build"/data/* "$build"/shaders/*; do
    ln -s "$(readlink -f "$f")" "$scratch/$(basename "$(dirname "$f")")/$(basename "$f")"
done
rm "$scratch/data/still.png"
mkfifo "$scratch/data/still.png"

screen_size() { xrandr -q | sed -n 's/.*current \([0-9]*\) x \([0-9]*\).*/\1x\2/p'; }
[ "$(screen_size)" = 1280x1024 ] || { echo "FAIL: the screen does not start at 1280x1024"; exit 1; }

(cd "$scratch" && exec "$build/vesperlume" >"$scratch/out" 2>"$scratch/err") &
pid=$!
vl_launcher_choose 1 1 || exit 1

# Held open here, the pipe lets the demo open it and then wait for bytes;
# once it holds the pipe the screen must show the switched mode.
exec 3<>"$scratch/data/still.png"
during=
for i in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    if ls -l /proc/$pid/fd 2>/dev/null | grep -q "data/still.png"; then
        during=$(screen_size)
        break
    fi
    sleep 0.1
done
exec 3>&-   # nothing written: the image ends before its first byte

wait "$pid"
status=$?
pid=
after=$(screen_size)
echo "screen during loading: $during, after exit: $after; exit status $status"
echo "standard error:"; cat "$scratch/err"

failures=0
[ "$during" = 800x600 ] || { echo "FAIL: the screen was not switched to 800x600"; failures=1; }
[ "$status" = 1 ] || { echo "FAIL: exit status $status, expected 1"; failures=1; }
grep -q "data/still.png" "$scratch/err" || { echo "FAIL: data/still.png is not named"; failures=1; }
grep -qE "ERROR: AddressSanitizer|runtime error:" "$scratch/err" && { echo "FAIL: sanitizer report"; failures=1; }
[ "$after" = 1280x1024 ] || { echo "FAIL: the screen mode was not restored"; failures=1; }
exit $failures
