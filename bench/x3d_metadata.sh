#!/usr/bin/env bash
# A scene of SHAPES one-triangle shapes, each Transform with a
# MetadataString of its own, in both encodings, converted end to end by the
# command in fresh processes. Metadata that holds no DEF is passed over, so
# it should cost about what it did when all metadata was; give a second
# build to compare with. Prints the median time and peak memory per build and file.
# Usage: bench/x3d_metadata.sh [BUILD_DIR] [SHAPES] [RUNS] [OTHER_BUILD_DIR]   (default: build 200000 5)
set -euo pipefail
builds=("${1:-build}")
shapes="${2:-200000}"
runs="${3:-5}"
[ -n "${4:-}" ] && builds+=("$4")
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
awk -v n="$shapes" 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Interchange\" version=\"3.3\"><Scene>"
  for (i = 0; i < n; ++i)
    printf "<Transform translation=\"%d 0 0\"><MetadataString name=\"id\" value=\x27\"part %d\"\x27/><Shape><Appearance><Material diffuseColor=\"1 0 0\"/></Appearance><IndexedFaceSet coordIndex=\"0 1 2 -1\"><Coordinate point=\"0 0 0, 1 0 0, 0 1 0\"/></IndexedFaceSet></Shape></Transform>\n", i, i
  print "</Scene></X3D>" }' >"$data/many.x3d"
awk -v n="$shapes" 'BEGIN {
  print "#X3D V3.3 utf8\nPROFILE Interchange"
  for (i = 0; i < n; ++i)
    printf "Transform { translation %d 0 0 metadata MetadataString { name \"id\" value [ \"part %d\" ] } children Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } } }\n", i, i
}' >"$data/many.x3dv"

median() { tr ' ' '\n' | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
for model in many.x3d many.x3dv; do
  for build in "${builds[@]}"; do
    times=() peaks=()
    for _ in $(seq "$runs"); do
      read -r t m < <({ /usr/bin/time -f '%e %M' "$build/src/cli/wrml2lumivex" --reader scene --quiet \
                          -o "$data/out.txt" "$data/$model"; } 2>&1 | tail -n 1)
      times+=("$t") peaks+=("$m")
    done
    printf '%-10s %-30s median %s s, peak %s MiB\n' "$model" "$build" "$(echo "${times[*]}" | median)" \
      "$(( $(echo "${peaks[*]}" | median) / 1024 ))"
  done
done
