// VRML97 parsing: statements, nodes, PROTO / EXTERNPROTO declarations and
// field values, checked against the node table. Unknown node types and
// fields are skipped with a warning; what cannot be read at all is a SceneError.
#pragma once

#include "formats/vrml97/vrml97_scene.h"

namespace wrml::scene {

class Vrml97Context;

/// Parses `doc.text` into `doc` (its nodes, PROTOs and roots). EXTERNPROTO
/// files are read through `context`.
void parseDocument(Document& doc, Vrml97Context& context);

} // namespace wrml::scene
