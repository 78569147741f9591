#!/bin/sh
# A session with the studio, end to end: seek to the kitchen lamp's first
# flash, loop its row, tint the frame by editing kitchen.fs, break the shader
# (its log comes on screen, the picture stays), mend it; refuse an image to
# F5 (the refusal comes on screen, the old assets stay), then F5 with another
# image in its place and with the first files again; the heads-up display comes and goes with H; at 4x the loop keeps the
# clock inside the row. Works on a copy of shaders/ and a directory of links
# to data/. F12 frames hold the picture alone; studio_grab reads the window
# as it is shown (bar and text included). Needs an X display (the harness)
# and xdotool.
#   scripted_run.sh STUDIO GRAB STAGE WORKDIR
set -eu
. "$(dirname "$0")/common.sh"
studio=$1 grab=$2 stage=$3 work=$4
rm -rf "$work"
mkdir -p "$work/data"
for f in "$stage"/data/*; do ln -s "$f" "$work/data/"; done
cp -r "$stage/shaders" "$work/shaders"
cp "$work/shaders/kitchen.fs" "$work/kitchen.fs.good"
cd "$work"

fail() {
    echo "$*" >&2
    xdotool key --window "$win" Escape 2>/dev/null || true
    exit 1
}
# Waits until FILE holds TEXT at least N times.
answered() {
    i=0
    while [ "$(grep -c "$1" "$2" || true)" -lt "$3" ]; do
        i=$((i + 1))
        [ $i -gt 600 ] && fail "no answer \"$1\" in $2"
        sleep 0.1
    done
    # The answer is printed before the frame that shows it is swapped.
    sleep 0.5
}
# F12, waiting for the frame; it is kept as NAME.png.
shot() {
    before=$(ls t*.png 2>/dev/null | wc -l)
    xdotool key --window "$win" F12
    i=0
    while [ "$(ls t*.png 2>/dev/null | wc -l)" -le "$before" ]; do
        i=$((i + 1))
        [ $i -gt 300 ] && fail "no frame for $1"
        sleep 0.1
    done
    sleep 0.2
    f=$(ls -t t*.png | head -1)
    mv "$f" "$1.png"
    echo "$f" >"$1.name"
}
window() {
    sleep 0.3
    "$grab" "$win" "$1.png" || fail "cannot read the window for $1"
}
keys() { xdotool key --window "$win" "$@"; }

(exec "$studio" --size 320x240 --at 2.73 --paused) >log 2>err &
pid=$!
win=$(xdotool search --sync --all --pid "$pid" --name Vesperlume | head -1)

# 2.73 + 25 = 27.73: 0.61 s into kitchen_lampblink, inside its first flash.
keys shift+Right shift+Right Right Right Right Right Right bracketleft
shot first
[ "$(cat first.name)" = t0027.730.png ] || fail "the seek landed at $(cat first.name), not 27.730"
window plain

sed '/^    colour = vec4/s/$/ colour.gb *= 0.3;/' kitchen.fs.good >shaders/kitchen.fs
grep -q 'colour.gb' shaders/kitchen.fs || fail "the tint was not written"
answered "kitchen.fs reloaded" log 1
shot tinted
window tinted_window

sed 's/    colour = vec4/    colour = vecc4/' kitchen.fs.good >shaders/kitchen.fs
answered "does not compile" err 1
shot broken
window broken_window

cp kitchen.fs.good shaders/kitchen.fs
answered "kitchen.fs reloaded" log 2
shot mended
window mended_window

# A cut-off image: F5 refuses it and keeps what it has.
rm data/rat.png
head -c 200 "$stage/data/rat.png" >data/rat.png
keys F5
answered "data/ not reloaded" err 1
shot refused
window refused_window
rm data/rat.png
ln -s "$stage/data/rat.png" data/rat.png
# A different image in the kitchen's place, as a generator run would leave it.
rm data/kitchen.png
ln -s "$stage/data/wall.png" data/kitchen.png
keys F5
answered "data/ reloaded" log 1
shot swapped
rm data/kitchen.png
ln -s "$stage/data/kitchen.png" data/kitchen.png
keys F5
answered "data/ reloaded" log 2
shot reloaded
window reloaded_window

keys h
window hud_window
keys h
window nohud_window

# Four times as fast for three seconds (twelve on the clock): the row is 7 s long.
keys plus plus space
sleep 3
keys space
shot looped
end_studio "$win" "$pid" || fail "the studio ended with status $?"

status=0
check() {
    if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2" >&2; status=1; fi
}
check '! cmp -s first.png tinted.png' "the edited shader tints the next frame"
check 'cmp -s tinted.png broken.png' "a broken shader keeps the last good program"
check 'grep -q vecc4 err' "the compiler's log is printed"
check '! cmp -s tinted_window.png broken_window.png' "the compiler's log is on screen"
check 'cmp -s first.png mended.png' "the mended shader gives the first picture again"
check 'cmp -s plain.png mended_window.png' "the log leaves the screen once the shader is mended"
check 'grep -q "data/rat.png" err' "the refused file is named"
check 'cmp -s first.png refused.png' "a refused F5 keeps the old assets"
check '! cmp -s plain.png refused_window.png' "the refusal is on screen"
check '! cmp -s first.png swapped.png' "F5 brings a changed image into the frame"
check 'cmp -s first.png reloaded.png' "F5 with the first files gives the first picture again"
check 'cmp -s plain.png reloaded_window.png' "a good F5 clears the refusal"
check '! cmp -s plain.png hud_window.png' "H shows the heads-up display"
check 'cmp -s plain.png nohud_window.png' "H again hides it"
looped=$(sed 's/^t\([0-9.]*\)\.png$/\1/' looped.name)
check "awk -v t=$looped 'BEGIN { exit !(t > 27.12 && t < 34.115) }'" "the loop keeps the clock in the row ($looped s)"
exit $status
