#!/bin/sh
# A few seconds per loader fuzz target, for the test command.
exec "$(dirname "$0")/fuzz.sh" "${1:-5}"
