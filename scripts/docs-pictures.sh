#!/bin/bash
# Draws every picture in docs/ that the README shows, with the capture tool of
# a build: today the contact sheet, one frame from the middle of each
# timeline row. The test docs_pictures_current draws them again and fails
# when a committed picture is no longer what the build draws, so run this
# after a change that shows and commit the pictures with it.
#   scripts/docs-pictures.sh [BUILD_DIR] [OUT_DIR]
#   (default build/, built by scripts/test.sh or run.sh; default OUT_DIR docs/)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -z "${DISPLAY:-}" ]; then
    exec "$root/scripts/harness.sh" run "$0" "$build" "$out"
fi
cd "$build"
./vesperlume-capture --size 400x300 --contact-sheet "$out/contact-sheet.png"
