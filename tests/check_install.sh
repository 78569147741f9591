#!/bin/sh
# Installs the build into a scratch prefix, moves it, and checks that the
# launcher script and the two tools on the PATH find the executables and the
# data from their new place.
# usage: check_install.sh BUILD_DIR
set -u
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/a" >/dev/null || { echo "FAIL: install"; exit 1; }
mv "$scratch/a" "$scratch/b"
p=$scratch/b
status=0
for f in bin/vesperlume libexec/vesperlume/vesperlume share/vesperlume/data/rat.obj \
         share/vesperlume/data/anotherworld.ogg share/vesperlume/shaders/square.vs \
         share/applications/vesperlume.desktop share/icons/hicolor/scalable/apps/vesperlume.svg \
         share/man/man6/vesperlume.6 share/man/man1/vesperlume-capture.1 share/man/man1/vesperlume-studio.1 \
         bin/vesperlume-capture bin/vesperlume-studio libexec/vesperlume/vesperlume-capture \
         libexec/vesperlume/vesperlume-studio share/metainfo/io.github.vesperlume.Vesperlume.metainfo.xml; do
  [ -e "$p/$f" ] || { echo "FAIL: missing $f"; status=1; }
done
[ -x "$p/bin/vesperlume" ] || { echo "FAIL: launcher not executable"; status=1; }
# The executable alone, started from /, finds the moved tree's files: with no
# display it gets as far as opening the window.
err=$(cd / && DISPLAY= "$p/libexec/vesperlume/vesperlume" --windowed 2>&1)
[ "$err" = "vesperlume: cannot open the X display (DISPLAY is not set)" ] || { echo "FAIL: run from /: '$err'"; status=1; }
# The tools, started through their links on the PATH from a directory
# without data, find the moved tree too (the data are looked for first). The
# capture tool draws without a display, so it gets as far as a frame.
shot=$(mktemp -d)
err=$(cd / && DISPLAY= "$p/bin/vesperlume-capture" --at 1 --size 64x48 --out "$shot" 2>&1)
[ "$err" = "vesperlume-capture: wrote 1 frame to $shot" ] && [ -s "$shot/t0001.000.png" ] ||
  { echo "FAIL: vesperlume-capture from /: '$err'"; status=1; }
rm -rf "$shot"
err=$(cd / && DISPLAY= "$p/bin/vesperlume-studio" 2>&1)
[ "$err" = "vesperlume-studio: cannot open the X display (DISPLAY is not set)" ] ||
  { echo "FAIL: vesperlume-studio from /: '$err'"; status=1; }
# Each manual page names the version it documents.
version=$("$p/libexec/vesperlume/vesperlume" --version)
for page in man6/vesperlume.6 man1/vesperlume-capture.1 man1/vesperlume-studio.1; do
  head -n1 "$p/share/man/$page" | grep -qF "\"vesperlume ${version##* }\"" ||
    { echo "FAIL: $page does not name version '${version##* }'"; status=1; }
done
grep -q '^StartupWMClass=Vesperlume$' "$p/share/applications/vesperlume.desktop" || { echo "FAIL: StartupWMClass"; status=1; }
# Run the launcher with the executable replaced by one that reports where it runs.
mv "$p/libexec/vesperlume/vesperlume" "$p/libexec/vesperlume/real"
printf '#!/bin/sh\npwd\n' >"$p/libexec/vesperlume/vesperlume"
chmod +x "$p/libexec/vesperlume/vesperlume"
where=$("$p/bin/vesperlume")
[ "$where" = "$p/share/vesperlume" ] || { echo "FAIL: started in '$where'"; status=1; }
grep -q '^Exec=vesperlume$' "$p/share/applications/vesperlume.desktop" || { echo "FAIL: desktop Exec"; status=1; }
[ $status -eq 0 ] && echo "install layout ok"
exit $status
