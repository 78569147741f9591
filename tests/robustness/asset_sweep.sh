#!/bin/bash
# Takes every file of a stage's data/ and shaders/ away in turn (removed,
# emptied, cut to half its length) and runs the demo's start-up path on what is
# left. Never a crash, a hang or a sanitizer report; a data file that is gone
# or empty is named on standard error and ends the start-up with status 1; a
# data file cut in half is either refused the same way or loads; the music
# file is named and the demo goes on without sound; a broken shader is
# reported on standard output ("No shader for dinner" or its log), named with
# its stage on standard error, and ends the start-up with status 1 like any
# other refused asset. The shaders only the browser reads are not needed.
#   asset_sweep.sh STAGE_DIR STARTUP_PROGRAM [MODES]    (MODES default "removed empty half")
# Needs DISPLAY and a sound server (scripts/harness.sh).
set -u
stage=$(cd "$1" && pwd)
prog=$2
modes=${3:-removed empty half}
size="160 120 0"
scratch=$(mktemp -d /tmp/vl-sweep.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The stage as links, so a case costs one changed entry and no copy.
mkdir -p "$scratch/base/data" "$scratch/base/shaders"
files=()
for dir in data shaders; do
    for f in "$stage/$dir"/*; do
        [ -f "$f" ] || continue
        ln -s "$(readlink -f "$f")" "$scratch/base/$dir/$(basename "$f")"
        files+=("$dir/$(basename "$f")")
    done
done
echo "sweep: ${#files[@]} files, modes: $modes"

failures=0
fail() { echo "FAIL [$1]: $2"; failures=$((failures + 1)); }

# Runs the start-up path in DIR; sets status, out, err.
run_case() {
    local dir=$1
    (cd "$dir" && timeout -k 5 180 "$prog" $size >"$scratch/out" 2>"$scratch/err")
    status=$?
    out=$(cat "$scratch/out")
    err=$(cat "$scratch/err")
}

sanitizer_report() { grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|SUMMARY: " <<<"$err"; }

# The untouched stage must run clean, or nothing below means anything.
run_case "$scratch/base"
if [ $status -ne 0 ] || [ -n "$err" ] || grep -q "No shader for dinner" <<<"$out"; then
    echo "the untouched stage does not start cleanly (status $status):"
    echo "$err" | head -20
    echo "$out" | head -20
    exit 1
fi

for f in "${files[@]}"; do
    for mode in $modes; do
        tag="$mode $f"
        dir=$scratch/case
        rm -rf "$dir"
        cp -a "$scratch/base" "$dir"
        rm "$dir/$f"
        case $mode in
            removed) ;;
            empty) : >"$dir/$f" ;;
            half) head -c $(($(stat -L -c %s "$stage/$f") / 2)) "$stage/$f" >"$dir/$f" ;;
        esac
        run_case "$dir"
        if [ $status -ge 124 ]; then
            fail "$tag" "status $status (signal or time-out)"; echo "$err" | tail -15; continue
        fi
        if sanitizer_report; then
            fail "$tag" "sanitizer report"; echo "$err" | grep -A12 -E "ERROR:|runtime error" | head -30; continue
        fi
        named=0
        grep -qF "$f" <<<"$err" && named=1
        case $f in
            data/anotherworld.ogg)
                if [ $status -ne 0 ]; then fail "$tag" "status $status, expected the demo to go on"; fi
                if [ $mode != half ] && [ $named -eq 0 ]; then fail "$tag" "the music file is not named: $err"; fi
                ;;
            data/*)
                if [ $mode = half ]; then
                    # A shorter file may still be a valid one.
                    if [ $status -eq 1 ] && [ $named -eq 0 ]; then fail "$tag" "status 1 without naming the file: $err"; fi
                    if [ $status -ne 0 ] && [ $status -ne 1 ]; then fail "$tag" "status $status"; fi
                else
                    [ $status -eq 1 ] || fail "$tag" "status $status, expected 1"
                    [ $named -eq 1 ] || fail "$tag" "standard error does not name the file: $err"
                fi
                ;;
            shaders/cellsplat.vs | shaders/cellsplat.fs | shaders/cellfield.fs)
                # The browser's way of drawing the colony; the desktop never
                # reads them, and the browser falls back to the colony's own
                # shader without them.
                [ $status -eq 0 ] || fail "$tag" "status $status, expected the desktop to start without it"
                ;;
            shaders/*)
                [ $status -eq 1 ] || fail "$tag" "status $status, expected 1"
                [ $named -eq 1 ] || fail "$tag" "standard error does not name the file: $err"
                # A shader that no longer compiles says "No shader for dinner"; one
                # that still compiles (a cut that ends between declarations) fails
                # to link, and the program's info log reports it instead.
                grep -qE "No shader for dinner|^error:" <<<"$out" || fail "$tag" "the broken shader was not reported"
                ;;
        esac
        printf '%-8s %-28s status %d%s\n' "$mode" "$f" "$status" "$([ $named -eq 1 ] && echo ', named')"
    done
done
[ $failures -eq 0 ] && echo "sweep: all cases passed" || echo "sweep: $failures failures"
[ $failures -eq 0 ]
