#!/bin/sh
# Renders the shipped SVG icon at the window-icon size and writes the table
# the demo window carries as _NET_WM_ICON.
#   tools/install/make-icon.sh BUILD_DIR [OUT.cpp]     (default src/platform/x11/vl_icon.cpp)
# Needs rsvg-convert (librsvg2-bin) and BUILD_DIR/icon_table.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
out=${2:-$root/src/platform/x11/vl_icon.cpp}
png=$(mktemp /tmp/vl-icon.XXXXXX.png)
trap 'rm -f "$png"' EXIT
size=$(sed -n 's/.*vl_icon_size = \([0-9]*\);.*/\1/p' "$root/src/platform/x11/vl_icon.h")
rsvg-convert -w "$size" -h "$size" -f png -o "$png" "$root/tools/install/vesperlume.svg"
"$build/icon_table" "$png" >"$out"
