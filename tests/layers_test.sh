#!/bin/sh
# Each folder of src/ is a layer that may include only the layers below it,
# so that, say, geometry never reaches into a parser. Prints every include
# that reaches upward or sideways and fails when there is one.
#   tests/layers_test.sh SRC_DIR
src=${1:?usage: layers_test.sh SRC_DIR}
cd "$src" || exit 2

# Sets $layers to what files in folder $1 may include.
allowed() {
  case "$1" in
    core) layers="core" ;;
    io|script|geometry) layers="core $1" ;;
    fit) layers="core script fit" ;;
    formats) layers="core io script geometry formats" ;;
    formats/line_layout) layers="core io script geometry formats formats/line_layout" ;;
    formats/vrml) layers="core io script geometry formats formats/vrml" ;;
    # The XML encoding of X3D is read into the VRML97 reader's scene.
    formats/x3d_xml) layers="core io script geometry formats formats/vrml formats/vrml97 formats/x3d_xml" ;;
    formats/*) layers="core io script geometry formats formats/vrml $1" ;;
    engine) layers="core io script geometry formats formats/line_layout formats/vrml formats/vrml97 formats/vrml1 formats/x3d_xml formats/off formats/ply formats/stl formats/obj fit engine" ;;
    cli) layers="core io script fit engine cli" ;;
    preview) layers="core script preview" ;;
    *) layers="" ;;
  esac
}

found=$(grep -rHo '^#include "[^"]*/[^"]*"' core io script geometry formats fit engine cli preview --include='*.h' --include='*.cpp')
status=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  file=${line%%:*}
  target=${line#*\"}
  target=${target%\"}
  allowed "${file%/*}"
  case " $layers " in
    *" ${target%/*} "*) ;;
    *) echo "$file includes $target: ${file%/*} may use only $layers"; status=1 ;;
  esac
done <<EOF_LIST
$found
EOF_LIST
[ $status = 0 ] && echo "every include names a layer below its own"
exit $status
