#!/usr/bin/env python3
"""Writes the STL fixtures of tests/data/scene: binary files cannot be edited
by hand, so they are made here and committed. Run from anywhere:
    python3 tests/scene/make_stl_fixtures.py
then check the cases with WRML_UPDATE_GOLDEN=1 ./build/tests/golden/golden_tests."""
import os
import struct

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "scene")

# A unit cube's faces, each two triangles wound counter-clockwise from outside.
CUBE = {
    "-z": [((0, 0, 0), (0, 1, 0), (1, 1, 0)), ((0, 0, 0), (1, 1, 0), (1, 0, 0))],
    "+z": [((0, 0, 1), (1, 0, 1), (1, 1, 1)), ((0, 0, 1), (1, 1, 1), (0, 1, 1))],
    "-y": [((0, 0, 0), (1, 0, 0), (1, 0, 1)), ((0, 0, 0), (1, 0, 1), (0, 0, 1))],
    "+y": [((0, 1, 0), (0, 1, 1), (1, 1, 1)), ((0, 1, 0), (1, 1, 1), (1, 1, 0))],
    "-x": [((0, 0, 0), (0, 0, 1), (0, 1, 1)), ((0, 0, 0), (0, 1, 1), (0, 1, 0))],
    "+x": [((1, 0, 0), (1, 1, 0), (1, 1, 1)), ((1, 0, 0), (1, 1, 1), (1, 0, 1))],
}
NORMALS = {"-z": (0, 0, -1), "+z": (0, 0, 1), "-y": (0, -1, 0), "+y": (0, 1, 0), "-x": (-1, 0, 0), "+x": (1, 0, 0)}


def viscam(r, g, b):
    """VisCAM and SolidView: top bit set, red high, blue low (5 bits each)."""
    return 0x8000 | r << 10 | g << 5 | b


def magics(r, g, b):
    """Materialise Magics: top bit clear, red low, blue high."""
    return b << 10 | g << 5 | r


MAGICS_PART = 0x8000  # the part's colour from the header


def binary(header, facets):
    """facets: (normal, (a, b, c), attribute word)."""
    assert len(header) <= 80
    out = bytearray(header.ljust(80, b"\0"))
    out += struct.pack("<I", len(facets))
    for normal, corners, word in facets:
        out += struct.pack("<3f", *normal)
        for c in corners:
            out += struct.pack("<3f", *c)
        out += struct.pack("<H", word)
    return bytes(out)


def cube_facets(words, offset=(0, 0, 0)):
    facets = []
    for face, triangles in CUBE.items():
        for t in triangles:
            corners = tuple(tuple(p + o for p, o in zip(c, offset)) for c in t)
            facets.append((NORMALS[face], corners, words[face]))
    return facets


def write(case, name, data):
    folder = os.path.join(DATA, case)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# VisCAM colours: red, green and blue faces, and two faces of none (white).
write("stl_viscam", "stl_viscam.stl", binary(
    b"cube with VisCAM / SolidView facet colours",
    cube_facets({"-z": viscam(31, 0, 0), "+z": viscam(31, 0, 0), "-y": viscam(0, 31, 0),
                 "+y": viscam(0, 0, 31), "-x": 0, "+x": viscam(31, 16, 0)})))

# Magics: the part's colour in the header, two faces of their own colours.
write("stl_materialise", "stl_materialise.stl", binary(
    b"Magics cube COLOR=" + bytes([51, 102, 204, 255]) + b" facets in their own colours",
    cube_facets({"-z": MAGICS_PART, "+z": MAGICS_PART, "-y": magics(31, 0, 0),
                 "+y": magics(0, 0, 31), "-x": MAGICS_PART, "+x": magics(31, 0, 0)})))

# Binary whose header begins with "solid", as many exporters write it, and
# one facet whose stored normal points the wrong way (the corners win).
facets = cube_facets({k: 0 for k in CUBE}, offset=(2, 0, 0))
facets[0] = ((0, 0, 1),) + facets[0][1:]
write("stl_solid_header", "stl_solid_header.stl", binary(b"solid cube exported in binary by a CAD program", facets))

# ASCII: two solids, each its own object, with its own point numbering.
def ascii_solid(name, facets):
    lines = ["solid " + name]
    for normal, corners, _ in facets:
        lines.append("  facet normal %g %g %g" % normal)
        lines.append("    outer loop")
        for c in corners:
            lines.append("      vertex %g %g %g" % c)
        lines.append("    endloop")
        lines.append("  endfacet")
    lines.append("endsolid " + name)
    return "\n".join(lines) + "\n"


tetra = [((0, 0, -1), ((0, 0, 0), (0, 1, 0), (1, 0, 0)), 0),
         ((0, -1, 0), ((0, 0, 0), (1, 0, 0), (0, 0, 1)), 0),
         ((-1, 0, 0), ((0, 0, 0), (0, 0, 1), (0, 1, 0)), 0),
         ((0.57735, 0.57735, 0.57735), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), 0)]
write("stl_ascii_solids", "stl_ascii_solids.stl",
      (ascii_solid("tetrahedron", tetra) + ascii_solid("cube", cube_facets({k: 0 for k in CUBE}, (3, 0, 0)))).encode())
