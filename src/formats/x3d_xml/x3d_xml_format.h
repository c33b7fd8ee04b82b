// X3D in its XML encoding (.x3d, .x3dz), read into the VRML97 reader's scene.
#pragma once

#include "formats/format.h"

namespace wrml::scene {

extern const Format kX3dXmlFormat;

} // namespace wrml::scene
