// Walks a parsed scene as it stands at time zero and hands every shape's
// triangles, in world coordinates and with their colour, to the writer.
#pragma once

#include "mesh_writer.h"
#include "scene_context.h"

namespace wrml::scene {

/// Writes every visible shape of `doc` (and of the files it inlines) through
/// `writer`. Throws SceneError for nesting beyond the limit.
void flattenScene(const Document& doc, SceneContext& context, MeshWriter& writer);

} // namespace wrml::scene
