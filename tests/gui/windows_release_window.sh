#!/bin/sh
# The Windows release archive with the window: made by cpack, its imports
# complete, and both programs run from where it is unpacked, in a Wine
# prefix of its own with no Qt on any path. The window is the real program
# on an X server of its own: it opens a model named beyond ASCII from its
# command line, and Convert then Copy put on the X clipboard the script the
# Linux window gives (Wine's clipboard bridge may turn CR LF into LF; the
# window's suite checks CR LF inside Windows). A picture of it is saved as
# BUILD_DIR/windows-window.png.
#
#   windows_release_window.sh BUILD_DIR WINE OBJDUMP SYSTEM_DLLS XVFB_SH MODEL EXPECTED_SCRIPT
set -eu
build=$1 wine=$2 objdump=$3 system_dlls=$4 xvfb_sh=$5 model=$6 expected=$7

cd "$build"
cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; exit 1; }
zip=$(ls wrmltolumivex-*-win64.zip)
top=${zip%.zip}
echo "$zip: $(wc -c <"$zip") bytes"
listing=$(cmake -E tar tf "$zip")
for entry in wrmltolumivex.exe wrml2lumivex.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libqscintilla2_qt6.dll \
             platforms/qwindows.dll styles/qwindowsvistastyle.dll README.md docs/formats.md licences/README.txt \
             licences/Qt-LGPL-3.txt licences/Qt-source.txt licences/QScintilla-GPL-3.txt licences/zlib.txt; do
  printf '%s\n' "$listing" | grep -qx "$top/$entry" || { echo "$zip lacks $entry:"; printf '%s\n' "$listing"; exit 1; }
done

unpacked="$build/release-window-check"
[ -d "$unpacked/wine" ] && { WINEPREFIX="$unpacked/wine" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; }
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$build/$zip")
folder="$unpacked/$top"

# Every DLL that a program or plugin imports is beside it, or Windows's own.
shipped=$(cd "$folder" && ls | tr 'A-Z' 'a-z')
for file in $(cd "$folder" && find . -name '*.exe' -o -name '*.dll'); do
  for dll in $("$objdump" -p "$folder/$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    printf '%s\n' "$shipped" | grep -qx "$dll" && continue
    own=no
    while read -r pattern; do
      case "$dll" in $pattern) own=yes ;; esac
    done <"$system_dlls"
    [ "$own" = yes ] || { echo "$file needs $dll, which is neither in the archive nor Windows's own"; exit 1; }
  done
done

# A Wine of its own: no WINEPATH, so only what the archive holds is found.
WINEPREFIX="$unpacked/wine"
WINEDEBUG=-all
WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset WINEPATH WINEQT_QPA_PLATFORM
case "$(locale charmap 2>/dev/null)" in UTF-8) ;; *) LC_ALL=C.UTF-8; export LC_ALL ;; esac
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
trap '"$wineserver" -k 2>/dev/null; [ -n "${wrml_xvfb_pid:-}" ] && kill "$wrml_xvfb_pid" 2>/dev/null; true' EXIT
# The X server first: Wine takes its graphics driver from the prefix's first program.
. "$xvfb_sh"
wrml_start_xvfb
"$wine" wineboot --init >/dev/null 2>&1
# No window manager on Xvfb: unmanaged windows, or Wine waits 2 s at each close.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

"$wine" "$folder/wrml2lumivex.exe" -o "$unpacked/command.txt" "$model" </dev/null
cmp "$unpacked/command.txt" "$expected"
echo "wrml2lumivex.exe converts from the archive"

name=$(printf 'mod\303\250l \305\261 \320\266.wrl')
cp "$model" "$unpacked/$name"
windows_name="Z:$(printf '%s' "$unpacked/$name" | tr / '\\\\')"
"$wine" "$folder/wrmltolumivex.exe" "$windows_name" >"$unpacked/window.log" 2>&1 &
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^WRML to Lumivex 1\.0$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.3
done
[ -n "$window" ] || { echo "the window did not appear in 90 s"; cat "$unpacked/window.log"; exit 1; }
# Convert, then Copy, at the buttons' centres; again if the window was not
# yet taking clicks.
held=""
for _ in 1 2 3 4 5; do
  sleep 1
  xdotool mousemove --window "$window" 616 112 click 1
  sleep 0.5
  xdotool mousemove --window "$window" 616 176 click 1
  for _ in $(seq 10); do
    held=$(xclip -o -selection clipboard 2>/dev/null) && [ -n "$held" ] && break 2
    sleep 0.2
  done
done
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$build/windows-window.png"
[ "$(printf '%s' "$held" | tr -d '\r')" = "$(tr -d '\r' <"$expected")" ] || {
  echo "The X clipboard holds:"; printf '%s\n' "$held" | head -n 20; echo "expected:"; head -n 20 "$expected"; exit 1; }
echo "wrmltolumivex.exe opened $name from its command line; Convert and Copy gave the expected script"
