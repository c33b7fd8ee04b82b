#!/bin/sh
# The package's file types and desktop entry as the desktop sees them once
# it is installed: the MIME database rebuilt with our package beside
# freedesktop.org's, then GIO (GTK's file managers) and xdg-mime (xdg-open)
# asked what a model is, by its name and by its content, and which program
# opens it.
#   file_types_test.sh UNPACKED_DIR
set -eu
unpacked=$1
for tool in gio xdg-mime mimetype update-mime-database update-desktop-database; do
  command -v $tool >/dev/null || { echo "$tool is missing (tools/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
share=$work/share
mkdir -p "$share/mime/packages" "$share/applications" "$work/home" "$work/config" "$work/models"
# Only this tree, and no user's own choices.
export XDG_DATA_DIRS="$share" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"
export HOME="$work/home" PATH="$unpacked/usr/bin:$PATH"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID 2>/dev/null || true
# What dpkg's triggers of shared-mime-info and desktop-file-utils do on installing.
cp /usr/share/mime/packages/freedesktop.org.xml "$unpacked/usr/share/mime/packages/wrmltolumivex.xml" \
  "$share/mime/packages/"
update-mime-database "$share/mime"
cp "$unpacked/usr/share/applications/wrmltolumivex.desktop" "$share/applications/"
update-desktop-database "$share/applications"

m=$work/models
printf '#VRML V2.0 utf8\nShape {}\n' >"$m/model.wrl"
printf '#VRML V2.0 utf8\nShape {}\n' | gzip -n >"$m/model.wrz"
printf '#VRML V2.0 utf8\nShape {}\n' >"$m/vrml2-without-ending"
printf '#VRML V1.0 ascii\nSeparator {}\n' >"$m/vrml1-without-ending"
printf '#X3D V3.3 utf8\nPROFILE Interchange\n' >"$m/model.x3dv"
printf '#X3D V3.3 utf8\nPROFILE Interchange\n' | gzip -n >"$m/model.x3dvz"
printf '#X3D V3.3 utf8\nPROFILE Interchange\n' >"$m/x3d-classic-without-ending"
x3d='<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE X3D PUBLIC "ISO//Web3D//DTD X3D 3.3//EN" "x3d-3.3.dtd">\n<X3D profile="Interchange" version="3.3"><Scene/></X3D>\n'
printf "$x3d" >"$m/model.x3d"
printf "$x3d" | gzip -n >"$m/model.x3dz"
printf "$x3d" >"$m/x3d-xml-without-ending"
printf '<?xml version="1.0"?>\n<X3D profile="Interchange" version="4.0"><Scene/></X3D>\n' >"$m/x3d-xml-no-doctype"
printf 'OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n' >"$m/model.off"
ply_header='ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n'
printf "$ply_header" >"$m/model.ply"
head -c 36 /dev/zero >>"$m/model.ply"
printf "$ply_header" >"$m/ply-without-ending"
head -c 36 /dev/zero >>"$m/ply-without-ending"
printf '# exported\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$m/model.obj"
stl='solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n'
printf "$stl" >"$m/model.stl"
printf "$stl" >"$m/stl-ascii-without-ending"
# Binary: an 80-byte header, a count of 1, one facet of 50 bytes.
{ head -c 80 /dev/zero; printf '\001\000\000\000'; head -c 50 /dev/zero; } >"$m/binary.stl"

status=0
while read -r file type; do
  by_gio=$(gio info -a standard::content-type "$m/$file" | sed -n 's/^ *standard::content-type: //p')
  by_xdg=$(xdg-mime query filetype "$m/$file")
  if [ "$by_gio" = "$type" ] && [ "$by_xdg" = "$type" ]; then
    echo "ok: $file is $type"
  else
    echo "FAILED: $file: GIO says $by_gio, xdg-mime $by_xdg, not $type"
    status=1
  fi
done <<EOF_TYPES
model.wrl model/vrml
model.wrz model/vrml
vrml2-without-ending model/vrml
vrml1-without-ending model/vrml
model.x3dv model/x3d+vrml
model.x3dvz model/x3d+vrml
x3d-classic-without-ending model/x3d+vrml
model.x3d model/x3d+xml
model.x3dz model/x3d+xml
x3d-xml-without-ending model/x3d+xml
x3d-xml-no-doctype model/x3d+xml
model.off model/x-off
model.ply model/x-ply
ply-without-ending model/x-ply
model.obj model/obj
model.stl model/stl
stl-ascii-without-ending model/stl
binary.stl model/stl
EOF_TYPES

# Every type the entry claims opens in the window by default.
types=$(sed -n 's/^MimeType=//p' "$share/applications/wrmltolumivex.desktop" | tr ';' ' ')
[ -n "$types" ] || { echo "FAILED: the desktop entry claims no MIME type"; status=1; }
for type in $types; do
  by_xdg=$(xdg-mime query default "$type")
  by_gio=$(gio mime "$type" | sed -n 's/^Default application for .*: //p')
  if [ "$by_xdg" = wrmltolumivex.desktop ] && [ "$by_gio" = wrmltolumivex.desktop ]; then
    echo "ok: $type opens with wrmltolumivex.desktop"
  else
    echo "FAILED: $type opens with \"$by_xdg\" by xdg-mime, \"$by_gio\" by GIO"
    status=1
  fi
done
exit $status
