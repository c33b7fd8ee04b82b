#!/bin/sh
# Regenerates the bitmaps from the SVG sources (needs rsvg-convert from
# librsvg2-bin, and python3 for the Windows icon). The outputs are committed,
# so building does not need either tool.
set -eu
cd "$(dirname "$0")"
rsvg-convert -w 200 -h 84 badge.svg -o badge.png
for s in 16 32 48 256; do
    rsvg-convert -w "$s" -h "$s" wrmltolumivex.svg -o "/tmp/wrml-icon-$s.png"
done
cp /tmp/wrml-icon-256.png wrmltolumivex.png
# The hicolor theme's sizes for Linux (256 is wrmltolumivex.png itself).
mkdir -p icons
for s in 16 22 24 32 48 64 128; do
    rsvg-convert -w "$s" -h "$s" wrmltolumivex.svg -o "icons/wrmltolumivex-$s.png"
done
# An .ico whose entries are PNG streams (read by Windows Vista and later).
python3 - <<'PY'
import struct
sizes = [16, 32, 48, 256]
images = [open(f"/tmp/wrml-icon-{s}.png", "rb").read() for s in sizes]
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries = b""
for s, data in zip(sizes, images):
    dim = 0 if s == 256 else s
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open("wrmltolumivex.ico", "wb") as f:
    f.write(header + entries + b"".join(images))
PY
rm -f /tmp/wrml-icon-*.png
