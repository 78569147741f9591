#!/bin/sh
# A few seconds per loader fuzz target, for the test command.
#   scripts/fuzz-smoke.sh [seconds] [target...]     targets: obj pdb bone png
exec "$(dirname "$0")/fuzz.sh" --smoke "$@"
