#!/bin/bash
# The capture tool killed at random moments, 20 times, with SIGINT and
# SIGKILL mixed, all writing into one directory: every file under a final
# name must stay a complete PNG. After a SIGINT the tool must also have
# exited with 130 and removed its temporary file; after a SIGKILL a hidden
# temporary may remain, never a final name.
#   kill_anywhere.sh STAGE_DIR CAPTURE_TOOL [TRIES]
set -u
set -m  # background jobs keep SIGINT (a non-interactive shell would ignore it for them)
stage=$1 tool=$2 tries=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d /tmp/vl-kill-XXXXXX)
trap 'rm -rf "$out"' EXIT
cd "$stage" || exit 1

RANDOM=$$
failed=0
for ((i = 1; i <= tries; i++)); do
    sig=$([ $((RANDOM % 2)) = 0 ] && echo INT || echo KILL)
    delay=$(printf '0.%03d' $((300 + RANDOM % 600)))
    "$tool" --size 160x120 --from 0 --to 60 --fps 30 --out "$out" >/dev/null 2>"$out/.err" &
    pid=$!
    sleep "$delay"
    kill -"$sig" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    frames=("$out"/t*.png)
    [ -e "${frames[0]}" ] || frames=()
    if [ ${#frames[@]} -gt 0 ] && ! python3 "$here/complete_png.py" "${frames[@]}"; then
        echo "try $i: SIG$sig after ${delay}s left a partial file under a final name"
        failed=1
    fi
    if [ "$sig" = INT ]; then
        if [ "$status" != 130 ]; then
            echo "try $i: SIGINT after ${delay}s: exit status $status, 130 expected"
            failed=1
        fi
        # A temporary left by an earlier SIGKILL is that run's; look only for this run's.
        if [ -n "$(find "$out" -name '.vesperlume-capture-*' -newer "$out/.err" -print -quit)" ]; then
            echo "try $i: SIGINT after ${delay}s left a temporary file"
            failed=1
        fi
    fi
    echo "try $i: SIG$sig after ${delay}s, status $status, ${#frames[@]} frames"
done
exit $failed
