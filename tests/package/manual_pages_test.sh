#!/bin/sh
# Each manual holds every line of prose its .h2m adds: help2man reads a line
# that starts with "/" as a place to put text, and drops it without a word.
#   manual_pages_test.sh UNPACKED_DIR H2M...   (each H2M named after its program)
set -eu
unpacked=$1
shift
for h2m in "$@"; do
  name=$(basename "$h2m" .h2m)
  page="$unpacked/usr/share/man/man1/$name.1.gz"
  [ -f "$page" ] || { echo "no manual $page"; exit 1; }
  text=$(gzip -dc "$page")
  # Prose: the lines after the first [section], neither requests nor sections.
  sed -n '/^\[/,$p' "$h2m" | grep -v '^\[' | grep -v '^\.' | grep -v '^$' | while IFS= read -r line; do
    printf '%s\n' "$text" | grep -qF -- "$line" || { echo "$name(1) lacks a line of $h2m: $line"; exit 1; }
  done
  echo "$name(1) holds every line of $(basename "$h2m")"
done
