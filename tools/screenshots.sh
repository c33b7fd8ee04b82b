#!/usr/bin/env bash
# Makes the README's pictures from the current build: the real windows, each
# on an X server of its own (Xvfb, no window manager, so a picture is a
# window's inner area), drawn in the font sets the window's tests use.
#   docs/screenshot.png      the window after opening and converting a sample,
#                            in the fonts a fresh Debian has (DejaVu);
#   docs/screenshot-200.png  the same at 200 %;
#   docs/preview.png         the 3D preview of that script;
#   docs/windows.png         the Windows build's window under Wine, in the
#                            fonts Wine draws with (only with WINDOWS_BUILD_DIR).
#
#   tools/screenshots.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]
#
# The build folders must be configured with their tests (the font sets are
# made there); the picture program is built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
windows_build=${2:-}
sample=$root/tests/gui/data/pyramid.wrl
docs=$root/docs
source "$root/tools/xvfb.sh"

fonts=$build/tests/gui/fonts/dejavu-core.conf
[ -f "$fonts" ] || { echo "$fonts is missing: configure $build with -DWRML_BUILD_TESTS=ON" >&2; exit 1; }
cmake --build "$build" --target wrml_screenshot -j"$(nproc)" >/dev/null

wrml_xvfb_pid=""
work=$(mktemp -d)
trap '[ -n "$wrml_xvfb_pid" ] && kill "$wrml_xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
# Room for the window at 200 %.
wrml_start_xvfb 1600x1300
export XDG_RUNTIME_DIR=$work

FONTCONFIG_FILE=$fonts QT_QPA_PLATFORM=xcb "$build/wrml_screenshot" "$sample" "$docs/screenshot.png" "$docs/preview.png"
echo "saved $docs/screenshot.png and $docs/preview.png"
FONTCONFIG_FILE=$fonts QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$build/wrml_screenshot" "$sample" "$docs/screenshot-200.png"
echo "saved $docs/screenshot-200.png"

if [ -n "$windows_build" ]; then
  windows_build=$(cd "$windows_build" && pwd)
  fonts=$windows_build/tests/gui/fonts/wine.conf
  [ -f "$fonts" ] || { echo "$fonts is missing: configure $windows_build with -DWRML_BUILD_TESTS=ON" >&2; exit 1; }
  cmake --build "$windows_build" --target wrml_screenshot -j"$(nproc)" >/dev/null
  to_windows() { printf 'Z:%s' "$1" | tr / '\\'; }
  # In the prefix of the window's tests in these fonts, which has seen no others.
  FONTCONFIG_FILE=$fonts WRML_WINEPREFIX=$windows_build/wine-fonts-wine \
    "$windows_build/wine-run" --display "$windows_build/wrml_screenshot.exe" \
    "$(to_windows "$sample")" "$(to_windows "$docs/windows.png")"
  echo "saved $docs/windows.png"
fi
