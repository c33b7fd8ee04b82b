#!/usr/bin/env bash
# The command as a user runs it, file to file: wrml2lumivex -o OUT MODEL on a
# generated line-layout model, in a fresh process each run (the scene reader's
# figure, against VTK's importer, is bench/scene_vs_vtk.sh). The model is read once first so it comes from the page
# cache, as a file just exported or copied does; each run writes a new OUT,
# after a sync, so no earlier run's writeback competes with it.
# Usage: bench/command_speed.sh [BUILD_DIR] [MB] [RUNS]   (default: build 256 7)
set -euo pipefail
build="${1:-build}"
mb="${2:-256}"
runs="${3:-7}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
cli="$build/src/cli/wrml2lumivex"

measure() { # measure READER MODEL
  local reader="$1" model="$2" size times=() line
  size=$(stat -c %s "$model")
  cat "$model" >/dev/null
  for _ in $(seq "$runs"); do
    rm -f "$data/out.txt"
    sync
    line=$( { /usr/bin/time -f '%e %M' "$cli" --reader "$reader" --quiet -o "$data/out.txt" "$model"; } 2>&1 | tail -n 1)
    times+=("$line")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v r="$reader" -v s="$size" -v n="$runs" '
    { t[NR] = $1; if ($2 > peak) peak = $2 }
    END {
      med = t[int((n + 1) / 2)]
      printf "%-7s %8.1f MB  best %.3f s (%4.0f MB/s)  median %.3f s (%4.0f MB/s)  peak %.1f MiB\n",
             r, s / 1e6, t[1], s / 1e6 / t[1], med, s / 1e6 / med, peak / 1024
    }'
}

"$build/bench/generate_model" layout "$mb" "$data/layout.wrl"
measure lines "$data/layout.wrl"
rm -f "$data/layout.wrl"
