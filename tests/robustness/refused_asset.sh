#!/bin/bash
# The real demo, started through its launcher in fullscreen 800x600 on a
# 1280x1024 screen, with data/still.png (the last asset it loads) refused: it
# must name the file, exit with status 1 and leave the screen at 1280x1024.
# The image is a named pipe, which is refused at once (never waited on); the
# test watches the screen while the demo loads to see it switched to 800x600.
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

# Loading takes a moment: the switched mode shows while the demo runs.
during=
for i in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    size=$(screen_size)
    [ "$size" = 800x600 ] && during=$size
    sleep 0.02
done

wait "$pid"
status=$?
pid=
after=$(screen_size)
echo "screen during loading: $during, after exit: $after; exit status $status"
echo "standard error:"; cat "$scratch/err"

failures=0
[ "$during" = 800x600 ] || { echo "FAIL: the screen was not switched to 800x600"; failures=1; }
[ "$status" = 1 ] || { echo "FAIL: exit status $status, expected 1"; failures=1; }
grep -q "data/still.png: is a named pipe, not a regular file" "$scratch/err" ||
    { echo "FAIL: data/still.png is not named as a named pipe"; failures=1; }
grep -qE "ERROR: AddressSanitizer|runtime error:" "$scratch/err" && { echo "FAIL: sanitizer report"; failures=1; }
[ "$after" = 1280x1024 ] || { echo "FAIL: the screen mode was not restored"; failures=1; }
exit $failures
