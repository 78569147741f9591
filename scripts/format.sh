#!/bin/sh
# Formats every C++ file git tracks with the repository's .clang-format.
#   scripts/format.sh          rewrite the files in place
#   scripts/format.sh --check  list the files that differ; status 1 if any
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    status=0
    for f in $files; do
        clang-format "$f" | cmp -s "$f" - || { echo "$f"; status=1; }
    done
    exit $status
fi
# shellcheck disable=SC2086
clang-format -i $files
