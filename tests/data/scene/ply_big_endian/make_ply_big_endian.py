#!/usr/bin/env python3
# Writes ply_big_endian.ply: a house of five-cornered gables, quad walls and
# roof, and strips of ground, in big-endian binary with lists of two count
# types, colours per vertex and per face, and an element the reader skips.
#   python3 make_ply_big_endian.py   (in this folder)
import struct

vertices = [  # x y z, r g b
    (0, 0, 0, 200, 200, 200), (4, 0, 0, 200, 200, 200), (4, 2, 0, 200, 200, 200), (2, 3, 0, 255, 0, 0),
    (0, 2, 0, 200, 200, 200),
    (0, 0, -6, 200, 200, 200), (4, 0, -6, 200, 200, 200), (4, 2, -6, 200, 200, 200), (2, 3, -6, 255, 0, 0),
    (0, 2, -6, 200, 200, 200),
    # the ground
    (-1, 0, 1, 0, 160, 0), (5, 0, 1, 0, 160, 0), (-1, 0, -3, 0, 160, 0), (5, 0, -3, 0, 160, 0),
    (-1, 0, -7, 0, 120, 0), (5, 0, -7, 0, 120, 0),
]
# corners and colour; the strips take their corners' mean colours
faces = [
    ([0, 1, 2, 3, 4], (1, 1, 0.5)),    # gables
    ([5, 9, 8, 7, 6], (1, 1, 0.5)),
    ([1, 6, 7, 2], (0.9, 0.9, 0.8)),   # walls
    ([0, 4, 9, 5], (0.9, 0.9, 0.8)),
    ([4, 3, 8, 9], (0.6, 0.1, 0.1)),   # roof
    ([3, 2, 7, 8], (0.6, 0.1, 0.1)),
]
strips = [[10, 11, 12, 13, -1, 12, 13, 14, 15]]
edges = [(0, 1), (1, 2)]

header = """ply
format binary_big_endian 1.0
comment the reader's big-endian lists
element vertex {}
property double x
property double y
property double z
property uchar red
property uchar green
property uchar blue
element face {}
property list uchar int vertex_indices
property float red
property float green
property float blue
element edge {}
property int vertex1
property int vertex2
element tristrips {}
property list ushort int vertex_indices
end_header
""".format(len(vertices), len(faces), len(edges), len(strips))

data = bytearray()
for x, y, z, r, g, b in vertices:
    data += struct.pack(">dddBBB", x, y, z, r, g, b)
for corners, colour in faces:
    data += struct.pack(">B", len(corners)) + struct.pack(">%di" % len(corners), *corners)
    data += struct.pack(">fff", *colour)
for a, b in edges:
    data += struct.pack(">ii", a, b)
for s in strips:
    data += struct.pack(">H", len(s)) + struct.pack(">%di" % len(s), *s)

with open("ply_big_endian.ply", "wb") as f:
    f.write(header.encode("ascii") + bytes(data))
