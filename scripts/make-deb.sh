#!/bin/bash
# Makes the Debian package from a configured and built tree:
#   scripts/make-deb.sh BUILD_DIR OUT_DIR      prints the .deb's path
# The tree is installed under /usr into a scratch stage; the programs are
# stripped, the manual pages and the changelog compressed, and Depends read
# from the programs' shared libraries (dpkg-shlibdeps). Every file gets the
# time SOURCE_DATE_EPOCH (default: the last commit's) and root as owner, so
# one build gives one package, byte for byte. The maintainer is $DEBFULLNAME
# <$DEBEMAIL> when both are set, else the last commit's author.
# Needs dpkg-dev, binutils and git.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
src=$root/tools/install/debian

commit_info() { git -C "$root" log -1 --format="$1" 2>/dev/null; }
: "${SOURCE_DATE_EPOCH:=$(commit_info %ct)}"
[ -n "$SOURCE_DATE_EPOCH" ] || { echo "make-deb: no SOURCE_DATE_EPOCH and no commit to take it from" >&2; exit 1; }
export SOURCE_DATE_EPOCH
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
    maintainer=$(commit_info '%an <%ae>')
fi
[ -n "$maintainer" ] || { echo "make-deb: set DEBFULLNAME and DEBEMAIL" >&2; exit 1; }
version=$("$build/vesperlume" --version | sed -n 's/^vesperlume //p')
[ -n "$version" ] || { echo "make-deb: cannot read the version from $build/vesperlume" >&2; exit 1; }
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
umask 022
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

# Stripped as Debian's own helpers strip programs.
for f in "$stage"/usr/libexec/vesperlume/*; do
    strip --remove-section=.comment --remove-section=.note "$f"
done
find "$stage/usr/share/man" -type f -exec gzip -n -9 {} +
doc=$stage/usr/share/doc/vesperlume
mkdir -p "$doc"
cp "$src/copyright" "$doc/copyright"
gzip -n -9 -c "$root/NEWS.md" >"$doc/NEWS.md.gz"
date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
{
    echo "vesperlume ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version; the release notes are in NEWS.md.gz beside this file."
    echo
    echo " -- $maintainer  $date"
} | gzip -n -9 >"$doc/changelog.gz"

# Depends: what the programs link, as Debian's shlibs files name it.
mkdir -p "$work/shlibs/debian"
printf 'Source: vesperlume\n\nPackage: vesperlume\nArchitecture: any\n' >"$work/shlibs/debian/control"
progs=()
for f in "$stage"/usr/libexec/vesperlume/*; do progs+=("-e$f"); done
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${progs[@]}" 2>"$work/shlibdeps.log" |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Beyond the libraries: the capture tool's labels need DejaVu Sans. The
# Recommends (control.in): a sound route to a sound server, the video
# encoder, GTK+ 2 (the launcher), libXss (the screen saver held off) and EGL
# (the capture tool without a display), which the programs load when present.
depends="$depends, fonts-dejavu-core"

# Installed-Size from the files' own sizes (KiB, rounded up per file), not
# from the blocks of whatever filesystem the stage is on.
size=$(find "$stage" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k + 0 }')
mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@DEPENDS@|$depends|" -e "s|@SIZE@|$size|" "$src/control.in" >"$stage/DEBIAN/control"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/usr/libexec/vesperlume/* "$stage/usr/bin/vesperlume"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$out/vesperlume_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb.part" >/dev/null
mv "$deb.part" "$deb"
echo "$deb"
