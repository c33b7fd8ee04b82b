#!/usr/bin/env bash
# Writes what the command makes of every model in the repository's tests, and
# of generated models, with each reader and both option sets: the script, the
# messages and the exit status, one file each. Two snapshots taken before and
# after a change to the engine compare with `diff -r`.
#   tools/output_snapshot.sh PROGRAM OUTDIR [FOLDER...]
# FOLDERs add the models below them (the real-world files the scene tests
# fetch into BUILD/tests/scene/debian-wrl/unpacked, say).
set -euo pipefail
program=$(realpath "$1")
out=$2
shift 2
extra=()
for folder in "$@"; do extra+=("$(realpath "$folder")"); done
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT

# Generated models, when the benchmark generator is built beside the program.
generator=$(dirname "$program")/../../bench/generate_model
if [ -x "$generator" ]; then
  for kind in layout layout-one-shape scene; do "$generator" "$kind" 3 "$generated/generated_$kind.wrl"; done
fi

cd "$top"
models=$( { find tests fuzz -type f \( -name '*.wrl' -o -name '*.wrz' -o -name '*.gz' -o -name '*.x3dv' -o -name '*.vrml' \) ;
            find tests/fuzz -type f ! -name '*.*' ; find "$generated" -type f ;
            for folder in "${extra[@]}"; do find "$folder" -type f \( -iname '*.wrl' -o -iname '*.wrz' -o -iname '*.wrl.gz' \); done ; } | sort -u)
count=0
while IFS= read -r model; do
  [ -n "$model" ] || continue
  name=$(printf '%s' "${model#"$top"/}" | tr '/' '_')
  [[ $model == "$generated"/* ]] && name=$(basename "$model")
  for folder in "${extra[@]}"; do [[ $model == "$folder"/* ]] && name=$(printf '%s' "${model#"$folder"/}" | tr '/ ' '__'); done
  for reader in lines scene; do
    for opts in default no-group-flat; do
      args=(--reader "$reader")
      [ "$opts" = no-group-flat ] && args+=(--no-group --smooth-faces no)
      base="$out/$name.$reader.$opts"
      # From the model's folder, so that messages name it as the user would.
      status=0
      (cd "$(dirname "$model")" && "$program" "${args[@]}" "$(basename "$model")") >"$base.out" 2>"$base.err" || status=$?
      echo "$status" >"$base.status"
      count=$((count + 1))
    done
  done
done <<<"$models"
# Standard input, and text that is not a model.
printf '#VRML V2.0 utf8\nShape { geometry Box {} }\n' | "$program" --reader scene >"$out/stdin.scene.out" 2>"$out/stdin.scene.err" || echo $? >"$out/stdin.scene.status"
printf '\0\1\2binary' >"$generated/binary.bin"
for reader in lines scene; do
  status=0; "$program" --reader "$reader" "$generated/binary.bin" >"$out/binary.$reader.out" 2>"$out/binary.$reader.err.raw" || status=$?
  sed "s|$generated|GENERATED|g" "$out/binary.$reader.err.raw" >"$out/binary.$reader.err"; rm "$out/binary.$reader.err.raw"
  echo "$status" >"$out/binary.$reader.status"
  status=0; "$program" --reader "$reader" "$generated/missing.wrl" >"$out/missing.$reader.out" 2>"$out/missing.$reader.err.raw" || status=$?
  sed "s|$generated|GENERATED|g" "$out/missing.$reader.err.raw" >"$out/missing.$reader.err"; rm "$out/missing.$reader.err.raw"
  echo "$status" >"$out/missing.$reader.status"
done
echo "$count runs into $out"
