// The Transform node's matrix from its fields, which both VRML versions name
// alike but for the scale.
#pragma once

#include "geometry/transform.h"

#include <string_view>

namespace wrml::scene {

/// `field(name, count, fallback)` gives a field's `count` numbers, or
/// `fallback` where the file leaves it out; VRML 1.0's scale is "scaleFactor".
template <typename Field>
Affine transformFromFields(Field&& field, std::string_view scaleName) {
    return transformMatrix(field("translation", 3, kNoTranslation), field("center", 3, kNoTranslation),
                           field("rotation", 4, kNoRotation), field("scaleOrientation", 4, kNoRotation),
                           field(scaleName, 3, kNoScale));
}

} // namespace wrml::scene
