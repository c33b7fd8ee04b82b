#!/bin/sh
# Makes the Debian package as a user would (cpack -G DEB in the build folder)
# and unpacks it for the tests after it.
#   make_deb.sh BUILD_DIR DEB UNPACKED_DIR
set -eu
build=$1 deb=$2 unpacked=$3
rm -f "$deb"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
[ -f "$deb" ] || { echo "cpack made no $deb:"; cat "$build/cpack.log"; exit 1; }
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
echo "made $deb:"
dpkg-deb -f "$deb" Package Version Architecture Depends
