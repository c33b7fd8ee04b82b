// VRML 1.0 as a registered format.
#pragma once

#include "formats/format.h"

namespace wrml::scene {

extern const Format kVrml1Format;

} // namespace wrml::scene
