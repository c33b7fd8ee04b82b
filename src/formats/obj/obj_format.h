// Wavefront's OBJ (.obj): points and the faces between them, in objects and
// groups, coloured by the materials of its .mtl files.
#pragma once

#include "formats/format.h"

#include <string_view>

namespace wrml::scene {

/// Whether a text's first statement, past blank and comment lines, is one
/// an OBJ starts with (v, vt, vn, f, o, g, s, usemtl, mtllib). OBJ has no
/// header, so this is strict, and a VRML or X3D header line says no.
bool isObj(std::string_view firstBytes);

extern const Format kObjFormat;

} // namespace wrml::scene
