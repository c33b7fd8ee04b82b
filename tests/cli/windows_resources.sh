#!/bin/sh
# The window's resources read back with windres from what was built (the
# program, or the compiled resources where the window is not built): the icon,
# the manifest asking for per-monitor-v2 DPI awareness and common controls
# 6, and the version.
#
#   windows_resources.sh WINDRES FILE ICON VERSION
set -eu
windres=$1 file=$2 icon=$3 version=$4
rc=$("$windres" -J coff -i "$file" -O rc)
for wanted in 'RT_GROUP_ICON' 'RT_MANIFEST' 'PerMonitorV2' 'true/pm' 'Microsoft.Windows.Common-Controls' \
              "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\""; do
  printf '%s\n' "$rc" | grep -qF -- "$wanted" || { echo "$file lacks $wanted"; exit 1; }
done
# Every image of the icon file is in it (an .ico counts its images in bytes 4-5).
images=$(printf '%s\n' "$rc" | grep -c 'RT_ICON \*/')
in_icon=$(od -An -tu2 -j4 -N2 "$icon" | tr -d ' ')
[ "$images" -eq "$in_icon" ] || { echo "$file holds $images icon images, $icon $in_icon"; exit 1; }
echo "$file: icon ($images images), manifest (per-monitor-v2 DPI, common controls 6), version $version"
