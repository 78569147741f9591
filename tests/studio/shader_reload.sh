#!/bin/sh
# A shader file changed under a running studio is in use in the next frames;
# a broken one keeps the last good program and its log is printed; the mended
# file brings the first picture back. Works on a copy of shaders/. Needs an X
# display (the harness) and xdotool.
#   shader_reload.sh STUDIO STAGE WORKDIR
set -eu
. "$(dirname "$0")/common.sh"
studio=$1 stage=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
ln -s "$stage/data" "$work/data"
cp -r "$stage/shaders" "$work/shaders"
cp "$work/shaders/kitchen.fs" "$work/kitchen.fs.good"
cd "$work"

(exec "$studio" --size 160x120 --at 30.12 --paused) >"$work/log" 2>"$work/err" &
pid=$!
win=$(xdotool search --sync --all --pid "$pid" --name Vesperlume | head -1)
shot() {
    rm -f t0030.120.png
    # Now and then (2 of 30 runs on a busy machine) the window was gone by
    # the first key: say what the studio was doing then.
    xdotool key --window "$win" F12 || {
        echo "no key reached window $win; the studio $(kill -0 $pid 2>/dev/null && echo runs || echo has ended)"
        ps -o pid,stat,etime,cmd -p $pid
        cat "$work/err" "$work/log"
        exit 1
    } >&2
    i=0
    while [ ! -f t0030.120.png ]; do
        i=$((i + 1))
        [ $i -gt 300 ] && { echo "no frame" >&2; return 1; }
        sleep 0.1
    done
    sleep 0.2
    mv t0030.120.png "$1.png"
}
# Waits until the studio has printed its answer to the last file change.
answered() {
    i=0
    while [ "$(grep -c "$1" "$2" || true)" -lt "$3" ]; do
        i=$((i + 1))
        [ $i -gt 300 ] && { echo "no answer \"$1\"" >&2; return 1; }
        sleep 0.1
    done
}
shot first
sed '/^    colour = vec4/s/$/ colour.gb *= 0.3;/' kitchen.fs.good >shaders/kitchen.fs
grep -q 'colour.gb' shaders/kitchen.fs || { echo "the tint was not written" >&2; kill $pid; exit 1; }
answered "kitchen.fs reloaded" log 1
shot tinted
sed 's/    colour = vec4/    colour = vecc4/' kitchen.fs.good >shaders/kitchen.fs
answered "does not compile" err 1
shot broken
cp kitchen.fs.good shaders/kitchen.fs
answered "kitchen.fs reloaded" log 2
shot mended
end_studio "$win" "$pid"

status=0
cmp -s first.png tinted.png && { echo "the tint did not show" >&2; status=1; }
cmp -s tinted.png broken.png || { echo "the broken shader changed the picture" >&2; status=1; }
grep -q "vecc4" err || { echo "the compiler's log was not shown" >&2; status=1; }
cmp -s first.png mended.png || { echo "the mended shader does not give the first picture" >&2; status=1; }
exit $status
