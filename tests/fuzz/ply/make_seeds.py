#!/usr/bin/env python3
# Writes the PLY fuzzer's seeds: one small model in ASCII and in both binary
# byte orders, with colours per vertex and per face, a polygon, strips and a
# skipped element.   python3 make_seeds.py   (in this folder)
import struct

vertices = [(0, 0, 0, 255, 0, 0), (1, 0, 0, 0, 255, 0), (1, 1, 0, 0, 0, 255), (0, 1, 0, 9, 9, 9), (2, 0, 0, 1, 2, 3)]
faces = [([0, 1, 2, 3], (10, 20, 30)), ([1, 4, 2], (40, 50, 60))]
strips = [[0, 1, 3, 2, -1, 1, 4, 2]]
header = """ply
format {} 1.0
comment a seed
element vertex 5
property float x
property float y
property float z
property uchar red
property uchar green
property uchar blue
element face 2
property list uchar int vertex_indices
property uchar red
property uchar green
property uchar blue
element edge 1
property int vertex1
property int vertex2
element tristrips 1
property list int int vertex_indices
end_header
"""

ascii = header.format("ascii")
ascii += "".join("%g %g %g %d %d %d\n" % v for v in vertices)
ascii += "".join("%d %s %d %d %d\n" % ((len(c), " ".join(map(str, c))) + rgb) for c, rgb in faces)
ascii += "0 1\n"
ascii += "".join("%d %s\n" % (len(s), " ".join(map(str, s))) for s in strips)
with open("ascii.ply", "w", newline="\n") as f:
    f.write(ascii)

for name, order, encoding in (("little_endian.ply", "<", "binary_little_endian"), ("big_endian.ply", ">", "binary_big_endian")):
    data = bytearray(header.format(encoding).encode("ascii"))
    for v in vertices:
        data += struct.pack(order + "fffBBB", *v)
    for corners, rgb in faces:
        data += struct.pack(order + "B%diBBB" % len(corners), len(corners), *corners, *rgb)
    data += struct.pack(order + "ii", 0, 1)
    for s in strips:
        data += struct.pack(order + "i%di" % len(s), len(s), *s)
    with open(name, "wb") as f:
        f.write(bytes(data))
