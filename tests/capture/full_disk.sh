#!/bin/bash
# The capture tool writing onto a full file system (a 1 MB tmpfs) and onto a
# read-only one: the first failed write ends the run in one line with the
# system's reason, every file under a final name is a complete PNG, and a
# second run over the same names leaves the first run's frames as they were.
# Needs the right to mount (root); exits 77 (skipped) without it.
#   full_disk.sh STAGE_DIR CAPTURE_TOOL
set -u
stage=$1 tool=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/vl-full-XXXXXX)
disk=$work/disk
mkdir -p "$disk"
cleanup() {
    mountpoint -q "$disk" && umount "$disk"
    rm -rf "$work"
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null; then
    echo "cannot mount a tmpfs here: skipped"
    exit 77
fi
cd "$stage" || exit 1

failed=0
fail() {
    echo "$*"
    failed=1
}

# Runs the tool into $disk; sets status and err.
capture() {
    "$tool" --size 320x240 --from 0 --to 10 --fps 30 --out "$disk" >"$work/out" 2>"$work/err"
    status=$?
    err=$(cat "$work/err")
}

check_stopped() {  # $1: the reason expected
    [ "$status" = 1 ] || fail "exit status $status, 1 expected"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$(wc -l <"$work/err") lines on stderr, one expected: $err"
    case $err in
    *": $1") ;;
    *) fail "the message does not end with the reason \"$1\": $err" ;;
    esac
    frames=("$disk"/t*.png)
    [ -e "${frames[0]}" ] || frames=()
    [ ${#frames[@]} = 0 ] || python3 "$here/complete_png.py" "${frames[@]}" || fail "a partial frame under a final name"
    [ -z "$(find "$disk" -name '.*' -type f)" ] || fail "a temporary file was left: $(find "$disk" -name '.*' -type f)"
}

capture
echo "full: status $status, $(ls "$disk" | wc -l) frames, stderr: $err"
check_stopped "No space left on device"
[ "$(ls "$disk" | wc -l)" -gt 0 ] || fail "no frame fitted before the disk was full"
cp -r "$disk" "$work/first"

# The same names again: each new frame needs room beside the old one.
capture
echo "again: status $status, stderr: $err"
check_stopped "No space left on device"
diff -r "$work/first" "$disk" >/dev/null || fail "the first run's frames were changed"

mount -o remount,ro "$disk"
capture
echo "read-only: status $status, stderr: $err"
check_stopped "Read-only file system"
exit $failed
