#!/bin/sh
# Each folder of src/ is a layer that may include only the layers below it,
# so that, say, geometry never reaches into a parser. Prints every include
# that reaches upward or sideways and fails when there is one.
#   tests/layers_test.sh SRC_DIR
src=${1:?usage: layers_test.sh SRC_DIR}
cd "$src" || exit 2

allowed() {
  case "$1" in
    core) echo "core" ;;
    io|script|geometry) echo "core $1" ;;
    formats) echo "core io script geometry formats" ;;
    formats/line_layout) echo "core io script geometry formats formats/line_layout" ;;
    formats/vrml) echo "core io script geometry formats formats/vrml" ;;
    formats/*) echo "core io script geometry formats formats/vrml $1" ;;
    engine) echo "core io script geometry formats formats/line_layout formats/vrml formats/vrml97 formats/vrml1 engine" ;;
    cli) echo "core io script engine cli" ;;
    preview) echo "core script preview" ;;
    *) echo "*" ;;
  esac
}

status=0
for file in $(find core io script geometry formats engine cli preview -name '*.h' -o -name '*.cpp' | sort); do
  folder=$(dirname "$file")
  layers=$(allowed "$folder")
  for target in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
    case "$target" in */*) ;; *) continue ;; esac
    layer=$(dirname "$target")
    ok=0
    for a in $layers; do [ "$a" = "$layer" ] && ok=1; done
    if [ $ok = 0 ]; then
      echo "$file includes $target: $folder may use only $layers"
      status=1
    fi
  done
done
[ $status = 0 ] && echo "every include names a layer below its own"
exit $status
