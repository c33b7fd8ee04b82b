#!/bin/sh
# Makes the Debian package as a user would (cpack -G DEB in the build folder)
# and unpacks it for the tests after it. The README's pages (every .md of
# DOCS_DIR) are beside it, as the README links them.
#   make_deb.sh BUILD_DIR DEB UNPACKED_DIR DOCS_DIR
set -eu
build=$1 deb=$2 unpacked=$3 docs=$4
rm -f "$deb"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
[ -f "$deb" ] || { echo "cpack made no $deb:"; cat "$build/cpack.log"; exit 1; }
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
doc="$unpacked/usr/share/doc/wrmltolumivex"
for page in "$docs"/*.md; do
  shipped="$doc/docs/$(basename "$page").gz"
  [ -f "$shipped" ] || { echo "the package lacks $(basename "$page") beside the README:"; find "$doc"; exit 1; }
  gzip -dc "$shipped" | cmp -s - "$page" || { echo "$shipped is not $page"; exit 1; }
done
echo "made $deb:"
dpkg-deb -f "$deb" Package Version Architecture Depends
