#!/bin/bash
# Runs the closing scene for SECONDS of wall time (default 600) under the
# headless harness and prints the resident memory every few seconds; fails when
# it grew by more than a few MB after the warm-up.
#   scripts/soak.sh BUILD_DIR [SECONDS]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [SECONDS]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
secs=${2:-600}
cmake --build "$build" --target robustness_soak -j2 >/dev/null || exit 1
cd "$build" && exec "$root/scripts/harness.sh" run "$build/robustness_soak" "$secs"
