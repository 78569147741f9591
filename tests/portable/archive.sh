#!/bin/bash
# The portable archive where it is meant to run: built by scripts/portable.sh,
# its programs needing no library beyond libGL, libX11, libXrandr, libasound
# and the C library's, then unpacked under a folder whose name has spaces in
# clean Debian 12 and 13 roots that hold only libgl1, libx11-6, libxrandr2 and
# libasound2 (and what those bring: Mesa's software renderer). Here, with
# GTK+ 2, its launcher shows. In each root the demo starts from / with no
# options (no GTK+ 2 there: one line says the launcher is skipped, and the
# launcher's default, 1024x768 fullscreen, plays), draws, and ends on SIGTERM
# with 143; the capture tool writes a frame with content and the studio draws.
#   archive.sh SOURCE_DIR BUILD_DIR PROBE PNG_CONTENT   (inside scripts/harness.sh run, as root)
# The archive's build tree and the roots are kept in BUILD_DIR/portable/.
# VL_PORTABLE_ARCHIVE=FILE tests that archive instead of building one;
# VL_PORTABLE_SUITES lists the roots (default: bookworm trixie).
src=$1
cache=$2/portable
probe=$3
png_content=$4
build=$cache  # for common.sh
. "$src/tests/desktop/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "archive: needs root (debootstrap, chroot)"; exit 1; }
mkdir -p "$cache"

# A copy of the sources outside git (an unpacked tarball) has no commit date.
[ -n "${SOURCE_DATE_EPOCH:-}" ] || SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(stat -c %Y "$src/CMakeLists.txt")
export SOURCE_DATE_EPOCH

t0=$(date +%s)
if [ -n "${VL_PORTABLE_ARCHIVE:-}" ]; then
    mkdir -p "$work/out"
    cp "$VL_PORTABLE_ARCHIVE" "$work/out/"
elif ! VL_PORTABLE_BUILD=$cache/tree VL_JOBS=${VL_JOBS:-2} "$src/scripts/portable.sh" "$work/out" 2>"$work/build.log"; then
    cat "$work/build.log"
    fail "scripts/portable.sh failed"
    exit 1
fi
archive=$(echo "$work"/out/vesperlume-*-linux-x86_64.tar.gz)
name=$(basename "$archive" .tar.gz)
echo "ok: $name.tar.gz built ($(($(date +%s) - t0)) s, $(du -k "$archive" | cut -f1) KB)"

mkdir -p "$work/x"
tar -xzf "$archive" -C "$work/x"
check "members" "$(cd "$work/x/$name" && ls | tr '\n' ' ')" \
    "$(cd "$work/x/$name" && for m in LICENSE README.md data shaders vesperlume vesperlume-capture vesperlume-studio; do
        [ -e "$m" ] && printf '%s ' "$m"; done)"
for m in README.md data shaders vesperlume vesperlume-capture vesperlume-studio; do
    [ -e "$work/x/$name/$m" ] || fail "no $m in the archive"
done
[ -e "$work/x/$name/LICENSE" ] || echo "note: no LICENSE in the archive (none in the sources)"
allowed=" libGL.so.1 libX11.so.6 libXrandr.so.2 libasound.so.2 libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 ld-linux-x86-64.so.2 "
for p in vesperlume vesperlume-capture vesperlume-studio; do
    extra=""
    for lib in $(readelf -d "$work/x/$name/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        case "$allowed" in *" $lib "*) ;; *) extra="$extra $lib" ;; esac
    done
    check "$p: libraries beyond the desktop's" "${extra:-none}" none
done

# Here, where GTK+ 2 is installed, the archive's demo loads it: the launcher
# shows and Escape there ends the demo with 0.
"$work/x/$name/vesperlume" >"$work/demo.out" 2>"$work/demo.err" &
job=$!
launcher=""
for i in $(seq 300); do
    for id in $(xdotool search --name '^Vesperlume$' 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && launcher=$id
    done
    [ -n "$launcher" ] && break
    sleep 0.1
done
if [ -n "$launcher" ]; then
    check "with GTK+ 2: the launcher's size" "$(window_geometry "$launcher" | cut -d' ' -f3-)" "330 100"
    xdotool key --window "$launcher" Escape 2>/dev/null
else
    fail "with GTK+ 2: no launcher ($(cat "$work/demo.err"))"
fi
for i in $(seq 100); do kill -0 "$job" 2>/dev/null || break; sleep 0.1; done
kill -0 "$job" 2>/dev/null && { fail "with GTK+ 2: the demo did not end on the launcher's Escape"; kill -KILL "$job"; }
wait "$job"
check "with GTK+ 2: status after the launcher's Escape" "$?" 0
check "with GTK+ 2: standard error" "$(cat "$work/demo.err")" ""

# run_in ROOT CMD...: CMD inside ROOT, its output in $work/out.log and $work/err.log.
run_in() {
    local root=$1
    shift
    "$src/tests/release/in-root.sh" "$root" "$@" >"$work/out.log" 2>"$work/err.log"
}

for suite in ${VL_PORTABLE_SUITES:-bookworm trixie}; do
    root=$cache/roots/$suite
    t0=$(date +%s)
    if ! "$src/tests/release/debian-root.sh" "$suite" "$root" libgl1 libx11-6 libxrandr2 libasound2; then
        fail "$suite: no root"
        continue
    fi
    echo "ok: $suite: root ready ($(($(date +%s) - t0)) s)"
    # What the archive must do without.
    present=$(chroot "$root" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' libgtk2.0-0 libxss1 libpng16-16 \
        libvorbisfile3 libogg0 libfreetype6 2>/dev/null | awk '$1 == "ii" { print $2 }' | tr '\n' ' ')
    check "$suite: none of GTK+ 2, libXss, libpng, libvorbis, libogg, FreeType" "${present:-none}" none

    place="/tmp/portable test $suite"
    rm -rf "$root$place"
    mkdir -p "$root$place"
    tar -xzf "$archive" -C "$root$place"
    dir="$place/$name"

    # No options, from /: the launcher's default choice.
    rm -f "$root/tmp/demo.pid"
    "$src/tests/release/in-root.sh" "$root" /bin/sh -c 'echo $$ >/tmp/demo.pid; cd / && exec "$0"' "$dir/vesperlume" \
        >"$work/demo.out" 2>"$work/demo.err" &
    job=$!
    if win=$(demo_window) && wait_frame "$win"; then
        check "$suite: the demo without options: window" "$(window_geometry "$win" | cut -d' ' -f3-)" "1024 768"
    else
        fail "$suite: the demo drew no frame ($(cat "$work/demo.err"))"
    fi
    pid=$(cat "$root/tmp/demo.pid" 2>/dev/null)
    [ -n "$pid" ] && kill -TERM "$pid"
    for i in $(seq 300); do kill -0 "$job" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$job" 2>/dev/null && { fail "$suite: the demo did not end on SIGTERM"; kill -KILL "$pid" 2>/dev/null; }
    wait "$job"
    check "$suite: the demo's status after SIGTERM" "$?" 143
    sed "s/^/  $suite demo: /" "$work/demo.err"
    check "$suite: the launcher skipped, said once" "$(grep -c '^vesperlume: no launcher without GTK+ 2 (.*): playing 1024x768 fullscreen' "$work/demo.err")" 1

    # The capture tool, started through a relative path with spaces.
    rm -rf "$root/tmp/frames"
    if run_in "$root" /bin/sh -c 'cd "$0" && exec "./$1/vesperlume-capture" --size 160x120 --at 30 --out /tmp/frames' \
        "$place" "$name"; then
        check "$suite: the capture tool's frame (size, colours > 100)" \
            "$("$png_content" "$root/tmp/frames/t0030.000.png" | awk '{ print $1 "x" $2, ($3 > 100 ? "drawn" : $3 " colours") }')" \
            "160x120 drawn"
    else
        fail "$suite: the capture tool failed: $(cat "$work/err.log")"
    fi

    # The studio draws and times its display, then quits.
    if run_in "$root" "$dir/vesperlume-studio" --size 160x120 --at 30 --bench-hud; then
        grep -q "HUD at 160x120:" "$work/out.log" || fail "$suite: the studio's benchmark: $(cat "$work/out.log")"
        echo "ok: $suite: the studio drew"
    else
        fail "$suite: the studio failed: $(cat "$work/err.log")"
    fi
    rm -rf "$root$place" "$root/tmp/frames"
done

[ $failures -eq 0 ] && echo "portable archive: passed" || echo "portable archive: $failures failure(s)"
exit $failures
