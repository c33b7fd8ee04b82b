// Walks a parsed scene as it stands at time zero and hands every shape's
// triangles, in world coordinates and with their colour, to the writer.
#pragma once

#include "geometry/mesh_writer.h"
#include "formats/vrml97/vrml97_context.h"

namespace wrml::scene {

/// Writes every visible shape of `doc` (and of the files it inlines) through
/// `writer`. Throws SceneError for nesting beyond the limit.
/// Shapes are placed by `root` times their own transforms.
void flattenScene(const Document& doc, Vrml97Context& context, MeshWriter& writer, const Affine& root = {});

} // namespace wrml::scene
