/*
 * Recognises VRML 1.0 text by its first bytes and refuses to read it, always throwing SceneError.
 */
#include "vrml1_reader.h"

#include "scene_error.h"

namespace wrml::scene {

bool isVrml1(std::string_view text) { return text.starts_with("#VRML V1.0"); }

void readVrml1(const Document& doc, SceneContext&, MeshWriter&) {
    throw SceneError("VRML 1.0 cannot be read, only VRML97 (#VRML V2.0 utf8)", doc.place({0, 1}));
}

} // namespace wrml::scene
