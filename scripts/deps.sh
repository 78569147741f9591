#!/bin/sh
# Installs the Debian packages the project needs. One list for everything:
#   scripts/deps.sh build   - what the demo needs to build and run
#   scripts/deps.sh portable - what scripts/portable.sh needs (the build's, without Wayland)
#   scripts/deps.sh test    - plus what the test suite needs (Xvfb, a sound server, corpora,
#                             the browser build and a browser to test it in)
#   scripts/deps.sh bench   - plus what the benchmarks need
#   scripts/deps.sh release - what scripts/release.sh needs beyond the build
set -e
what=${1:-build}

BUILD="build-essential cmake pkg-config libx11-dev libxrandr-dev libxss-dev libgl-dev libgl1-mesa-dri
  libasound2-dev libvorbis-dev libpng-dev libgtk2.0-dev libgtest-dev libfreetype-dev
  libglu1-mesa-dev fonts-dejavu-core
  libopengl-dev libegl-dev libegl-mesa0"
# The native Wayland host's; the portable programs keep to X11, and Debian 11
# (where the portable build is made) has no libdecor.
WAYLAND="libwayland-dev wayland-protocols libxkbcommon-dev libdbus-1-dev libdecor-0-dev"
TEST="xvfb xauth pulseaudio pulseaudio-utils libasound2-plugins openbox libxfixes-dev
  x11-xserver-utils clang libclang-rt-14-dev sound-theme-freedesktop assimp-testmodels
  libsixel-examples python3-prody-tests pymol-data ffmpeg xdotool x11-utils valgrind
  weston xwayland librsvg2-bin glslang-tools
  emscripten dpkg-dev chromium
  debootstrap lintian appstream desktop-file-utils file
  slurm-wlm munge
  mutter dbus libdecor-0-plugin-1-cairo python3
  sway grim python3-dbus python3-gi
  gnome-session-bin kwin-wayland"
RELEASE="dpkg-dev binutils librsvg2-bin python3 git xz-utils"
BENCH="glmark2-data libassimp-dev apitrace valgrind time python3"

case "$what" in
  build) pkgs="$BUILD $WAYLAND" ;;
  portable) pkgs="$BUILD" ;;
  test) pkgs="$BUILD $WAYLAND $TEST" ;;
  bench) pkgs="$BUILD $WAYLAND $TEST $BENCH" ;;
  release) pkgs="$BUILD $WAYLAND $RELEASE" ;;
  *) echo "usage: $0 build|portable|test|bench|release" >&2; exit 2 ;;
esac

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
