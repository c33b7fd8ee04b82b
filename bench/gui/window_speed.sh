#!/usr/bin/env bash
# The window as a user sees it, on a real X server (its own Xvfb), against
# gzip -1 over the same file in the same run.
#
#   bench/gui/window_speed.sh [BUILD_DIR] [MB] [READER]   (default: build 32 lines)
#
# For RUNS rounds (default 5) it times, each in a fresh process:
#   - gzip -1 -c FILE > /dev/null;
#   - Open: from the program's start to the text drawn in Memo1;
#   - Convert: from the click to the script and the row counter drawn;
# then prints the medians, Open and Convert over gzip, the peak memory over
# the file's size, the longest event-loop stall and the progress bar's repaints.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
mb="${2:-32}"
reader="${3:-lines}"
runs="${RUNS:-5}"
kind=layout
[ "$reader" = scene ] && kind=scene

source "$(dirname "$0")/../../tools/xvfb.sh"
wrml_timing_session

file="$work/model.wrl"
"$build/bench/generate_model" "$kind" "$mb" "$file"
bytes=$(stat -c %s "$file")
echo "model: $kind, $bytes bytes; $runs rounds; X server $DISPLAY (Xvfb)"

seconds_since() { echo "$(( $(date +%s%N) - $1 ))" | awk '{ printf "%.3f", $1 / 1e9 }'; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }

: > "$work/gzip"; : > "$work/open"; : > "$work/convert"
for round in $(seq "$runs"); do
  start=$(date +%s%N)
  gzip -1 -c "$file" > /dev/null
  seconds_since "$start" >> "$work/gzip"
  echo >> "$work/gzip"
  WRML_START_NS=$(date +%s%N) "$build/bench/gui/window_timing" open "$file" > "$work/line"
  field open_s < "$work/line" >> "$work/open"
  "$build/bench/gui/window_timing" convert "$file" "$reader" > "$work/line"
  cat "$work/line" >> "$work/convert"
  echo "round $round: gzip $(tail -n1 "$work/gzip") s, open $(tail -n1 "$work/open") s," \
       "convert $(field convert_s < "$work/line") s, peak $(field peak_MiB < "$work/line") MiB," \
       "stall $(field stall_s < "$work/line") s, bar paints $(field bar_paints < "$work/line")"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
gzip_s=$(median < "$work/gzip")
open_s=$(median < "$work/open")
convert_s=$(field convert_s < "$work/convert" | median)
peak=$(field peak_MiB < "$work/convert" | median)
stall=$(field stall_s < "$work/convert" | median)
awk -v g="$gzip_s" -v o="$open_s" -v c="$convert_s" -v p="$peak" -v s="$stall" -v b="$bytes" 'BEGIN {
  printf "medians: gzip -1 %.3f s, Open %.3f s (%.2f x gzip), Convert %.3f s (%.2f x gzip)\n", g, o, o / g, c, c / g
  printf "peak memory (Open + Convert) %.0f MiB = %.2f x the file; longest stall during Convert %.3f s\n", p, p * 1048576 / b, s
}'
