#!/bin/bash
# Regenerates docs/contact-sheet.png, the picture in the README: one frame
# from the middle of each timeline row, rendered by the capture tool.
#   scripts/contact-sheet.sh [BUILD_DIR]   (default build/, built by scripts/test.sh or run.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mkdir -p "$root/docs"
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
    exec "$root/scripts/harness.sh" run "$build/vesperlume-capture" --size 400x300 \
        --contact-sheet "$root/docs/contact-sheet.png"
fi
exec ./vesperlume-capture --size 400x300 --contact-sheet "$root/docs/contact-sheet.png"
