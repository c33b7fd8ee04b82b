# open3d's reader of a triangle mesh, timed alone: prints "IMPORT seconds".
import sys
import time

import open3d

start = time.time()
mesh = open3d.io.read_triangle_mesh(sys.argv[1])
elapsed = time.time() - start
if len(mesh.triangles) == 0:
    sys.exit("open3d read no triangles from " + sys.argv[1])
print("IMPORT", elapsed)
