#!/bin/sh
# Installs the build into a scratch prefix, moves it, and checks that the
# launcher script finds the executable and the data from its new place.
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
         share/man/man6/vesperlume.6; do
  [ -e "$p/$f" ] || { echo "FAIL: missing $f"; status=1; }
done
[ -x "$p/bin/vesperlume" ] || { echo "FAIL: launcher not executable"; status=1; }
# The executable alone, started from /, finds the moved tree's files: with no
# display it gets as far as opening the window.
err=$(cd / && DISPLAY= "$p/libexec/vesperlume/vesperlume" --windowed 2>&1)
[ "$err" = "vesperlume: cannot open the X display (DISPLAY is not set)" ] || { echo "FAIL: run from /: '$err'"; status=1; }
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
