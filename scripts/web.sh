#!/bin/sh
# The browser build: WebAssembly + WebGL 2 + Web Audio, from the same sources.
#
#   scripts/web.sh [NATIVE_BUILD]           install what is missing, build the site
#   scripts/web.sh --serve [NATIVE_BUILD]   serve the built site on localhost ($PORT, 8000)
#   scripts/web.sh --test [NATIVE_BUILD]    build the site, then test it in headless Chromium
#
# NATIVE_BUILD (default build) is a desktop build directory: the site packs
# its generated data/ (built there first when missing; the generators run
# natively) and the test compares the browser's frames with its
# vesperlume-capture's. The site lands in NATIVE_BUILD/web/site: index.html,
# vl_page.js, vesperlume.js/.wasm and the data package vesperlume.data with
# its loader vesperlume-data.js; the page fetches the wasm and the package as
# their gzip files (.gz, unpacked in the browser, so its bar counts the bytes
# on the wire; the plain files serve a browser that cannot unpack). --serve
# gzips the rest as a web host does. The wasm libraries come from
# scripts/web-deps.sh (NATIVE_BUILD/web-deps).
set -eu

mode=build
case "${1:-}" in
--serve) mode="serve"; shift ;;
--test) mode="test"; shift ;;
-h | --help)
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
BUILD_DIR=${1:-build}
PORT=${PORT:-8000}

HERE=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
SITE=$BUILD_DIR/web/site
DEPS=$BUILD_DIR/web-deps
WASM=$BUILD_DIR/web/wasm

# Debian's emscripten runs on Debian's python and node modules; a pyenv or
# virtualenv python earlier on the PATH breaks it.
PATH=/usr/bin:$PATH
export PATH
NODE_PATH=/usr/share/nodejs
export NODE_PATH

log() { echo "web: $*" >&2; }

if [ "$mode" = serve ]; then
    [ -f "$SITE/index.html" ] || { log "no site in $SITE: run scripts/web.sh $BUILD_DIR first"; exit 1; }
    log "serving $SITE on http://localhost:$PORT/ (Ctrl-C ends)"
    exec /usr/bin/python3 "$HERE/web/serve.py" "$PORT" "$SITE"
fi

# --- packages ----------------------------------------------------------------------

need=""
command -v em++ >/dev/null 2>&1 || need="$need emscripten"
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v make >/dev/null 2>&1 || need="$need make"
command -v dpkg-source >/dev/null 2>&1 || need="$need dpkg-dev"
if [ "$mode" = test ]; then
    command -v node >/dev/null 2>&1 || need="$need nodejs"
    command -v npm >/dev/null 2>&1 || need="$need npm"
    command -v chromium >/dev/null 2>&1 || need="$need chromium"
fi
if [ -n "$need" ]; then
    log "installing$need"
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null
fi

# --- the native side: data (and, for the test, the capture tool) -----------------------

native_targets="assets stage_shaders"
[ "$mode" = test ] && native_targets="$native_targets vesperlume-capture"
if [ ! -f "$BUILD_DIR/data/anotherworld.ogg" ] || { [ "$mode" = test ] && [ ! -x "$BUILD_DIR/vesperlume-capture" ]; }; then
    log "building $native_targets in $BUILD_DIR"
    [ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S "$HERE" --preset default -B "$BUILD_DIR" -DVL_BUILD_TESTS=OFF >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$BUILD_DIR" -j 2 --target $native_targets >/dev/null
fi
DATA=$(readlink -f "$BUILD_DIR/data")

# --- libraries and program ------------------------------------------------------------

"$HERE/scripts/web-deps.sh" "$BUILD_DIR"

t0=$(date +%s)
mkdir -p "$BUILD_DIR/web"
# The "browser" preset, in this native build's tree. A tree configured from
# web/ alone (as before the root took the browser graph in) starts afresh.
if [ -f "$WASM/CMakeCache.txt" ] && ! grep -q -x "CMAKE_HOME_DIRECTORY:INTERNAL=$HERE" "$WASM/CMakeCache.txt"; then
    rm -rf "$WASM"
fi
cmake -S "$HERE" --preset browser -B "$WASM" -DVL_WEB_DEPS="$DEPS" -DVL_WERROR="${VL_WERROR:-OFF}" >"$WASM.configure.log" 2>&1 ||
    { cat "$WASM.configure.log" >&2; exit 1; }
cmake --build "$WASM" -j 2 >"$WASM.build.log" 2>&1 || { tail -n 40 "$WASM.build.log" >&2; exit 1; }

# --- the site ---------------------------------------------------------------------------

# Assembled beside the site and moved in whole, so a failed build never
# leaves a page that names another build's files.
STAGE=$BUILD_DIR/web/stage
rm -rf "$STAGE"
mkdir -p "$STAGE"
# The data package: data/ and shaders/ in the browser's file system as
# /data and /shaders; fetched with progress before main() runs.
# Named from inside the stage: the loader keeps the name it is given, and a
# build path there would make every build's site differ.
(cd "$STAGE" && /usr/bin/python3 /usr/share/emscripten/tools/file_packager.py vesperlume.data \
    --preload "$DATA@/data" "$HERE/shaders@/shaders" --js-output=vesperlume-data.js) 2>&1 >/dev/null |
    { grep -v -e '^Remember to build the main file with' || true; } >&2
# The packager names the package with a random UUID (a cache key, unused
# here); one taken from the data's hash keeps the same data's site the same.
uuid=$(sha256sum "$STAGE/vesperlume.data" | sed 's/^\(.\{8\}\)\(.\{4\}\)\(.\{4\}\)\(.\{4\}\)\(.\{12\}\).*/\1-\2-\3-\4-\5/')
sed -i "s/\"package_uuid\": \"[0-9a-f-]*\"/\"package_uuid\": \"$uuid\"/" "$STAGE/vesperlume-data.js"
grep -q "\"package_uuid\": \"$uuid\"" "$STAGE/vesperlume-data.js" || { log "no package UUID in vesperlume-data.js"; exit 1; }
cp "$WASM/vesperlume.js" "$WASM/vesperlume.wasm" "$HERE/web/index.html" "$HERE/web/vl_page.js" "$STAGE/"
gzip -9 -n -k "$STAGE/vesperlume.wasm" "$STAGE/vesperlume.data"
rm -rf "$SITE.old"
[ -d "$SITE" ] && mv "$SITE" "$SITE.old"
mv "$STAGE" "$SITE"
rm -rf "$SITE.old"

log "site built in $(($(date +%s) - t0)) s: $SITE"
total=0
for f in index.html vl_page.js vesperlume.js vesperlume.wasm vesperlume-data.js vesperlume.data; do
    if [ -f "$SITE/$f.gz" ]; then gz=$(wc -c <"$SITE/$f.gz"); else gz=$(gzip -9 -c "$SITE/$f" | wc -c); fi
    total=$((total + gz))
    log "  $f: $(wc -c <"$SITE/$f") bytes, $gz gzipped"
done
log "  transfer (gzip): $total bytes"

if [ "$mode" = test ]; then
    if [ ! -d "$HERE/web/node_modules/puppeteer-core" ]; then
        log "npm ci (web/package-lock.json)"
        (cd "$HERE/web" && npm ci --no-audit --no-fund >/dev/null)
    fi
    node "$HERE/tests/web/site_test.mjs" "$SITE" --native "$BUILD_DIR" --out "$BUILD_DIR/web/test-out"
fi
