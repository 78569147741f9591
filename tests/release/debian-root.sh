#!/bin/bash
# Makes DIR a clean Debian SUITE root (debootstrap minbase) holding PACKAGEs
# as well, installed with apt and without recommends. The archive is the one
# apt on this machine already uses (its sources), or $VL_DEBIAN_MIRROR.
#   tests/release/debian-root.sh SUITE DIR [PACKAGE...]
# Cached and idempotent: DIR/.vl-root names the suite and the packages it was
# made with; a second call with the same ones returns at once, other ones make
# it again. Safe to run twice at once, for the same DIR or for two roots of the
# same suite: one lock per suite serialises them (the downloaded packages are
# shared, in DIR's parent folder, debs-SUITE/), and the root is made under a
# scratch name and moved into place when complete, so DIR is either absent,
# whole, or the previous whole root. Needs root (debootstrap, chroot).
set -eu
usage() { echo "usage: $0 SUITE DIR [PACKAGE...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
suite=$1 dir=$2
shift 2
case "$suite" in '' | */* | *' '*) usage ;; esac
here=$(cd "$(dirname "$0")" && pwd)
pkgs=$(printf '%s\n' "$@" | sort -u | tr '\n' ' ' | sed 's/^ //; s/ $//')
key="$suite: $pkgs"
[ "$(id -u)" -eq 0 ] || { echo "debian-root: needs root (debootstrap, chroot)" >&2; exit 1; }

# The first archive apt reads that serves a suite of its own (not a -security
# or -updates one); its URI serves every suite of the same distribution.
mirror() {
    if [ -n "${VL_DEBIAN_MIRROR:-}" ]; then echo "$VL_DEBIAN_MIRROR"; return; fi
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
            { uri = ""; ok = 0; deb = 0
              for (i = 1; i <= NF; i++) {
                  if ($i ~ /^URIs:/) { split($i, a, /[ \t]+/); uri = a[2] }
                  if ($i ~ /^Types:/ && $i ~ /[ \t]deb([ \t]|$)/) deb = 1
                  if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/)
                      for (j = 2; j <= n; j++) if (s[j] != "" && s[j] !~ /-(security|updates|backports)$/ && s[j] !~ /\//) ok = 1 }
                  if ($i ~ /^Enabled:[ \t]*no/) ok = 0 }
              if (deb && ok && uri != "") { print uri; exit } }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                           if ($(i + 1) !~ /-(security|updates|backports)$/ && $(i + 1) !~ /\//) { print $i; exit } }' "$f"
    done
}

parent=$(dirname "$dir")
mkdir -p "$parent"
parent=$(cd "$parent" && pwd)
dir=$parent/$(basename "$dir")
cache=$parent/debs-$suite
mkdir -p "$cache"
exec 9>"$parent/.debian-root-$suite.lock"
flock 9

if [ -f "$dir/.vl-root" ] && [ "$(cat "$dir/.vl-root")" = "$key" ]; then
    exit 0
fi
url=$(mirror | head -n1)
[ -n "$url" ] || { echo "debian-root: no Debian archive in apt's sources; set VL_DEBIAN_MIRROR" >&2; exit 1; }

new=$dir.new
rm -rf "$new"
echo "debian-root: debootstrap $suite from $url into $dir" >&2
if ! debootstrap --variant=minbase --cache-dir="$cache" "$suite" "$new" "$url" >"$parent/debootstrap-$suite.log" 2>&1; then
    tail -n 20 "$parent/debootstrap-$suite.log" >&2
    [ -f "$new/debootstrap/debootstrap.log" ] && tail -n 20 "$new/debootstrap/debootstrap.log" >&2
    echo "debian-root: debootstrap failed (log: $parent/debootstrap-$suite.log)" >&2
    rm -rf "$new"
    exit 1
fi
# No daemon starts inside the root; apt keeps what it downloads in the shared cache.
printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
chmod 755 "$new/usr/sbin/policy-rc.d"
if [ -n "$pkgs" ]; then
    # shellcheck disable=SC2086
    if ! "$here/in-root.sh" --bind "$cache" /var/cache/apt/archives "$new" \
        sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $pkgs" \
        >"$parent/apt-$suite.log" 2>&1; then
        tail -n 20 "$parent/apt-$suite.log" >&2
        echo "debian-root: installing $pkgs failed (log: $parent/apt-$suite.log)" >&2
        rm -rf "$new"
        exit 1
    fi
fi
rm -rf "$new"/var/cache/apt/archives/*.deb "$new"/var/lib/apt/lists/*_Packages
echo "$key" >"$new/.vl-root"
if [ -e "$dir" ]; then
    mv "$dir" "$dir.old"
    mv "$new" "$dir"
    rm -rf "$dir.old"
else
    mv "$new" "$dir"
fi
