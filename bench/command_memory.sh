#!/usr/bin/env bash
# Peak memory and time of wrml2lumivex against input size, for both readers,
# and for a line-layout model that is one shape, whose point and index lists
# become single lines of about half the file each.
# Usage: bench/command_memory.sh [BUILD_DIR] [SIZES_MB...]   (default: build 32 128 256)
set -euo pipefail
build="${1:-build}"
shift || true
sizes=("${@:-32 128 256}")
# shellcheck disable=SC2206
sizes=(${sizes[*]})
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

printf '%-17s %8s %10s %10s %8s\n' model "input MB" "seconds" "peak MiB" "x input"
for kind in layout layout-one-shape scene; do
  reader=lines
  [ "$kind" = scene ] && reader=scene
  for mb in "${sizes[@]}"; do
    file="$data/$kind-$mb.wrl"
    "$build/bench/generate_model" "$kind" "$mb" "$file"
    size=$(stat -c %s "$file")
    out=$( { /usr/bin/time -f '%e %M' "$build/src/cli/wrml2lumivex" --reader "$reader" --quiet \
              -o /dev/null "$file"; } 2>&1 | tail -n 1)
    read -r secs kib <<<"$out"
    awk -v r="$kind" -v s="$size" -v t="$secs" -v k="$kib" \
      'BEGIN { printf "%-17s %8.1f %10.2f %10.1f %8.2f\n", r, s/1e6, t, k/1024, k*1024/s }'
    rm -f "$file"
  done
done
