#!/bin/sh
# Paused with nothing changing, the studio waits instead of drawing the same
# frame again: under 5% of a core over 5 s (a software renderer redrawing
# takes a whole one). A key then still moves it and F12 still writes the frame.
#   idle.sh STUDIO STAGE WORKDIR        (an X display: the harness's)
set -eu
. "$(dirname "$0")/common.sh"
studio=$1 stage=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$stage"
("$studio" --size 800x600 --at 100 --paused) >"$work/log" 2>"$work/err" &
pid=$!
win=$(xdotool search --sync --all --onlyvisible --pid "$pid" --name Vesperlume | head -1)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 1
before=$(ticks)
sleep 5
after=$(ticks)
used=$((after - before))
hz=$(getconf CLK_TCK)
echo "paused: $used ticks of $((5 * hz)) in 5 s"
status=0
[ "$used" -le $((5 * hz / 20)) ] || { echo "the paused studio kept drawing" >&2; status=1; }
# Still alive to input: one second on, and the frame at 101 s written.
rm -f t0101.000.png
xdotool key --window "$win" Right
sleep 0.5
xdotool key --window "$win" F12
i=0
while [ ! -f t0101.000.png ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
[ -f t0101.000.png ] || { echo "no frame after Right and F12" >&2; cat "$work/err" >&2; status=1; }
rm -f t0101.000.png
end_studio "$win" "$pid" || { echo "the studio ended with status $?" >&2; exit 1; }
exit $status
