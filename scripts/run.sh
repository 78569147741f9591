#!/bin/sh
# Installs what the demo needs, builds it and runs it from the build tree,
# where data/ and shaders/ are staged beside the executable.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
cd build && exec ./vesperlume
