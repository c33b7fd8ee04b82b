// Reads a Wavefront OBJ text: one object for each run of faces between o, g
// and usemtl statements, coloured by its material's Kd from the .mtl files
// the text names, or else by its points' colours.
#pragma once

#include "formats/vrml/document.h"
#include "formats/vrml/scene_context.h"
#include "geometry/mesh_writer.h"
#include "geometry/transform.h"

namespace wrml::scene {

/// Throws SceneError, placed at its line and column, for a text that is not
/// OBJ: a number that is not one or not finite, a corner that is not an
/// index or names no point given before it.
void readObj(const TextDocument& doc, SceneContext& context, MeshWriter& meshes,
             const Affine& root);

} // namespace wrml::scene
