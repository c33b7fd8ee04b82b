// VRML97, and X3D in its classic encoding, as a registered format.
#pragma once

#include "formats/format.h"

namespace wrml::scene {

extern const Format kVrml97Format;

} // namespace wrml::scene
