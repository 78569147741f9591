#!/bin/sh
# Installs what the demo needs, builds it and runs it from the build tree,
# where data/ and shaders/ are staged beside the executable.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh build
# The default preset's tree, with only what the demo needs: no tests, no tools.
cmake --preset default -DVL_BUILD_TESTS=OFF
cmake --build --preset default -j2 --target vesperlume assets stage_shaders
cd build && exec ./vesperlume
