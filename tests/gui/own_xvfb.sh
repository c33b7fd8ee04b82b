#!/bin/sh
# Runs a program on an X server of its own (Xvfb), so that its windows and
# those of the tests beside it never cover each other: a window mapped over
# another takes the pointer from it, with no window manager to say which is
# on top.
#
#   own_xvfb.sh XVFB_SH WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
set -u
xvfb_sh=$1 size=$2
shift 2
command -v Xvfb >/dev/null || { echo "No Xvfb: skipped"; exit 77; }
. "$xvfb_sh"
wrml_start_xvfb "$size" || exit 1
"$@"
status=$?
kill "$wrml_xvfb_pid" 2>/dev/null
exit "$status"
