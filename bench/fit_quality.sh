#!/usr/bin/env bash
# How close `wrml2lumivex --max-rows N` stays to the full model, next to
# MeshLab's Quadric Edge Collapse Decimation to the same triangle count, on the
# real models from Debian's packages that the scene tests fetch (those whose
# plain script has 40 000 to 400 000 rows), and on any MODEL given, and
# meshoptimizer alone on the model merged into one mesh (bench/
# fit_merged_reference, where built). Prints a Markdown table;
# bench/fit_quality.py has the measure. Exits non-zero only
# when a program fails, not when a figure misses.
# Models of 10 000 rows and more but under 40 000 get a table of their own,
# each fitted to half its rows (WRML_FIT_SMALLER_FROM=0 leaves them out).
# The scene reader reads them (WRML_FIT_READER=auto picks as the command does).
# Usage: bench/fit_quality.sh [BUILD_DIR] [BUDGET] [MODEL...]   (default: build 30000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
budget="${2:-30000}"
shift 2 || shift $#
python=/usr/bin/python3
cli="$build/src/cli/wrml2lumivex"

[ -x "$cli" ] || { echo "no $cli: cmake --build $build --target wrml2lumivex" >&2; exit 2; }
"$python" -c 'import open3d, numpy' 2>/dev/null ||
  { echo "open3d is missing for $python: apt-get install python3-open3d" >&2; exit 2; }
for tool in meshlabserver Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install meshlab xvfb" >&2; exit 2; }
done

# Where the scene tests keep them; fetched here when this build has none yet.
wrl="$build/tests/scene/debian-wrl"
sh "$root/tests/scene/fetch_debian_wrl.sh" "$wrl" >&2
models=()
if [ -f "$wrl/unpacked/.complete" ]; then
  while IFS= read -r -d '' f; do models+=("$f"); done < <(
    find "$wrl/unpacked" -type f \( -iname '*.wrl' -o -iname '*.wrl.gz' -o -iname '*.wrz' \
      -o -iname '*.x3dv' -o -iname '*.x3dv.gz' \) -print0 | sort -z)
else
  echo "no Debian models: $(cat "$wrl/status" 2>/dev/null || echo unknown)" >&2
fi
models+=("$@")
[ ${#models[@]} -gt 0 ] || { echo "no models to measure" >&2; exit 1; }

# meshlabserver needs an X server even to run a filter script.
# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"
wrml_xvfb_pid=""
trap '[ -n "$wrml_xvfb_pid" ] && kill "$wrml_xvfb_pid" 2>/dev/null' EXIT
wrml_start_xvfb

# meshoptimizer alone on the merged model, where this build has the tool.
reference=()
[ -x "$build/bench/fit_merged_reference" ] && reference=(--merged-reference "$build/bench/fit_merged_reference")
"$python" "$root/bench/fit_quality.py" --cli "$cli" --reader "${WRML_FIT_READER:-scene}" --budget "$budget" \
  --smaller-from "${WRML_FIT_SMALLER_FROM:-10000}" "${reference[@]}" "${models[@]}"
