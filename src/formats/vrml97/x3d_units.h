// X3D's UNIT statements (3.3 and later): a file's own units of length and
// angle. Angles become radians as values are read; lengths become metres
// by a scale the flattening puts on each file's scene, so that a file an
// Inline names is converted into the units of the file naming it.
#pragma once

#include <string>
#include <string_view>

namespace wrml::scene {

struct FieldValue;

struct SceneUnits {
    double metresPerLength = 1;
    double radiansPerAngle = 1;
    unsigned categoriesSet = 0; // one bit for each category a UNIT has named
};

/// Takes `UNIT category name factor` in a file of X3D version `x3dVersion`
/// (major * 10 + minor); the warning it gives, or "" for none.
std::string takeUnitStatement(SceneUnits& units, std::string_view category, std::string_view name,
                              std::string_view factorText, int x3dVersion);

/// Turns the angles of a value read for field `field` of a built-in node
/// (or, for a PROTO's field, "") into radians: a rotation's angle, and the
/// fields that hold angles only (creaseAngle, fieldOfView...).
void anglesToRadians(FieldValue& value, std::string_view field, double radiansPerAngle);

/// The version "major.minor" at the start of `text` as major * 10 + minor, 0 when there is none.
int x3dVersionFrom(std::string_view text);

/// "4.0" for 40, as a message names a version.
std::string x3dVersionText(int version);

} // namespace wrml::scene
