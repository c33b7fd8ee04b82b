#!/bin/sh
# fuzz_convert reads an options byte and a cut byte before the text, so its
# seeds from tests/data are made here, at test time, from the fixtures
# themselves: each file of each case folder, once per option set.
#   convert_seeds.sh OUTDIR TREE...
set -eu
out=$1
shift
rm -rf "$out"
mkdir -p "$out"
for tree in "$@"; do
  for file in "$tree"/*/*; do
    # The expected outputs are not inputs.
    case $file in *.expected | *.warnings.txt) continue ;; esac
    name=$(basename "$(dirname "$file")")-$(basename "$file")
    # No group, smooth faces; group and flat faces; the same on two threads.
    for options in 000 003 007; do
      printf "\\$options\\001" | cat - "$file" >"$out/$name-$options"
    done
  done
done
