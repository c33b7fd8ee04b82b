#!/bin/sh
# The packaged desktop entry, AppStream metadata and MIME package, each
# checked by its own format's validator.
#   desktop_files_test.sh UNPACKED_DIR
set -eu
share=$1/usr/share
status=0
check() { # NAME COMMAND...: runs it, shows its output, counts a failure
  name=$1
  shift
  if out=$("$@" 2>&1); then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    status=1
  fi
  [ -z "$out" ] || printf '%s\n' "$out"
}

check "desktop-file-validate" desktop-file-validate "$share/applications/wrmltolumivex.desktop"
check "appstreamcli validate --no-net" appstreamcli validate --no-net --pedantic "$share"/metainfo/*.metainfo.xml
# The format of shared-mime-info packages is the DTD inside freedesktop.org's own.
dtd=$(mktemp)
trap 'rm -f "$dtd"' EXIT
sed -n '/<!DOCTYPE mime-info \[/,/^]>/p' /usr/share/mime/packages/freedesktop.org.xml | sed '1d;$d' >"$dtd"
[ -s "$dtd" ] || { echo "no DTD found in /usr/share/mime/packages/freedesktop.org.xml"; exit 1; }
check "xmllint against shared-mime-info's DTD" xmllint --noout --dtdvalid "$dtd" "$share/mime/packages/wrmltolumivex.xml"
# The entry names the icon and the metadata names the entry.
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -f "$share/icons/hicolor/$size/apps/wrmltolumivex.png" ] || { echo "FAILED: no $size icon"; status=1; }
done
[ -f "$share/icons/hicolor/scalable/apps/wrmltolumivex.svg" ] || { echo "FAILED: no scalable icon"; status=1; }
grep -q '<launchable type="desktop-id">wrmltolumivex.desktop</launchable>' "$share"/metainfo/*.metainfo.xml ||
  { echo "FAILED: the metadata does not launch wrmltolumivex.desktop"; status=1; }
exit $status
