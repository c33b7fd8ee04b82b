// Reads an OFF text into one shape, split by colour as VRML's faces are.
#pragma once

#include "formats/vrml/document.h"
#include "formats/vrml/scene_context.h"
#include "geometry/mesh_writer.h"
#include "geometry/transform.h"

namespace wrml::scene {

/// Throws SceneError, placed at its line and column, for a text that is not
/// OFF as Geomview defines it: a bad keyword or count, counts the text cannot
/// hold, a number that is not one or not finite, a corner outside the points.
void readOff(const TextDocument& doc, SceneContext& context, MeshWriter& meshes, const Affine& root);

} // namespace wrml::scene
