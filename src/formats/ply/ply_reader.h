// Reads a PLY file (ASCII or binary, either byte order) into one shape, its
// faces and triangle strips split by colour as VRML's faces are.
#pragma once

#include "formats/format.h"

namespace wrml::scene {

/// Throws SceneError, placed by header line and column, by line and column in
/// ASCII data or by byte offset in binary data, for a file that is not PLY or
/// that cannot be read: counts or lists beyond what the file holds, a
/// coordinate that is not finite, a vertex number outside the vertices.
void readPly(ByteSource& bytes, ReadContext& context, MeshWriter& meshes, const Affine& root);

} // namespace wrml::scene
