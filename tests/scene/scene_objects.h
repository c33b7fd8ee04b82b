// The scene reader's results as tests look at them: the objects it hands to
// the script writer, and the script itself.
#pragma once

#include "core/conversion_options.h"
#include "core/scene_error.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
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

/// Every model file under `folder` (the scene fixtures), by the registry's
/// model endings, sorted.
std::vector<std::filesystem::path> modelFilesIn(const std::filesystem::path& folder);

/// Six times the signed volume enclosed: positive when a closed mesh's
/// triangles all wind counter-clockwise seen from outside.
double signedVolume6(const Object& object);

/// Twice the area of the triangles' projection on the XY plane, signed:
/// positive for counter-clockwise seen from +Z.
double signedAreaXY2(const Object& object);

inline constexpr const char* kHeader = "#VRML V2.0 utf8\r\n";

inline SceneRead read(const std::string& body, const std::optional<std::filesystem::path>& folder = std::nullopt) {
    return readBoth(kHeader + body, folder);
}

inline std::vector<Object> objectsOf(const std::string& body) { return read(body).objects; }

/// The SceneError the text gives, as the user reads it, or "(no error)".
inline std::string errorOf(const std::string& text, const std::optional<std::filesystem::path>& folder = std::nullopt) {
    try {
        readBoth(text, folder);
    } catch (const SceneError& e) {
        return e.what();
    }
    return "(no error)";
}

inline bool hasWarning(const SceneRead& r, const std::string& part) {
    for (const auto& w : r.warnings) {
        if (w.find(part) != std::string::npos) return true;
    }
    return false;
}

inline std::string joined(const std::vector<std::string>& warnings) {
    std::string out;
    for (const auto& w : warnings) out += w + "\n";
    return out;
}

/// One triangle in a Shape of its own, as a statement.
inline const std::string kTriangle =
    "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
    "coordIndex [0 1 2 -1] } }\r\n";


} // namespace wrml::scene::test
