#!/bin/sh
# The package's dependencies resolve on this machine, as apt would install it
# (--reinstall, so that an installed copy of this version still counts).
#   apt_simulate_test.sh DEB PACKAGE
set -eu
out=$(apt-get install --simulate --reinstall "$1" 2>&1) || { printf '%s\n' "$out"; exit 1; }
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q "^Inst $2 " || { echo "FAILED: apt would not install $2"; exit 1; }
