// VRML 1.0 (#VRML V1.0 ascii): the older format of many CAD exports and of
// much on the web, read into the same world meshes as VRML97.
#pragma once

#include "geometry/mesh_writer.h"
#include "formats/vrml/scene_context.h"

#include <string_view>

namespace wrml::scene {

/// Whether the text's header names VRML 1.0.
bool isVrml1(std::string_view text);

/// Reads the VRML 1.0 scene `doc` (its text, name and folder) and writes
/// every shape through `writer`; warnings go to `context`. Throws SceneError
/// when the text cannot be read.
void readVrml1(const TextDocument& doc, SceneContext& context, MeshWriter& writer, const Affine& root = {});

} // namespace wrml::scene
