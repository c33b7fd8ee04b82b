#!/usr/bin/env bash
# How soon a cancel stops a scene conversion of a large model: generated
# scenes of MB megabytes (many shapes, and one shape of millions of faces),
# converted by the scene reader from the file and cancelled every STEP
# seconds into the run, each in a fresh process; prints the median and the
# longest time from the cancel to convert()'s return.
#
#   bench/cancel_speed.sh [BUILD_DIR] [MB] [STEP]   (default: build 300 0.1)
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
mb="${2:-300}"
step="${3:-0.1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for kind in scene scene-one-shape; do
  file="$work/$kind.wrl"
  "$build/bench/generate_model" "$kind" "$mb" "$file"
  start=$(date +%s%N)
  "$build/src/cli/wrml2lumivex" --reader scene "$file" -o /dev/null
  whole=$(( ($(date +%s%N) - start) / 1000000 ))
  : > "$work/ms"
  at=$step
  while awk -v a="$at" -v w="$whole" 'BEGIN { exit !(a * 1000 < w * 0.9) }'; do
    { "$build/bench/cancel_timing" "$file" "$at" || true; } | sed -n 's/.*returned \([0-9.]*\) ms.*/\1/p' >> "$work/ms"
    at=$(awk -v a="$at" -v s="$step" 'BEGIN { print a + s }')
  done
  sort -n "$work/ms" | awk -v kind="$kind" -v bytes="$(stat -c %s "$file")" -v whole="$whole" '
    { v[NR] = $1 }
    END { printf "%s, %d bytes, converted whole in %d ms: %d cancels, median %.1f ms, longest %.1f ms\n",
                 kind, bytes, whole, NR, v[int((NR + 1) / 2)], v[NR] }'
  rm -f "$file"
done
