#!/usr/bin/env bash
# How soon the program ends when its window is closed during a long scene
# read: a generated scene of MB megabytes is opened and converted by the
# scene reader, the window closed SECONDS after the click, and the time from
# the close to the process's end is printed for each SECONDS.
#
#   bench/gui/close_timing.sh [BUILD_DIR] [MB] [SECONDS...]   (default: build 300 0.5 1 2)
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
mb="${2:-300}"
shift $(( $# >= 2 ? 2 : $# ))
delays=("$@")
[ ${#delays[@]} -gt 0 ] || delays=(0.5 1 2)

source "$(dirname "$0")/../../tools/xvfb.sh"
wrml_timing_session

for kind in scene scene-one-shape; do
  file="$work/$kind.wrl"
  "$build/bench/generate_model" "$kind" "$mb" "$file"
  echo "model: $kind, $(stat -c %s "$file") bytes; X server $DISPLAY (Xvfb)"
  for delay in "${delays[@]}"; do
    "$build/bench/gui/window_timing" close "$file" "$delay" > "$work/line"
    ended=$(date +%s%N)
    closed=$(sed -n 's/.*close_ns=\([0-9]*\).*/\1/p' "$work/line")
    converting=$(sed -n 's/.*converting=\([01]\).*/\1/p' "$work/line")
    [ "$converting" = 1 ] || { echo "  closed ${delay} s after the click: the run had ended already"; continue; }
    echo "  closed ${delay} s after the click, mid-run: the program ended $(( (ended - closed) / 1000000 )) ms later"
  done
  rm -f "$file"
done
