// The script's objects as the preview draws them: positions, normals for the
// smooth-shaded ones, triangle indices, and the bounds of the whole model.
#pragma once

#include "script_reader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wrml::preview {

struct PreviewObject {
    std::string name;
    std::array<float, 3> colour{1, 1, 1};
    bool smooth = false;                 // the start's argument 2: normals averaged at shared vertices
    std::vector<float> positions;        // x y z
    std::vector<float> normals;          // x y z per position when smooth, else empty
    std::vector<std::uint32_t> indices;  // three per triangle
    std::int64_t triangleCount = 0;      // kept once the arrays are in the driver's buffers
    std::int64_t triangles() const { return triangleCount; }
};

struct Bounds {
    std::array<double, 3> min{0, 0, 0}, max{0, 0, 0};
    bool empty = true;
    void add(const float* p);
    std::array<double, 3> centre() const;
    double radius() const; // half the diagonal
};

struct PreviewModel {
    std::vector<PreviewObject> objects;
    Bounds bounds;
    std::int64_t triangles = 0;
    std::int64_t unknownLines = 0, firstUnknownLine = 0, droppedFaces = 0;
};

/// Takes the script's meshes over (their vectors are moved, not copied).
PreviewModel previewModel(ScriptModel&& script);

} // namespace wrml::preview
