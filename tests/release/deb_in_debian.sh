#!/bin/bash
# The Debian package as a user gets it: made from the build, checked by
# lintian, appstreamcli and desktop-file-validate, its contents listed, then
# installed with apt into a copy of a clean Debian root (debian-root.sh, no
# package beyond minbase: apt brings what Depends names), where the installed
# demo must start on this harness's X display and end on SIGTERM with 143,
# and the installed capture tool must draw a frame with content.
#   tests/release/deb_in_debian.sh BUILD_DIR ROOT
# Run inside scripts/harness.sh (DISPLAY). Exits 77 when not root.
set -u
build=$(cd "$1" && pwd) base=$2
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (chroot, mounts)"; exit 77; }
status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d "$build/deb-test.XXXXXX")
root=$work/root
cleanup() {
    if [ -n "${demo:-}" ]; then
        [ -s "$work/out/demo.pid" ] && kill -KILL "$(cat "$work/out/demo.pid")" 2>/dev/null
        kill "$demo" 2>/dev/null
        wait "$demo" 2>/dev/null
    fi
    # The root's mounts live in the namespace of in-root.sh alone: removing
    # the copy from here cannot reach the host's /dev or /proc.
    rm -rf "$work"
}
trap cleanup EXIT

deb=$("$src/scripts/make-deb.sh" "$build" "$work") || { echo "FAIL: make-deb"; exit 1; }
# Packaging the same build again, a second later, from another stage and
# with another umask, gives the same bytes.
sleep 1
again=$( (umask 077; "$src/scripts/make-deb.sh" "$build" "$work/again") ) || { echo "FAIL: make-deb (again)"; exit 1; }
cmp "$deb" "$again" || fail "two packages of one build differ"

# --- the package itself ---------------------------------------------------------------
lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
if grep -E '^[EW]: ' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sed 's|^\(.\)[^ ]* \./|\1 /|' >"$work/contents.txt"
for f in /usr/bin/vesperlume /usr/libexec/vesperlume/vesperlume /usr/libexec/vesperlume/vesperlume-capture \
    /usr/libexec/vesperlume/vesperlume-studio /usr/share/man/man6/vesperlume.6.gz \
    /usr/share/man/man1/vesperlume-capture.1.gz /usr/share/man/man1/vesperlume-studio.1.gz \
    /usr/share/doc/vesperlume/copyright /usr/share/doc/vesperlume/changelog.gz \
    /usr/share/applications/vesperlume.desktop /usr/share/metainfo/io.github.vesperlume.Vesperlume.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/vesperlume.svg /usr/share/vesperlume/data/anotherworld.ogg \
    /usr/share/vesperlume/shaders/square.vs; do
    grep -q "^- $f$" "$work/contents.txt" || fail "no file $f in the package"
done
for tool in vesperlume-capture vesperlume-studio; do
    grep -q "^l /usr/bin/$tool$" "$work/contents.txt" || fail "no link /usr/bin/$tool in the package"
done
mkdir -p "$work/x"
dpkg-deb -x "$deb" "$work/x"
for size in 48 64 128 256; do
    png=$work/x/usr/share/icons/hicolor/${size}x$size/apps/vesperlume.png
    # PNG header: width and height, big-endian, at bytes 16 and 20.
    got=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [ "$got" = "${size}x$size" ] || fail "icon ${size}x$size is '$got'"
done
for f in "$work"/x/usr/libexec/vesperlume/*; do
    file -b "$f" | grep -q ', stripped' || fail "$(basename "$f") is not stripped"
done
appstreamcli validate --no-net "$work/x/usr/share/metainfo/io.github.vesperlume.Vesperlume.metainfo.xml" >"$work/as.txt" 2>&1 ||
    { cat "$work/as.txt"; fail "appstreamcli refuses the metainfo"; }
desktop-file-validate "$work/x/usr/share/applications/vesperlume.desktop" || fail "desktop-file-validate"
dpkg-deb -f "$deb" Recommends | grep -qx 'libasound2-plugins | pipewire-alsa, ffmpeg, libgtk2.0-0, libxss1, libegl1, libegl-mesa0' || fail "Recommends"
dpkg-deb -f "$deb" Depends | grep -q 'libgl\|libopengl0' || fail "Depends names no GL library"

# --- installed in a clean root ------------------------------------------------------------
cp -a "$base" "$root"
cp "$deb" "$root/tmp/vesperlume.deb"
mkdir -p "$work/out"
chmod 777 "$work/out"
cache=$(dirname "$base")/debs-$(cut -d: -f1 "$base/.vl-root")
t0=$(date +%s)
"$here/in-root.sh" --bind "$cache" /var/cache/apt/archives "$root" sh -c \
    'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/vesperlume.deb' \
    >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; echo "FAIL: apt cannot install the package"; exit 1; }
echo "apt installed the package and $(grep -c '^Setting up' "$work/apt.log") packages in $(($(date +%s) - t0)) s"

# The demo from the PATH, as a user starts it; its pid is the host's (only
# the mounts are private), so the signal comes from here once its window shows.
"$here/in-root.sh" --bind "$work/out" /out "$root" sh -c \
    'cd /root && vesperlume --size 320x240 --windowed >/out/demo.log 2>&1 & echo $! >/out/demo.pid; wait $!; echo $? >/out/demo.status' &
demo=$!
shown=0
for _ in $(seq 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Vesperlume"'; then shown=1; break; fi
    [ -s "$work/out/demo.status" ] && break
    sleep 0.1
done
if [ $shown -eq 1 ]; then
    kill -TERM "$(cat "$work/out/demo.pid")"
    for _ in $(seq 150); do
        [ -s "$work/out/demo.status" ] && break
        sleep 0.1
    done
    if [ -s "$work/out/demo.status" ]; then
        wait "$demo"
        demo=
        code=$(cat "$work/out/demo.status")
        [ "$code" = 143 ] || { cat "$work/out/demo.log"; fail "the installed demo ended with '$code' after SIGTERM, not 143"; }
    else
        fail "the installed demo did not end within 15 s of SIGTERM"
    fi
else
    cat "$work/out/demo.log"
    fail "the installed demo showed no window within 30 s"
fi

# The capture tool from the PATH, writing where it was started.
"$here/in-root.sh" --bind "$work/out" /out "$root" sh -c \
    'cd /out && vesperlume-capture --at 70.2 --size 320x240' >"$work/capture.log" 2>&1 ||
    { cat "$work/capture.log"; fail "the installed capture tool failed"; }
frame=$work/out/t0070.200.png
if [ -f "$frame" ]; then
    # A frame with content: the brightness spreads over more than a narrow band.
    range=$(ffmpeg -v error -i "$frame" -vf signalstats,metadata=print:file=- -f null - 2>&1 |
        awk -F= '/YMIN/ { lo = $2 } /YMAX/ { hi = $2 } END { print hi - lo }')
    [ "${range:-0}" -gt 40 ] || fail "the frame is nearly uniform (brightness range ${range:-none})"
else
    fail "the capture tool wrote no frame"
fi
[ $status -eq 0 ] && echo "the package installs into a clean root; the demo and the capture tool run there"
exit $status
