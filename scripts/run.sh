#!/bin/sh
# Installs what the demo needs, builds it and runs it from the build tree,
# where data/ and shaders/ are staged beside the executable.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh build
# Only what the demo needs: no tests, no tools.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_BUILD_TESTS=OFF
cmake --build build -j2 --target vesperlume assets stage_shaders
cd build && exec ./vesperlume
