#!/bin/bash
# What editors, copies and mistakes do to shaders/ under a running studio:
# saves through a temporary name (sed -i) leave nothing on screen; special
# and oversized files in a shader's place are refused with one clear line
# and the studio goes on drawing; unrelated files, however hostile, are not
# read at all; a shaders/ directory replaced by a copy is watched anew.
# "Goes on drawing" is checked by F12: a studio stuck in a read writes no
# frame. studio_grab reads the window as shown, the error text included.
# Works on a copy of shaders/. Needs an X display (the harness) and xdotool.
#   hostile_shaders.sh STUDIO GRAB STAGE WORKDIR [PATTERN]
# With PATTERN (an extended regular expression) only the cases whose names
# match it run: a studio stuck in one case fails every case after it.
set -u
. "$(dirname "$0")/common.sh"
studio=$1 grab=$2 stage=$3 work=$4 only=${5:-.}
wanted() { [[ "$1" =~ $only ]]; }
rm -rf "$work"
mkdir -p "$work"
ln -s "$stage/data" "$work/data"
cp -r "$stage/shaders" "$work/shaders"
cp "$work/shaders/kitchen.fs" "$work/kitchen.fs.good"
cd "$work"

failures=0
failed() {
    echo "FAIL [$case]: $*" >&2
    failures=$((failures + 1))
}
finish() {
    # Only a studio that does not end counts here, not how it ended.
    end_studio "$win" "$pid"
    [ $? -eq 124 ] && failures=$((failures + 1))
    echo "--- standard output"; cat log; echo "--- standard error"; cat err
    [ "$failures" -eq 0 ] && echo "hostile_shaders: all cases passed" || echo "hostile_shaders: $failures failures"
    exit $((failures > 0))
}
# Waits until FILE holds TEXT at least N times; false after 20 s.
answered() {
    local i=0
    while [ "$(grep -cF -- "$1" "$2")" -lt "$3" ]; do
        i=$((i + 1))
        [ $i -gt 200 ] && return 1
        sleep 0.1
    done
}
# F12, waiting for the frame: true when the studio is still drawing.
drawing() {
    rm -f t0030.120.png
    xdotool key --window "$win" F12 || return 1
    local i=0
    while [ ! -f t0030.120.png ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && return 1
        sleep 0.1
    done
}
window() {
    sleep 0.5
    "$grab" "$win" "$1.png"
}
errors() { grep -c "old program stays" err; }

(exec "$studio" --size 160x120 --at 30.12 --paused) >log 2>err &
pid=$!
win=$(xdotool search --sync --all --pid "$pid" --name Vesperlume | head -1)

case="start"
drawing || { failed "no first frame"; finish; }
mv t0030.120.png first.png
window plain

# An editor's save: a temporary file renamed over the shader. The text
# changes (a blank at each line's end) but not the picture.
case="sed -i"
if wanted "$case"; then
sed -i 's/$/ /' shaders/kitchen.fs
answered "kitchen.fs reloaded" log 1 || failed "the save was not reloaded"
sed -i 's/ $//' shaders/kitchen.fs
answered "kitchen.fs reloaded" log 2 || failed "the second save was not reloaded"
drawing || failed "no frame after the saves"
[ "$(errors)" -eq 0 ] || failed "a save left an error: $(grep 'old program stays' err | head -1)"
window saved
cmp -s plain.png saved.png || failed "the window is not what it was before the saves (error text on screen?)"
fi

# Special and oversized files in a used shader's place, one per row:
# name ^ how ^ expected line on standard error. Each is mended before the
# next, and the mended file clears the error from the screen.
refused=(
  "named pipe, opened and closed for writing^rm shaders/kitchen.fs; mkfifo shaders/kitchen.fs; exec 3<>shaders/kitchen.fs; exec 3>&-^shaders/kitchen.fs: is a named pipe, not a regular file"
  "link to /dev/zero moved in^ln -s /dev/zero zero.fs; mv -T zero.fs shaders/kitchen.fs^shaders/kitchen.fs: is a device, not a regular file"
  "21 MB shader^{ cat kitchen.fs.good; yes // | head -c 22020096; } >shaders/kitchen.fs^shaders/kitchen.fs: is 220"
  "directory in its place^rm shaders/kitchen.fs; mkdir shaders/kitchen.fs^shaders/kitchen.fs: is a directory, not a file"
)
n=0
for row in "${refused[@]}"; do
    IFS='^' read -r case how want <<<"$row"
    wanted "$case" || continue
    n=$((n + 1))
    eval "$how"
    answered "$want" err 1 || failed "no line \"$want\""
    drawing || failed "the studio stopped drawing"
    [ "$(errors)" -eq "$n" ] || failed "$(errors) refusals for $n cases"
    window "refused$n"
    cmp -s plain.png "refused$n.png" && failed "the refusal is not on screen"
    rm -rf shaders/kitchen.fs
    cp kitchen.fs.good shaders/kitchen.fs
    drawing || failed "the studio stopped drawing after the mend"
    window "mended$n"
    cmp -s plain.png "mended$n.png" || failed "the mended file does not clear the screen"
done

# Files the demo does not use are not read: a pipe would block a reader for
# good, /dev/zero would feed it without end, a 1.5 GB file would fill it.
ignored=(
  "unrelated named pipe^mkfifo shaders/n.fs; exec 3<>shaders/n.fs; exec 3>&-"
  "unrelated link to /dev/zero^ln -s /dev/zero z.fs; mv z.fs shaders/z.fs"
  "unrelated 1.5 GB file^truncate -s 1500M shaders/big.fs"
)
for row in "${ignored[@]}"; do
    IFS='^' read -r case how <<<"$row"
    wanted "$case" || continue
    before=$(wc -l <err)
    eval "$how"
    sleep 0.5
    drawing || failed "the studio stopped drawing"
    [ "$(wc -l <err)" -eq "$before" ] || failed "it said something: $(tail -1 err)"
    rm -f shaders/n.fs shaders/z.fs shaders/big.fs
done

# The directory replaced by a copy: the new one is watched, the old one not.
case="shaders/ replaced"
if wanted "$case"; then
mv shaders s.old && cp -r s.old shaders
answered "shaders/ was replaced; watching the new one" log 1 || failed "the replacement was not noticed"
reloads=$(grep -c "kitchen.fs reloaded" log)
sed '/^    colour = vec4/s/$/ colour.gb *= 0.3;/' kitchen.fs.good >s.old/kitchen.fs
sed '/^    colour = vec4/s/$/ colour.r *= 0.3;/' kitchen.fs.good >shaders/kitchen.fs
answered "kitchen.fs reloaded" log $((reloads + 1)) || failed "an edit in the new shaders/ was not reloaded"
sleep 0.5
[ "$(grep -c "kitchen.fs reloaded" log)" -eq $((reloads + 1)) ] || failed "the old directory's edit was reloaded too"
drawing && mv t0030.120.png tinted.png || failed "no frame after the edit"
cmp -s first.png tinted.png && failed "the edit in the new shaders/ does not show"
cp kitchen.fs.good shaders/kitchen.fs
answered "kitchen.fs reloaded" log $((reloads + 2)) || failed "the mend was not reloaded"
drawing || failed "no frame after the mend"
window last
cmp -s plain.png last.png || failed "the last window is not the first"
fi

case="end"
finish
