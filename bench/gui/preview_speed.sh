#!/usr/bin/env bash
# The 3D preview as a user sees it, on a real X server (its own Xvfb) with
# Mesa's llvmpipe, at 800 x 600:
#
#   bench/gui/preview_speed.sh [BUILD_DIR] [MB]   (default: build 41, about 1 M triangles)
#
# Generates a scene model of MB megabytes and a small one (1 MB), then for
# RUNS rounds (default 5) runs build/bench/gui/preview_timing on each in a
# fresh process: the first frame from the press, frames per second while
# dragging to orbit and while held still, and the memory the preview added.
# Prints the medians, and the memory split into what any preview costs (the
# small model's) and what each further triangle costs.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
mb="${2:-41}"
runs="${RUNS:-5}"

source "$(dirname "$0")/../../tools/xvfb.sh"
wrml_timing_session
export LIBGL_ALWAYS_SOFTWARE=1

"$build/bench/generate_model" scene "$mb" "$work/large.wrl"
"$build/bench/generate_model" scene 1 "$work/small.wrl"

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for model in small large; do
  : > "$work/$model.runs"
  for round in $(seq "$runs"); do
    "$build/bench/gui/preview_timing" "$work/$model.wrl" scene 2>/dev/null >> "$work/$model.runs"
  done
done
cat "$work/large.runs"

for key in triangles first_frame_s orbit_fps still_fps added_MiB anon_at_first_frame_MiB file_at_first_frame_MiB \
    after_drawing_MiB coarse_triangles; do
  printf '%s: large %s, small %s\n' "$key" "$(field "$key" < "$work/large.runs" | median)" \
    "$(field "$key" < "$work/small.runs" | median)"
done
awk -v lt="$(field triangles < "$work/large.runs" | median)" -v st="$(field triangles < "$work/small.runs" | median)" \
    -v la="$(field added_MiB < "$work/large.runs" | median)" -v sa="$(field added_MiB < "$work/small.runs" | median)" \
    -v ld="$(field after_drawing_MiB < "$work/large.runs" | median)" -v sd="$(field after_drawing_MiB < "$work/small.runs" | median)" \
    'BEGIN {
       printf "memory: %.1f MiB for any preview; %.1f bytes per further triangle at the first frame, %.1f after drawing; %.1f bytes per triangle in all\n",
              sa, (la - sa) * 1048576 / (lt - st), (ld - sd) * 1048576 / (lt - st), la * 1048576 / lt
     }'
