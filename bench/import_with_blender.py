# Blender's importer of the file after "--", timed alone: prints "IMPORT seconds".
import sys
import time

import bpy

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
ending = path.rsplit(".", 1)[1].lower()
start = time.time()
if ending == "obj":
    bpy.ops.wm.obj_import(filepath=path)
elif ending == "stl":
    bpy.ops.import_mesh.stl(filepath=path)
elif ending == "ply":
    bpy.ops.import_mesh.ply(filepath=path)
print("IMPORT", time.time() - start)
