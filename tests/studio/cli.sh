#!/bin/sh
# The studio's command line: values as the next word or after "=", refused
# arguments with one line each (status 2), --help and --version.
#   cli.sh STUDIO VERSION   (inside scripts/harness.sh run)
studio=$1
version=$2
work=$(mktemp -d /tmp/vl-studio-cli.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check WHAT GOT WANT
    if [ "$2" = "$3" ]; then echo "ok: $1 ($2)"; else fail "$1: got '$2', want '$3'"; fi
}

check "--version" "$("$studio" --version)" "vesperlume-studio $version"
"$studio" --help >"$work/help" && grep -q -- "--at T" "$work/help" || fail "--help: $(head -n2 "$work/help")"
check "-h is --help" "$("$studio" -h | cmp - "$work/help" && echo same)" same

while IFS='|' read -r args want; do
    "$studio" $args >"$work/o" 2>"$work/e"; status=$?
    check "$args: status" "$status" 2
    check "$args: one line on standard error" "$(cat "$work/e")" "vesperlume-studio: $want (see --help)"
    [ -s "$work/o" ] && fail "$args: standard output: $(cat "$work/o")"
done <<'ROWS'
--size=99|bad size: 99
--size 99|bad size: 99
--at=-1|not a time on the timeline: -1
--at=|not a time on the timeline: 
--paused --at|missing value after --at
--paused=1|no value wanted: --paused=1
--h|unknown or ambiguous argument: --h
--sizes=160x120|unknown or ambiguous argument: --sizes=160x120
later|unknown argument: later
ROWS

# Both forms reach the studio: the display's benchmark names the size it drew at.
for args in "--size=160x120 --at=30 --bench-hud" "--size 176x144 --at 30 --bench"; do
    "$studio" $args >"$work/o" 2>"$work/e"; status=$?
    check "$args: status" "$status" 0
    size=$(echo "$args" | sed 's/^--size[= ]\([0-9x]*\).*/\1/')
    grep -q "HUD at $size:" "$work/o" || fail "$args: no benchmark at $size: $(cat "$work/o" "$work/e")"
done

[ $failures -eq 0 ] && echo "studio cli: passed" || echo "studio cli: $failures failure(s)"
exit $failures
