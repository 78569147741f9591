#!/bin/bash
# Builds the portable archive, for Linux systems that have the desktop's
# libraries (libGL, libX11, libXrandr, libasound) and nothing else of ours:
#   scripts/portable.sh OUTDIR   writes OUTDIR/vesperlume-VERSION-linux-x86_64.tar.gz
# holding vesperlume-VERSION-linux-x86_64/ with the three programs, data/,
# shaders/, README.md and LICENSE; the programs find data/ and shaders/ beside
# themselves, wherever the folder is unpacked. libpng, zlib, libvorbis, libogg,
# FreeType and the C++ runtime are linked in; GTK+ 2 (the launcher) and libXss are used
# when the system has them. The build tree is build-portable/ (VL_PORTABLE_BUILD
# to change it). Reproducible: SOURCE_DATE_EPOCH (default: the last commit's
# date) is every member's time, members are sorted with fixed owners, the
# source path is mapped away, so two builds of one tree from two paths give
# the same bytes. Installs what it needs (scripts/deps.sh portable).
# The programs need the glibc of the system they are built on (Debian 12:
# 2.36). VL_PORTABLE_SUITE=bullseye builds inside a clean Debian 11 root
# (debootstrap, as root; kept in build-portable-roots/), for glibc 2.31 and later:
# the archive then runs on Debian 11, 12 and 13, with Debian 11's libpng,
# libvorbis, FreeType and C++ runtime linked in.
set -eu
case "${1:-}" in -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
log() { echo "portable: $*" >&2; }

version=$(sed -n 's/^project(vesperlume VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { log "no version in CMakeLists.txt"; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
        { log "not a git checkout: set SOURCE_DATE_EPOCH"; exit 1; }
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
name=vesperlume-$version-linux-x86_64
build=${VL_PORTABLE_BUILD:-$root/build-portable}

if [ -n "${VL_PORTABLE_SUITE:-}" ]; then
    # The same script inside the root, on a copy of the sources at a fixed
    # path (which is what the programs' maps name anyway).
    chroot=$build-roots/$VL_PORTABLE_SUITE
    "$root/tests/release/debian-root.sh" "$VL_PORTABLE_SUITE" "$chroot"
    rm -rf "$chroot/src/vesperlume" "$chroot/src/out"
    mkdir -p "$chroot/src/vesperlume"
    tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -x -C "$chroot/src/vesperlume"
    log "building inside the $VL_PORTABLE_SUITE root $chroot"
    "$root/tests/release/in-root.sh" "$chroot" env SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
        VL_JOBS="${VL_JOBS:-$(nproc)}" VL_PORTABLE_BUILD=/src/build /src/vesperlume/scripts/portable.sh /src/out
    mv "$chroot/src/out/$name.tar.gz" "$out/$name.tar.gz"
    rm -rf "$chroot/src/vesperlume" "$chroot/src/out"
    log "$out/$name.tar.gz ($(du -k "$out/$name.tar.gz" | cut -f1) KB, built on $VL_PORTABLE_SUITE)"
    exit 0
fi

"$root/scripts/deps.sh" portable

# Our flags alone (a caller's CFLAGS would differ from one caller to the
# next); VL_PORTABLE maps the source and build paths away.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
mkdir -p "$build"
log "building $name in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVL_PORTABLE=ON -DVL_BUILD_TESTS=OFF \
    >"$build/portable-configure.log" 2>&1 ||
    { cat "$build/portable-configure.log" >&2; exit 1; }
cmake --build "$build" -j"${VL_JOBS:-$(nproc)}" --target vesperlume vesperlume-capture vesperlume-studio \
    assets stage_shaders >"$build/portable-build.log" 2>&1 || { tail -n 40 "$build/portable-build.log" >&2; exit 1; }

stage=$(mktemp -d "${TMPDIR:-/tmp}/vesperlume-portable.XXXXXX")
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir"
for p in vesperlume vesperlume-capture vesperlume-studio; do
    strip -o "$dir/$p" "$build/$p"
done
cp -R "$build/data" "$build/shaders" "$dir/"
cp "$root/README.md" "$dir/"
if [ -f "$root/LICENSE" ]; then
    cp "$root/LICENSE" "$dir/"
else
    log "warning: no LICENSE in $root: the archive goes without"
fi
chmod -R u=rwX,go=rX "$dir"
tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    -C "$stage" -cf - "$name" | gzip -n -9 >"$out/$name.tar.gz.new"
mv "$out/$name.tar.gz.new" "$out/$name.tar.gz"
log "$out/$name.tar.gz ($(du -k "$out/$name.tar.gz" | cut -f1) KB)"
