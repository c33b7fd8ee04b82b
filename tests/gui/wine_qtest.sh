#!/bin/sh
# Runs a QtTest program under Wine and prints its log: QtTest's output does
# not reach the Unix side through standard output, so it writes a file.
#
#   wine_qtest.sh WINE_RUNNER offscreen|windows PROGRAM LOG [TEST FUNCTIONS...]
#
# offscreen: Qt's offscreen platform, no display (Wine drops Unix variables
# that begin with QT_, and passes WINEQT_... on without the prefix).
# windows: Qt's own Windows platform on the X server in DISPLAY; skipped
# (exit 77) when there is none.
set -u
runner=$1 platform=$2 program=$3 log=$4
shift 4
case "$platform" in
  offscreen) WINEQT_QPA_PLATFORM=offscreen; export WINEQT_QPA_PLATFORM; display= ;;
  windows)
    [ -n "${DISPLAY:-}" ] || { echo "No X display: the windows platform's tests are skipped"; exit 77; }
    display=--display ;;
  *) echo "unknown platform $platform" >&2; exit 2 ;;
esac
rm -f "$log"
"$runner" $display "$program" -o "Z:$(printf '%s' "$log" | tr / '\\\\'),txt" "$@" >/dev/null 2>&1
status=$?
[ -f "$log" ] || { echo "$program wrote no log (exit status $status)"; exit 1; }
cat "$log"
exit "$status"
