/*
 * Checks a file's UNIT statements, keeps the length and angle factors in a SceneUnits, and turns
 * angles into radians by the factor kept there. takeUnitStatement has to run before the values it
 * affects are read, since anglesToRadians uses the factor handed to it at the call. X3D versions
 * travel as one integer, 33 for 3.3, made by x3dVersionFrom and written back as text by
 * x3dVersionText.
 */
#include "formats/vrml97/x3d_units.h"

#include "formats/vrml97/vrml97_scene.h"

#include <array>
#include <charconv>
#include <cmath>

namespace wrml::scene {

namespace {

constexpr std::array<std::string_view, 4> kCategories = {"angle", "force", "length", "mass"};

// Fields of the built-in nodes whose every number is an angle.
bool holdsAnglesOnly(std::string_view field) {
    static constexpr std::string_view kAngles[] = {"beamWidth", "creaseAngle", "cutOffAngle", "diskAngle",
                                                   "fieldOfView", "groundAngle", "maxAngle", "minAngle",
                                                   "offset", "rotation", "skyAngle"};
    for (std::string_view a : kAngles)
        if (a == field) return true;
    return false;
}

} // namespace

std::string takeUnitStatement(SceneUnits& units, std::string_view category, std::string_view name,
                              std::string_view factorText, int x3dVersion) {
    const std::string statement = "UNIT " + std::string(category) + " " + std::string(name);
    std::size_t which = 0;
    while (which < kCategories.size() && kCategories[which] != category) ++which;
    if (which == kCategories.size())
        return statement + ": \"" + std::string(category) + "\" is none of angle, force, length and mass; ignored";
    double factor = 0;
    const auto [end, ec] = std::from_chars(factorText.data(), factorText.data() + factorText.size(), factor);
    // The number must fill the whole text: "0.5m" stops at the m and is refused, as is a leading
    // space or plus sign, which from_chars does not skip.
    if (ec != std::errc() || end != factorText.data() + factorText.size() || !std::isfinite(factor) || factor <= 0)
        return statement + ": the conversion factor \"" + std::string(factorText) +
               "\" is not a positive number; ignored";
    const unsigned bit = 1u << which;
    if (units.categoriesSet & bit) return statement + ": a second UNIT " + std::string(category) + "; ignored";
    // Marked once the factor has passed, so a refused statement leaves its category open to a
    // later one. Force and mass are marked too, though their factors are not kept.
    units.categoriesSet |= bit;
    if (category == "length") units.metresPerLength = factor;
    if (category == "angle") units.radiansPerAngle = factor;
    // The units are already changed here. Version 0, for unknown, gives no warning.
    if (x3dVersion > 0 && x3dVersion < 33)
        return statement + ": UNIT needs X3D 3.3 or later, and the file is " + x3dVersionText(x3dVersion) +
               "; taken all the same";
    return {};
}

void anglesToRadians(FieldValue& value, std::string_view field, double radiansPerAngle) {
    if (radiansPerAngle == 1 || value.floats.empty()) return;
    const auto turn = [&](float& a) { a = static_cast<float>(a * radiansPerAngle); };
    switch (value.type) {
    case FieldType::SFRotation:
    case FieldType::MFRotation:
        // A rotation is three numbers of axis and then its angle: indexes 3, 7, 11 and so on.
        for (std::size_t i = 3; i < value.floats.size(); i += 4) turn(value.floats[i]);
        return;
    case FieldType::SFFloat:
    case FieldType::MFFloat:
        if (holdsAnglesOnly(field))
            for (float& a : value.floats) turn(a);
        return;
    default: return;
    }
}

int x3dVersionFrom(std::string_view text) {
    int major = 0, minor = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    const auto [afterMajor, ec] = std::from_chars(p, end, major);
    if (ec != std::errc() || afterMajor == end || *afterMajor != '.') return 0;
    const auto [afterMinor, ec2] = std::from_chars(afterMajor + 1, end, minor);
    // A minor above 9 would run into the major: 3.10 would come out as 40, the same as 4.0.
    if (ec2 != std::errc() || major < 0 || major > 99 || minor < 0 || minor > 9) return 0;
    return major * 10 + minor;
}

std::string x3dVersionText(int version) { return std::to_string(version / 10) + "." + std::to_string(version % 10); }

} // namespace wrml::scene
