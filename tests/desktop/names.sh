#!/bin/bash
# Each program names its own window, so a taskbar can tell the demo, the
# studio and the capture tool apart: title and class (WM_NAME, WM_CLASS).
#   names.sh STAGE DEMO STUDIO CAPTURE        (an X display: the harness's)
set -u
stage=$1
cd "$stage"
status=0
check() {  # program title res_name res_class -- args
    local prog=$1 title=$2 name=$3 class=$4
    shift 5
    "$prog" "$@" >/dev/null 2>&1 &
    local pid=$! win
    win=$(timeout 60 xdotool search --sync --all --pid "$pid" --name . 2>/dev/null | head -n1)
    local got_title got_class
    got_title=$(xprop -id "$win" WM_NAME 2>/dev/null)
    got_class=$(xprop -id "$win" WM_CLASS 2>/dev/null)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local want_title="WM_NAME(STRING) = \"$title\"" want_class="WM_CLASS(STRING) = \"$name\", \"$class\""
    if [ "$got_title" != "$want_title" ] || [ "$got_class" != "$want_class" ]; then
        echo "$(basename "$prog"): got [$got_title] [$got_class], want [$want_title] [$want_class]"
        status=1
    else
        echo "$(basename "$prog"): $got_title; $got_class"
    fi
}
check "$2" Vesperlume vesperlume Vesperlume -- --size 160x120 --windowed
check "$3" "Vesperlume studio" vesperlume-studio Vesperlume-studio -- --size 160x120 --paused
check "$4" "Vesperlume capture" vesperlume-capture Vesperlume-capture -- --bench --frames 100000 --size 160x120
exit $status
