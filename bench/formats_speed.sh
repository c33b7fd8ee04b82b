#!/usr/bin/env bash
# Times the converter from file to script on one generated model of 1 M
# triangles in 1000 objects and six colours, in every form it reads, each in
# fresh processes, beside the importers people use for those formats: assimp
# (raw import, `assimp info -r`), Blender's importer and open3d, where they
# read the format and are installed. Ours is the command's whole run, reading
# and writing included; theirs is the import alone (Blender's and open3d's
# timed inside the process, without its start-up). Best of RUNS runs.
#   bench/formats_speed.sh BUILD_DIR [FOLDER] [RUNS]
set -euo pipefail
build="${1:?usage: formats_speed.sh BUILD_DIR [FOLDER] [RUNS]}"
folder="${2:-$(mktemp -d)}"
runs="${3:-3}"
command="$build/src/cli/wrml2lumivex"
[ -f "$folder/model.stl" ] || "$build/bench/make_model_forms" "$folder" 1000 1000
here="$(cd "$(dirname "$0")" && pwd)"

# Best wall time (s) and its peak memory (MB) of a command, as "T M".
best() {
  local t m bt=999999 bm=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$folder/time.txt" -f "%e %M" "$@" > /dev/null 2>&1 || { echo "- -"; return; }
    read -r t m < "$folder/time.txt"
    if awk "BEGIN { exit !($t < $bt) }"; then bt=$t; bm=$((m / 1024)); fi
  done
  echo "$bt $bm"
}
# Best of an importer's own timer, which prints "IMPORT seconds".
best_inner() {
  local t bt=999999
  for _ in $(seq "$runs"); do
    t=$("$@" 2>/dev/null | sed -n 's/^IMPORT //p' | tail -1)
    [ -n "$t" ] || { echo "-"; return; }
    if awk "BEGIN { exit !($t < $bt) }"; then bt=$t; fi
  done
  printf '%.2f\n' "$bt"
}

printf '| file | MB | ours s | ours peak MB | × file | assimp s | Blender s | open3d s | fastest / ours |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for file in model.wrl model.x3d model.obj model.stl model-ascii.stl model.ply model-ascii.ply model-be.ply model.off; do
  path="$folder/$file"
  [ -f "$path" ] || continue
  mb=$(awk "BEGIN { printf \"%.1f\", $(stat -c %s "$path") / 1048576 }")
  read -r ours peak < <(best "$command" --reader model "$path" -o "$folder/out.txt")
  if [ "$ours" = - ]; then
    printf '| %s | %s | fails | | | | | | |\n' "$file" "$mb"
    continue
  fi
  assimp_s=-; blender_s=-; open3d_s=-
  if command -v assimp > /dev/null; then
    read -r assimp_s _ < <(best assimp info "$path" -r -s)
  fi
  case "$file" in
    *.obj|*.stl|*.ply)
      if command -v blender > /dev/null; then
        blender_s=$(best_inner blender -b --factory-startup --python "$here/import_with_blender.py" -- "$path")
      fi ;;
  esac
  if /usr/bin/python3 -c "import open3d" 2> /dev/null; then
    case "$file" in
      *.obj|*.stl|*.ply|*.off) open3d_s=$(best_inner /usr/bin/python3 "$here/import_with_open3d.py" "$path") ;;
    esac
  fi
  fastest=$(printf '%s\n' "$assimp_s" "$blender_s" "$open3d_s" | { grep -v "^-$" || true; } | sort -g | head -1)
  ratio=-
  [ -n "$fastest" ] && ratio=$(awk "BEGIN { printf \"%.1f ×\", $fastest / $ours }")
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$file" "$mb" "$ours" "$peak" \
    "$(awk "BEGIN { printf \"%.1f\", $peak / $mb }")" "$assimp_s" "$blender_s" "$open3d_s" "$ratio"
done
