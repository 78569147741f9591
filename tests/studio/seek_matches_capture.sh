#!/bin/sh
# After seeks, the studio's frames equal the capture tool's, which are those
# of a run drawing every frame at 60 per second from 0: a stateless scene,
# the jumping camera and the cell colony, the last two reached by seeking
# backwards after the colony has grown. Needs an X display (the harness) and
# xdotool.
#   seek_matches_capture.sh STUDIO CAPTURE WORKDIR
set -eu
. "$(dirname "$0")/common.sh"
studio=$1 capture=$2 work=$3
size=160x120
rm -rf "$work"
mkdir -p "$work/studio" "$work/capture"

"$capture" --size $size --at 85,230,110.04 --fps 60 --out "$work/capture" >/dev/null

wait_for() {
    i=0
    while [ ! -f "$1" ]; do
        i=$((i + 1))
        [ $i -gt 600 ] && { echo "no $1" >&2; return 1; }
        sleep 0.1
    done
}

(cd "$work/studio" && exec "$studio" --size $size --at 262 --paused) >"$work/log" 2>&1 &
pid=$!
win=$(xdotool search --sync --all --pid "$pid" --name Vesperlume | head -1)
keys() { xdotool key --window "$win" "$@"; }
# 262 -> 230: inside the colony's row, backwards.
keys shift+Left shift+Left shift+Left Left Left F12
wait_for "$work/studio/t0230.000.png"
# 230 -> 85: back into the jumping camera's row, after the colony drew.
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do keys shift+Left; done
keys Left Left Left Left Left F12
wait_for "$work/studio/t0085.000.png"
# Three rows on: a scene without state, at its row's start.
keys Next Next Next F12
wait_for "$work/studio/t0110.040.png"
end_studio "$win" "$pid" || { echo "the studio ended with status $?" >&2; cat "$work/log" >&2; exit 1; }

status=0
for f in t0230.000.png t0085.000.png t0110.040.png; do
    if cmp -s "$work/studio/$f" "$work/capture/$f"; then
        echo "same: $f"
    else
        echo "DIFFERENT: $f" >&2
        status=1
    fi
done
exit $status
