// The scene reader's results as tests look at them: the objects it hands to
// the script writer, and the script itself.
#pragma once

#include "conversion_options.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene::test {

struct Object {
    std::array<float, 3> colour{};
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> triangles;
};

struct SceneRead {
    std::vector<Object> objects;
    std::vector<std::string> warnings;
    std::string script; // with the default options
};

/// Reads `text` into its objects and into its script. Adds a gtest failure
/// for an object whose vertices are not numbered in first-use order or that
/// has unused ones. Throws SceneError as readScene does.
SceneRead readBoth(std::string_view text, const std::optional<std::filesystem::path>& folder = std::nullopt);

/// The script readScene writes for `text`.
std::string scriptOf(std::string_view text, const ConversionOptions& options = {});

/// Six times the signed volume enclosed: positive when a closed mesh's
/// triangles all wind counter-clockwise seen from outside.
double signedVolume6(const Object& object);

/// Twice the area of the triangles' projection on the XY plane, signed:
/// positive for counter-clockwise seen from +Z.
double signedAreaXY2(const Object& object);

} // namespace wrml::scene::test
