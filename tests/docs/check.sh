#!/bin/bash
# Draws the docs' pictures into the build tree and compares each with the
# committed one. A block's mean difference of 2 (of 255) leaves room for
# another renderer's rounding; a changed cell differs by tens.
#   check.sh SOURCE_DIR BUILD_DIR DOCS_COMPARE
set -u
src=$1 build=$2 compare=$3
out=$build/docs-check
rm -rf "$out"
mkdir -p "$out"
"$src/scripts/docs-pictures.sh" "$build" "$out" >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
status=0
for drawn in "$out"/*.png; do
    name=$(basename "$drawn")
    if ! "$compare" "$src/docs/$name" "$drawn" 2; then
        echo "docs/$name is stale: run scripts/docs-pictures.sh and commit it (drawn: $drawn)"
        status=1
    fi
done
exit $status
