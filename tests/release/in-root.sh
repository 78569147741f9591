#!/bin/bash
# Runs CMD as root inside the Debian root ROOT (see debian-root.sh), in a
# mount namespace of its own: /proc, /dev and the X server's sockets
# (/tmp/.X11-unix) are mounted into it and vanish with the namespace, so
# nothing is left mounted when CMD ends, however it ends. The host's
# resolv.conf is copied in, for apt.
#   tests/release/in-root.sh [--bind SRC DST]... ROOT CMD [ARGS...]
# DST is a path inside the root. CMD's exit status is returned.
set -eu
binds=()
while [ "${1:-}" = --bind ]; do
    [ $# -ge 3 ] || { echo "in-root: --bind needs SRC and DST" >&2; exit 2; }
    binds+=("$2" "$3")
    shift 3
done
[ $# -ge 2 ] || { echo "usage: $0 [--bind SRC DST]... ROOT CMD [ARGS...]" >&2; exit 2; }
root=$(cd "$1" && pwd)
shift
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
exec unshare --mount --propagation private --fork --kill-child -- /bin/bash -c '
    set -e
    root=$1; shift
    n=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    if [ -d /tmp/.X11-unix ]; then
        mkdir -p "$root/tmp/.X11-unix"
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    while [ "$n" -gt 0 ]; do
        mkdir -p "$root$2"
        mount --bind "$1" "$root$2"
        shift 2
        n=$((n - 1))
    done
    exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
' in-root "$root" $((${#binds[@]} / 2)) "${binds[@]}" "$@"
