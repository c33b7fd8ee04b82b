#!/usr/bin/env bash
# The scene reader end to end against VTK's VRML importer, in the same run and
# on the same file: a generated VRML97 scene of about 1 M triangles.
#   ours: wrml2lumivex --reader scene -o OUT MODEL, a fresh process each run
#         (reading, decoding, parsing, flattening, writing the script);
#   VTK:  vtkVRMLImporter's Read() alone, timed inside Python (python3-vtk9),
#         so neither Python's start nor VTK's import is counted against it.
# The model is read once first so both take it from the page cache.
# Usage: bench/scene_vs_vtk.sh [BUILD_DIR] [MB] [RUNS]   (default: build 43 7)
set -euo pipefail
build="${1:-build}"
mb="${2:-43}"
runs="${3:-7}"
python=/usr/bin/python3
if ! "$python" -c 'import vtk' 2>/dev/null; then
  echo "VTK's Python module is missing: apt-get install python3-vtk9" >&2
  exit 2
fi
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
model="$data/scene.wrl"
"$build/bench/generate_model" scene "$mb" "$model"
cat "$model" >/dev/null

ours=()
for _ in $(seq "$runs"); do
  rm -f "$data/out.txt"
  sync
  ours+=("$( { /usr/bin/time -f '%e' "$build/src/cli/wrml2lumivex" --reader scene --quiet \
               -o "$data/out.txt" "$model"; } 2>&1 | tail -n 1)")
done
triangles=$(grep -c '^f ' "$data/out.txt")
vtk=$("$python" - "$model" "$runs" <<'PY'
import sys, time
import vtk
times = []
for _ in range(int(sys.argv[2])):
    importer = vtk.vtkVRMLImporter()
    importer.SetFileName(sys.argv[1])
    start = time.perf_counter()
    importer.Read()
    times.append(time.perf_counter() - start)
print(" ".join("%.3f" % t for t in times))
PY
)
median() { tr ' ' '\n' | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
best() { tr ' ' '\n' | sort -n | head -n 1; }
ours_median=$(echo "${ours[*]}" | median)
vtk_median=$(echo "$vtk" | median)
awk -v s="$(stat -c %s "$model")" -v n="$triangles" -v ob="$(echo "${ours[*]}" | best)" -v om="$ours_median" \
    -v vb="$(echo "$vtk" | best)" -v vm="$vtk_median" 'BEGIN {
  printf "scene %.1f MB, %d triangles\n", s / 1e6, n
  printf "wrml2lumivex --reader scene: best %.3f s, median %.3f s\n", ob, om
  printf "vtkVRMLImporter.Read():      best %.3f s, median %.3f s\n", vb, vm
  printf "ours is %.1f x faster (medians), %.1f x (best runs)\n", vm / om, vb / ob
}'
