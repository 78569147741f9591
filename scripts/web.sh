#!/bin/sh
# The browser build: WebAssembly + WebGL 2 + Web Audio.
#
#   scripts/web.sh [BUILD_DIR]           install what is missing, build the site
#   scripts/web.sh --serve [BUILD_DIR]   serve the built site on localhost
#   scripts/web.sh --test [BUILD_DIR]    build, then run the browser test
#
# BUILD_DIR defaults to build. The site lands in BUILD_DIR/web/site; the
# wasm libraries it links come from scripts/web-deps.sh (BUILD_DIR/web-deps).
# For now the site is the probe (web/probe): WebGL 2, libpng, libvorbisfile,
# Web Audio and the preloaded data, end to end.
set -eu

mode=build
case "${1:-}" in
--serve) mode="serve"; shift ;;
--test) mode="test"; shift ;;
-h | --help)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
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
    # http.server knows application/wasm, which streaming compilation needs.
    exec /usr/bin/python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$SITE"
fi

# --- packages ----------------------------------------------------------------------

need=""
command -v em++ >/dev/null 2>&1 || need="$need emscripten"
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v make >/dev/null 2>&1 || need="$need make"
command -v dpkg-source >/dev/null 2>&1 || need="$need dpkg-dev"
command -v ffmpeg >/dev/null 2>&1 || need="$need ffmpeg"
command -v node >/dev/null 2>&1 || need="$need nodejs"
command -v npm >/dev/null 2>&1 || need="$need npm"
[ "$mode" = test ] && { command -v chromium >/dev/null 2>&1 || need="$need chromium"; }
if [ -n "$need" ]; then
    log "installing$need"
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null
fi

# --- libraries -----------------------------------------------------------------------

"$HERE/scripts/web-deps.sh" "$BUILD_DIR"

# --- the probe ------------------------------------------------------------------------

t0=$(date +%s)
GEN=$BUILD_DIR/web/probe-data
STAGE=$BUILD_DIR/web/stage
mkdir -p "$SITE" "$GEN/data" "$STAGE"
node "$HERE/web/probe/make-data.mjs" "$GEN"
# Half a second; the .tmp.ogg name keeps ffmpeg's format choice.
ffmpeg -hide_banner -loglevel error -y -i "$GEN/probe.wav" -c:a libvorbis -q:a 4 "$GEN/data/probe.tmp.ogg"
mv "$GEN/data/probe.tmp.ogg" "$GEN/data/probe.ogg"
cp "$GEN/probe.png" "$GEN/data/probe.png"

# -sMIN/MAX_WEBGL_VERSION=2: WebGL 2 only (GLSL ES 3.00, VAOs, MSAA targets).
# -sALLOW_MEMORY_GROWTH: the heap grows as the data needs.
# --preload-file: the file packager's probe.data, fetched with progress
# before main() and mounted in the in-memory file system as /data.
em++ -std=c++20 -O2 -Wall -Wextra -Werror \
    -I"$DEPS/include" "$HERE/web/probe/probe.cpp" -o "$STAGE/probe.js" \
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web \
    -sEXPORTED_FUNCTIONS=_main,_probe_start,_probe_start_time,_probe_skipped_frames,_probe_snapshot \
    -sEXPORTED_RUNTIME_METHODS=HEAPU8 \
    --js-library "$HERE/web/vl_web_audio.js" --js-library "$HERE/web/probe/probe_lib.js" \
    --preload-file "$GEN/data@/data" \
    "$DEPS/lib/libpng16.a" "$DEPS/lib/libz.a" \
    "$DEPS/lib/libvorbisfile.a" "$DEPS/lib/libvorbis.a" "$DEPS/lib/libogg.a"
# Built beside the site and moved in whole, so a failed build never leaves
# a .js that names another build's .wasm.
for f in probe.wasm probe.data probe.js; do
    mv "$STAGE/$f" "$SITE/$f"
done
cp "$HERE/web/probe/index.html" "$HERE/web/probe/probe_page.js" "$GEN/probe.json" "$SITE/"
log "site built in $(($(date +%s) - t0)) s: $SITE"
for f in probe.wasm probe.js probe.data; do
    log "  $f: $(wc -c <"$SITE/$f") bytes, $(gzip -9 -c "$SITE/$f" | wc -c) gzipped"
done

if [ "$mode" = test ]; then
    if [ ! -d "$HERE/web/node_modules/puppeteer-core" ]; then
        log "npm ci (web/package-lock.json)"
        (cd "$HERE/web" && npm ci --no-audit --no-fund >/dev/null)
    fi
    node "$HERE/tests/web/probe_test.mjs" "$SITE" --out "$BUILD_DIR/web/test-out"
fi
