#!/bin/sh
# Builds zlib, libpng, libogg and libvorbis as static WebAssembly libraries
# for the browser build, from Debian's own source packages:
#
#   scripts/web-deps.sh BUILD_DIR
#
# Result: BUILD_DIR/web-deps/include and BUILD_DIR/web-deps/lib. Each
# library is Debian's current source package (the highest version apt
# offers, security and point-release updates included), which must be at
# least the minimum below; a lower one stops the script. The version built is
# recorded, so a new revision is built when Debian publishes it. A library
# already built from the same version with the same compiler and flags is
# kept. The source lists are read again when a day old (VL_WEB_DEPS_UPDATE=1:
# now), so a second run the same day needs no network.
#
# The deb-src entries live in a private apt directory under BUILD_DIR, made
# from the machine's own Debian entries; nothing under /etc/apt is touched.
set -eu

if [ $# -ne 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
    echo "usage: scripts/web-deps.sh BUILD_DIR" >&2
    exit 2
fi

# package minimum-version (as `apt-cache showsrc` names them), in build order
MINIMUMS='zlib 1:1.2.13
libpng1.6 1.6.39
libogg 1.3.5
libvorbis 1.3.7'
PACKAGES=$(echo "$MINIMUMS" | awk '{ print $1 }')

mkdir -p "$1"
BUILD_DIR=$(cd "$1" && pwd)
ROOT=$BUILD_DIR/web-deps
PREFIX=$ROOT
APTDIR=$ROOT/apt
SRCDIR=$ROOT/src
WORKDIR=$ROOT/build
STAMPS=$ROOT/stamps
JOBS=2
CFLAGS_WASM="-O2"

# Debian's emscripten needs Debian's python and its node modules, not a
# python from pyenv or a virtualenv that may come first on the PATH.
PATH=/usr/bin:$PATH
export PATH
NODE_PATH=/usr/share/nodejs
export NODE_PATH

for tool in emcc emcmake emconfigure emmake cmake make apt-get dpkg-source dpkg; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "web-deps: $tool is missing (apt-get install emscripten cmake make dpkg-dev)" >&2
        exit 1
    }
done

EMCC_VERSION=$(emcc --version 2>/dev/null | head -n 1)

log() { echo "web-deps: $*" >&2; }
die() { echo "web-deps: $*" >&2; exit 1; }

minimum_of() { echo "$MINIMUMS" | awk -v p="$1" '$1 == p { print $2 }'; }
# The version chosen for PACKAGE (see choose_versions).
version_of() { echo "$VERSIONS" | awk -v p="$1" '$1 == p { print $2 }'; }

# What decides whether a library must be rebuilt.
stamp_text() { printf '%s\n%s\n%s\n' "$1 $(version_of "$1")" "$EMCC_VERSION" "$CFLAGS_WASM"; }

is_current() {
    [ -f "$STAMPS/$1" ] && [ "$(cat "$STAMPS/$1")" = "$(stamp_text "$1")" ]
}

start_all=$(date +%s)

# --- private apt with deb-src entries -----------------------------------------

APT_OPTS="-o Dir::Etc::SourceList=$APTDIR/sources.list
 -o Dir::Etc::SourceParts=$APTDIR/sources.list.d
 -o Dir::State::Lists=$APTDIR/lists
 -o Dir::Cache=$APTDIR/cache
 -o APT::Sandbox::User=root"

apt_private() {
    # shellcheck disable=SC2086
    "$@" $APT_OPTS
}

prepare_apt() {
    mkdir -p "$APTDIR/sources.list.d" "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial"
    # shellcheck source=/dev/null
    . /etc/os-release
    codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    signed=""
    [ -f "$keyring" ] && signed="[signed-by=$keyring] "
    # The machine's own Debian mirrors, read from apt rather than written
    # here: `apt-cache policy` lists each index with its origin and suite.
    # The security suite is left out: its pool serves no source files on
    # every mirror, and the release and its updates carry what is pinned.
    apt-cache policy | awk -v c="$codename" -v s="$signed" '
        $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z]+:\/\// { uri = $2; split($3, sc, "/"); suite = sc[1]; next }
        /release / && uri != "" {
            if ($0 ~ /o=Debian,/ && (suite == c || suite == c "-updates") && !seen[uri " " suite]++)
                print "deb-src " s uri " " suite " main"
            uri = ""
        }' >"$APTDIR/sources.list.new"
    [ -s "$APTDIR/sources.list.new" ] ||
        die "no Debian $codename entry in this machine's apt configuration to derive deb-src entries from"
    # Lists of the same entries less than a day old are used as they are.
    if cmp -s "$APTDIR/sources.list.new" "$APTDIR/sources.list" && [ "${VL_WEB_DEPS_UPDATE:-0}" != 1 ] &&
        [ -n "$(find "$APTDIR/lists" -maxdepth 1 -name '*_Sources*' -mmin -1440 2>/dev/null | head -n 1)" ]; then
        rm -f "$APTDIR/sources.list.new"
        return 0
    fi
    mv "$APTDIR/sources.list.new" "$APTDIR/sources.list"
    log "apt-get update (private deb-src lists in $APTDIR)"
    apt_private apt-get -qq update >/dev/null || die "apt-get update of the deb-src lists failed"
}

# VERSIONS: "PACKAGE VERSION" for each package, the highest version the lists
# offer; stops when it is below the package's minimum.
choose_versions() {
    VERSIONS=""
    for pkg in $PACKAGES; do
        best=""
        for v in $(apt_private apt-cache showsrc "$pkg" 2>/dev/null |
            awk -v p="$pkg" '/^Package: / { cur = $2 } /^Version: / && cur == p { print $2 }' | sort -u); do
            if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
        done
        [ -n "$best" ] || die "Debian offers no source package $pkg"
        min=$(minimum_of "$pkg")
        dpkg --compare-versions "$best" ge "$min" ||
            die "$pkg: Debian offers $best, older than the $min this build needs"
        VERSIONS="$VERSIONS$pkg $best
"
    done
}

# Fetches and unpacks the chosen version of one source package into $SRCDIR/PACKAGE.
fetch_source() {
    pkg=$1
    want=$(version_of "$pkg")
    rm -rf "${SRCDIR:?}/$pkg" "${SRCDIR:?}/dl-$pkg"
    mkdir -p "$SRCDIR/dl-$pkg"
    log "$pkg $want: apt-get source"
    (cd "$SRCDIR/dl-$pkg" && apt_private apt-get -qq source --download-only "$pkg=$want" >/dev/null) ||
        die "$pkg: apt-get source $pkg=$want failed"
    # Debian's patches (security fixes among them) are applied on unpacking.
    (cd "$SRCDIR/dl-$pkg" && dpkg-source -q -x ./*.dsc "$SRCDIR/dl-$pkg/tree" >/dev/null 2>&1) ||
        die "$pkg: dpkg-source could not unpack $want"
    mv "$SRCDIR/dl-$pkg/tree" "$SRCDIR/$pkg"
    rm -rf "$SRCDIR/dl-$pkg"
}

# --- one function per library -------------------------------------------------

build_zlib() {
    # zlib's own configure builds only libz.a with --static and make libz.a.
    b=$WORKDIR/zlib
    rm -rf "$b" && cp -a "$SRCDIR/zlib" "$b"
    (cd "$b" && CFLAGS="$CFLAGS_WASM" emconfigure ./configure --static --prefix="$PREFIX" >configure.out 2>&1 &&
        emmake make -j$JOBS libz.a >make.out 2>&1) || return 1
    mkdir -p "$PREFIX/lib" "$PREFIX/include"
    cp "$b/libz.a" "$PREFIX/lib/"
    cp "$b/zlib.h" "$b/zconf.h" "$PREFIX/include/"
}

cmake_lib() {
    name=$1 src=$2 target=$3
    shift 3
    b=$WORKDIR/$name
    rm -rf "$b"
    emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="$CFLAGS_WASM -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$b.configure.out" 2>&1 &&
        cmake --build "$b" -j $JOBS --target "$target" >"$b.make.out" 2>&1
}

build_libpng1_6() {
    # The emscripten toolchain calls itself x86, which would pull in libpng's
    # SSE code: hardware optimisations off.
    cmake_lib libpng "$SRCDIR/libpng1.6" png_static \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
        -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" || return 1
    mkdir -p "$PREFIX/lib" "$PREFIX/include"
    cp "$WORKDIR/libpng/libpng16.a" "$PREFIX/lib/libpng16.a"
    ln -sf libpng16.a "$PREFIX/lib/libpng.a"
    cp "$SRCDIR/libpng1.6/png.h" "$SRCDIR/libpng1.6/pngconf.h" "$WORKDIR/libpng/pnglibconf.h" "$PREFIX/include/"
}

# libogg and libvorbis are built with their autotools build, as Debian
# does: their CMake size checks read the answer from a native executable
# and find none in a wasm one. The --host only says "cross compiling", so
# configure runs no test program (and adds no x86 flags); emconfigure sets
# CC, AR and RANLIB.
autotools_lib() {
    name=$1
    shift
    b=$WORKDIR/$name
    # cp -a keeps the times, or make would want to run automake again.
    rm -rf "$b" && cp -a "$SRCDIR/$name" "$b"
    (cd "$b" && CFLAGS="$CFLAGS_WASM" emconfigure ./configure --host=wasm32-unknown-none \
        --disable-shared --enable-static --prefix="$PREFIX" "$@" >configure.out 2>&1) || {
        tail -n 20 "$b/configure.out" >&2
        return 1
    }
}

build_libogg() {
    autotools_lib libogg || return 1
    (cd "$WORKDIR/libogg" && emmake make -j$JOBS -C src libogg.la >make.out 2>&1) || return 1
    mkdir -p "$PREFIX/lib" "$PREFIX/include/ogg"
    cp "$WORKDIR/libogg/src/.libs/libogg.a" "$PREFIX/lib/"
    cp "$SRCDIR/libogg/include/ogg/ogg.h" "$SRCDIR/libogg/include/ogg/os_types.h" \
        "$WORKDIR/libogg/include/ogg/config_types.h" "$PREFIX/include/ogg/"
}

build_libvorbis() {
    # OGG_CFLAGS and OGG_LIBS stand in for pkg-config, which would find the
    # machine's own libogg.
    OGG_CFLAGS="-I$PREFIX/include" OGG_LIBS="-L$PREFIX/lib -logg" \
        autotools_lib libvorbis --disable-docs --disable-examples --disable-oggtest || return 1
    (cd "$WORKDIR/libvorbis" && emmake make -j$JOBS -C lib libvorbis.la libvorbisfile.la >make.out 2>&1) ||
        return 1
    mkdir -p "$PREFIX/lib" "$PREFIX/include/vorbis"
    cp "$WORKDIR/libvorbis/lib/.libs/libvorbis.a" "$WORKDIR/libvorbis/lib/.libs/libvorbisfile.a" "$PREFIX/lib/"
    cp "$SRCDIR/libvorbis/include/vorbis/codec.h" "$SRCDIR/libvorbis/include/vorbis/vorbisfile.h" \
        "$PREFIX/include/vorbis/"
}

# --- main -----------------------------------------------------------------------

mkdir -p "$SRCDIR" "$WORKDIR" "$STAMPS"
prepare_apt
choose_versions

# In dependency order: libpng needs zlib, libvorbis needs libogg. Whatever
# follows a rebuilt library is rebuilt too.
rebuilt=""
for pkg in $PACKAGES; do
    if [ -z "$rebuilt" ] && is_current "$pkg"; then
        log "$pkg $(version_of "$pkg"): up to date"
        continue
    fi
    t0=$(date +%s)
    rm -f "$STAMPS/$pkg"
    fetch_source "$pkg"
    fn=build_$(echo "$pkg" | tr '.' '_')
    log "$pkg $(version_of "$pkg"): building with $EMCC_VERSION"
    "$fn" || die "$pkg: the build failed (see $WORKDIR)"
    stamp_text "$pkg" >"$STAMPS/$pkg"
    rebuilt=1
    log "$pkg: done in $(($(date +%s) - t0)) s"
done

if [ -n "$rebuilt" ]; then
    log "built in $(($(date +%s) - start_all)) s: $PREFIX/lib"
else
    log "up to date in $ROOT"
fi
