#!/usr/bin/env bash
# One generated scene of about 1 M triangles written in both encodings of
# X3D (the classic one, as VRML97, and XML), each converted end to end by
# the command in fresh processes (reading, decoding, parsing, flattening,
# writing the script), and the XML file imported by Blender's X3D importer
# in the same run. Prints the medians, the XML reader's time over the
# classic one's, and each reader's peak memory over its file's size.
#   ours:    wrml2lumivex --reader scene --quiet -o OUT MODEL, /usr/bin/time's
#            elapsed time and peak resident set;
#   Blender: bpy.ops.import_scene.x3d alone, timed inside Blender (blender -b),
#            so neither Blender's start nor the add-on's loading counts.
# Usage: bench/x3d_vs_classic.sh [BUILD_DIR] [MB] [RUNS]   (default: build 41 5)
set -euo pipefail
build="${1:-build}"
mb="${2:-41}"
runs="${3:-5}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
"$build/bench/generate_model" scene "$mb" "$data/scene.wrl"
"$build/bench/generate_model" scene-x3d "$mb" "$data/scene.x3d"
cat "$data/scene.wrl" "$data/scene.x3d" >/dev/null

median() { tr ' ' '\n' | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
declare -A seconds kib
for model in scene.wrl scene.x3d; do
  times=() peaks=()
  for _ in $(seq "$runs"); do
    rm -f "$data/$model.out"
    read -r t m < <({ /usr/bin/time -f '%e %M' "$build/src/cli/wrml2lumivex" --reader scene --quiet \
                        -o "$data/$model.out" "$data/$model"; } 2>&1 | tail -n 1)
    times+=("$t") peaks+=("$m")
  done
  seconds[$model]=$(echo "${times[*]}" | median)
  kib[$model]=$(echo "${peaks[*]}" | median)
done
if ! cmp -s "$data/scene.wrl.out" "$data/scene.x3d.out"; then
  echo "the two encodings gave different scripts" >&2
  exit 1
fi
triangles=$(grep -c '^f ' "$data/scene.x3d.out")

blender_line="Blender: not installed (apt-get install blender)"
if command -v blender >/dev/null; then
  cat >"$data/import.py" <<'PY'
import builtins, sys, time
import bpy
# Blender 3.4's importer opens its file with mode "rU", which Python 3.11 refuses.
_open = builtins.open
builtins.open = lambda file, mode="r", *a, **k: _open(file, mode.replace("U", ""), *a, **k)
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.preferences.addon_enable(module="io_scene_x3d")
start = time.perf_counter()
bpy.ops.import_scene.x3d(filepath=sys.argv[sys.argv.index("--") + 1])
took = time.perf_counter() - start
triangles = 0
for o in bpy.data.objects:
    if o.type == "MESH":
        o.data.calc_loop_triangles()
        triangles += len(o.data.loop_triangles)
print("IMPORTED %.3f %d" % (took, triangles))
PY
  read -r _ b_seconds b_triangles < <(blender -b --factory-startup --python "$data/import.py" -- "$data/scene.x3d" 2>&1 |
                                      grep '^IMPORTED')
  blender_line=$(printf "Blender 3.4 import_scene.x3d (import alone): %.3f s, %d triangles" "$b_seconds" "$b_triangles")
fi

awk -v sw="$(stat -c %s "$data/scene.wrl")" -v sx="$(stat -c %s "$data/scene.x3d")" -v n="$triangles" \
    -v tw="${seconds[scene.wrl]}" -v tx="${seconds[scene.x3d]}" -v mw="${kib[scene.wrl]}" -v mx="${kib[scene.x3d]}" 'BEGIN {
  printf "one scene, %d triangles: classic %.1f MB, XML %.1f MB; the same script from both\n", n, sw / 1e6, sx / 1e6
  printf "classic (.wrl): %.3f s, peak %.1f MiB = %.2f x its file\n", tw, mw / 1024, mw * 1024 / sw
  printf "XML (.x3d):     %.3f s, peak %.1f MiB = %.2f x its file\n", tx, mx / 1024, mx * 1024 / sx
  printf "XML over classic: %.2f x the time\n", tx / tw
}'
echo "$blender_line"
