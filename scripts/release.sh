#!/bin/bash
# Makes a release of the last commit in DIR:
#   scripts/release.sh [--video] DIR
#     vesperlume_VERSION_ARCH.deb            the Debian package (scripts/make-deb.sh)
#     vesperlume-VERSION-linux-x86_64.tar.gz the portable archive (scripts/portable.sh)
#     vesperlume-VERSION-web.zip             the browser build, for any static host
#     SHA256SUMS                             sha256sum -c SHA256SUMS checks them
#   --video adds vesperlume-VERSION-1080p60.mp4, the whole demo drawn by the
#   capture tool at 1920x1080 and 60 frames per second (on Mesa's software
#   renderer about half an hour on 12 cores, hours on 2).
# The release is built from the commit alone: HEAD is exported into a scratch
# directory, so uncommitted changes are left out (the script says so when
# there are any). Every date is the commit's (SOURCE_DATE_EPOCH), paths of
# the scratch directory are mapped away and archive members are sorted with
# fixed times and owners: two releases of one commit are byte-identical,
# wherever they are made. Installs what it needs (scripts/deps.sh release).
# VL_JOBS sets the build's parallel jobs (default: the processors).
set -eu
video=0
if [ "${1:-}" = --video ]; then video=1; shift; fi
case "${1:-}" in -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
[ $# -eq 1 ] || { echo "usage: $0 [--video] DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
jobs=${VL_JOBS:-$(nproc)}
log() { echo "release: $*" >&2; }

"$root/scripts/deps.sh" release
# The video is drawn inside the test harness (a headless X server).
[ $video -eq 0 ] || "$root/scripts/deps.sh" test

git -C "$root" rev-parse --verify -q HEAD >/dev/null || { log "$root is not a git checkout with a commit"; exit 1; }
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
    log "uncommitted changes are left out: the release is made from $(git -C "$root" rev-parse --short HEAD) alone"
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# The package's maintainer and the changelog's signature, fixed by the commit.
: "${DEBFULLNAME:=$(git -C "$root" log -1 --format=%an)}" "${DEBEMAIL:=$(git -C "$root" log -1 --format=%ae)}"
export DEBFULLNAME DEBEMAIL
export TZ=UTC LC_ALL=C.UTF-8

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesperlume-release.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
src=$scratch/src
mkdir -p "$src"
git -C "$root" archive --format=tar HEAD | tar -x -C "$src"

# Debian's build flags (hardening included), with the scratch directory
# mapped away so that no build path reaches a program. Given to the native
# build's configuration alone: the browser build has flags of its own.
cd "$src"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
map="-ffile-prefix-map=$scratch=/usr/src/vesperlume"
build=$src/build-release  # the "release" preset's tree
log "building $(git -C "$root" rev-parse --short HEAD) in $build ($jobs jobs)"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS) $map" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $map" \
LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
    cmake --preset release >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 1; }
cmake --build --preset release -j "$jobs" >"$scratch/build.log" 2>&1 || { tail -n 40 "$scratch/build.log" >&2; exit 1; }
version=$("$build/vesperlume" --version | sed -n 's/^vesperlume //p')
if grep -q -F "$scratch" "$build/vesperlume" "$build/vesperlume-capture" "$build/vesperlume-studio"; then
    log "a program holds the build path $scratch"
    exit 1
fi

made=()
deb=$("$src/scripts/make-deb.sh" "$build" "$scratch/out")
made+=("$(basename "$deb")")

# The browser build, from the same tree's generated data.
log "building the site"
VL_WERROR=OFF "$src/scripts/web.sh" "$build" >"$scratch/web.log" 2>&1 || { tail -n 40 "$scratch/web.log" >&2; exit 1; }
if grep -r -q -F "$scratch" "$build/web/site"; then
    log "the site holds the build path $scratch"
    exit 1
fi
zipname=vesperlume-$version-web.zip
python3 "$src/scripts/zip-tree.py" "$build/web/site" "vesperlume-$version-web" "$scratch/out/$zipname"
made+=("$zipname")

missing=0
if [ -x "$src/scripts/portable.sh" ]; then
    log "building the portable archive"
    "$src/scripts/portable.sh" "$scratch/out" >"$scratch/portable.log" 2>&1 || { tail -n 40 "$scratch/portable.log" >&2; exit 1; }
    made+=("vesperlume-$version-linux-x86_64.tar.gz")
else
    log "no scripts/portable.sh in this commit: the portable archive is left out"
    missing=1
fi

if [ $video -eq 1 ]; then
    mp4=vesperlume-$version-1080p60.mp4
    log "drawing $mp4 (the capture tool prints its estimate)"
    t0=$(date +%s)
    "$src/scripts/harness.sh" run "$build/vesperlume-capture" --video "$scratch/out/$mp4" \
        --size 1920x1080 --fps 60 --quality final
    log "video drawn in $(($(date +%s) - t0)) s"
    made+=("$mp4")
fi

for f in "${made[@]}"; do
    [ -f "$scratch/out/$f" ] || { log "$f was not made"; exit 1; }
    mv "$scratch/out/$f" "$out/$f"
done
(cd "$out" && printf '%s\n' "${made[@]}" | LC_ALL=C sort | xargs sha256sum >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
(cd "$out" && ls -l "${made[@]}" SHA256SUMS) >&2
[ $missing -eq 0 ] || { log "incomplete release in $out"; exit 1; }
log "release $version in $out"
