#!/bin/sh
# Runs each asset generator again in a scratch directory and compares every
# file it writes with the one in the stage: two runs must give the same bytes.
# usage: check_determinism.sh STAGE GENERATOR...
set -u
stage=$1; shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for gen in "$@"; do
  dir="$scratch/$(basename "$gen")"
  mkdir -p "$dir/data" && cd "$dir" || exit 1
  if ! "$gen" >/dev/null; then
    echo "FAIL: $gen did not run"; status=1; continue
  fi
  n=0
  for f in data/*; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    if ! cmp -s "$f" "$stage/$f"; then
      echo "FAIL: $(basename "$gen") wrote a different $f"; status=1
    fi
  done
  [ "$n" -gt 0 ] || { echo "FAIL: $gen wrote nothing"; status=1; }
  echo "$(basename "$gen"): $n files compared"
done
exit $status
