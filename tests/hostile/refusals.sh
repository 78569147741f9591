#!/bin/bash
# Hostile asset files, one case per row: a named pipe, a device, a directory,
# poisoned numbers, decimal commas, an over-long line, cut files, a huge
# sparse file, broken shaders. The demo's start-up path must end at once with
# the expected status and name the file (and the reason) on standard error;
# the music file alone is never fatal.
#   refusals.sh STAGE_DIR STARTUP_PROGRAM       (needs DISPLAY and a sound server)
set -u
stage=$(cd "$1" && pwd)
prog=$2
scratch=$(mktemp -d /tmp/vl-refusals.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/base/data" "$scratch/base/shaders"
for dir in data shaders; do
    for f in "$stage/$dir"/*; do
        ln -s "$(readlink -f "$f")" "$scratch/base/$dir/$(basename "$f")"
    done
done

# Replaces FILE in the case directory by what the command writes to stdout.
put() { rm -f "$case/$1"; cat >"$case/$1"; }
original() { cat "$stage/$1"; }
# The first N bytes of a file, moved back so the cut falls inside a line.
cut_inside_line() {
    local n=$2
    while [ "$(head -c "$n" "$stage/$1" | tail -c 1 | od -An -c | tr -d ' ')" = '\n' ]; do n=$((n - 1)); done
    head -c "$n" "$stage/$1"
}

# A grey PNG of 64 KB that declares (and decodes to) 8192x8192 pixels.
bomb_png() {
    python3 -c '
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 8192
rows = zlib.compress(bytes(side + 1) * side, 9)
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
                        + chunk(b"IDAT", rows) + chunk(b"IEND", b""))'
}

# name ^ file ^ how to break it ^ expected status ^ expected text on standard error
cases=(
  "pipe as a mesh^data/rat.obj^rm -f \$case/data/rat.obj; mkfifo \$case/data/rat.obj^1^data/rat.obj: is a named pipe, not a regular file"
  "pipe as a shader^shaders/dnatwist.fs^rm -f \$case/shaders/dnatwist.fs; mkfifo \$case/shaders/dnatwist.fs^1^shaders/dnatwist.fs: is a named pipe, not a regular file"
  "pipe as the music^data/anotherworld.ogg^rm -f \$case/data/anotherworld.ogg; mkfifo \$case/data/anotherworld.ogg^0^vesperlume: no sound (data/anotherworld.ogg: is a named pipe, not a regular file); running silent"
  "endless device as a mesh^data/kitchen2.obj^ln -sf /dev/zero \$case/data/kitchen2.obj^1^data/kitchen2.obj: is a device, not a regular file"
  "random device as the molecule^data/2IEF.pdb^ln -sf /dev/urandom \$case/data/2IEF.pdb^1^data/2IEF.pdb: is a device, not a regular file"
  "directory as a table^data/coliscene.txt^rm -f \$case/data/coliscene.txt; mkdir \$case/data/coliscene.txt^1^data/coliscene.txt: is a directory, not a file"
  "nan and infinities in a mesh^data/weight.obj^{ original data/weight.obj; echo 'v nan inf -inf'; } | put data/weight.obj^1^\"nan\" is not a finite number"
  "infinity in the bacteria table^data/coliscene.txt^{ echo 'inf inf inf inf inf inf'; original data/coliscene.txt; } | put data/coliscene.txt^1^data/coliscene.txt:1: \"inf\" is not a finite number"
  "decimal commas in a mesh^data/rat.obj^original data/rat.obj | tr . , | put data/rat.obj^1^is not a number (write decimals with a point, not a comma)"
  "over-long line in a table^data/ratvertex.txt^{ printf 0.; printf %4998s | tr ' ' 0; echo; original data/ratvertex.txt; } | put data/ratvertex.txt^1^data/ratvertex.txt:1: line longer than 4096 characters"
  "cut bone file^data/ratbone.txt^cut_inside_line data/ratbone.txt \$((\$(stat -L -c %s \$stage/data/ratbone.txt) / 2)) | put data/ratbone.txt^1^the file ends inside this line; is it cut short?"
  "molecule cut at 1.3 percent^data/2IEF.pdb^cut_inside_line data/2IEF.pdb \$((\$(stat -L -c %s \$stage/data/2IEF.pdb) * 13 / 1000)) | put data/2IEF.pdb^1^data/2IEF.pdb"
  "cut rat mesh^data/rat.obj^cut_inside_line data/rat.obj \$((\$(stat -L -c %s \$stage/data/rat.obj) / 2)) | put data/rat.obj^1^data/rat.obj: has"
  "phage mesh cut before its faces^data/bacteriophage.obj^cut_inside_line data/bacteriophage.obj \$((\$(stat -L -c %s \$stage/data/bacteriophage.obj) * 6 / 10)) | put data/bacteriophage.obj^1^positions but no faces; is it cut short?"
  "image declaring 8192x8192 pixels^data/wall.png^bomb_png | put data/wall.png^1^data/wall.png: declares 8192x8192 pixels, more than an image may have"
  "two gigabytes of zeros as the molecule^data/2IEF.pdb^rm -f \$case/data/2IEF.pdb; truncate -s 2G \$case/data/2IEF.pdb^1^data/2IEF.pdb: is 2147483648 bytes"
  "empty shader^shaders/square.fs^: | put shaders/square.fs^1^shaders/square.fs: is empty"
  "shader that does not compile^shaders/kitchen.vs^echo 'this is not GLSL' | put shaders/kitchen.vs^1^shaders/kitchen.vs: does not compile as a vertex shader"
  "shader that does not link^shaders/cell.fs^echo 'void helper() {}' | put shaders/cell.fs^1^shaders/cell.fs: does not link with"
  "music followed by 64 MB of zeros^data/anotherworld.ogg^original data/anotherworld.ogg | put data/anotherworld.ogg; truncate -s +64M \$case/data/anotherworld.ogg^0^"
)

failures=0
for row in "${cases[@]}"; do
    IFS='^' read -r name file how want_status want_text <<<"$row"
    case=$scratch/case
    rm -rf "$case"
    cp -a "$scratch/base" "$case"
    eval "$how"
    start=$(date +%s.%N)
    (cd "$case" && timeout -k 5 60 "$prog" 160 120 0 0.5 >"$scratch/out" 2>"$scratch/err")
    status=$?
    took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    err=$(cat "$scratch/err")
    ok=1
    [ "$status" = "$want_status" ] || { echo "FAIL [$name]: status $status, expected $want_status"; ok=0; }
    if [ -n "$want_text" ]; then
        grep -qF -- "$want_text" <<<"$err" || { echo "FAIL [$name]: standard error lacks: $want_text"; ok=0; }
    else
        [ -z "$err" ] || { echo "FAIL [$name]: unexpected standard error"; ok=0; }
    fi
    [ -z "$want_text" ] || grep -qF "$file" <<<"$err" || { echo "FAIL [$name]: $file is not named"; ok=0; }
    grep -qE "ERROR: AddressSanitizer|runtime error:" <<<"$err" && { echo "FAIL [$name]: sanitizer report"; ok=0; }
    [ $ok = 1 ] || { echo "$err" | head -5; failures=$((failures + 1)); }
    printf '%-40s status %s in %4s s: %s\n' "$name" "$status" "$took" "$(head -1 <<<"$err")"
done
[ $failures -eq 0 ] && echo "refusals: all cases passed" || echo "refusals: $failures failures"
[ $failures -eq 0 ]
