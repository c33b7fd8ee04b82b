/*
 * Renumbers the points a shape's triangles use, places them in the world and hands the result to
 * the sink as one object. The buffers are kept between calls, and `number_` must hold only -1 when
 * the next object starts.
 */
#include "geometry/mesh_writer.h"

#include "core/scene_error.h"

#include <algorithm>
#include <string>

namespace wrml::scene {

void refuseTriangles(std::int64_t maxTriangles) {
    throw SceneError("the scene has more than " + std::to_string(maxTriangles) +
                     " triangles (nodes used over and over through DEF/USE or Inline?); it is too large to convert");
}

bool MeshWriter::object(const float* colour, std::span<const float> points, std::span<const std::int32_t> triangles,
                        const Affine& world) {
    if (triangles.empty()) return true;
    written_ += static_cast<std::int64_t>(triangles.size() / 3);
    // Tested before any buffer is filled; a scene of exactly `maxTriangles_` still passes.
    if (written_ > maxTriangles_) refuseTriangles(maxTriangles_);
    const std::size_t pointCount = points.size() / 3;
    if (number_.size() < pointCount) number_.resize(pointCount, -1);
    order_.clear();
    triangles_.resize(triangles.size());
    // Triangles 7 3 9 and 3 7 5 give `order_` 7 3 9 5 and `triangles_` 0 1 2 1 0 3.
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        check(i);
        auto& n = number_[static_cast<std::size_t>(triangles[i])];
        if (n < 0) {
            n = static_cast<std::int32_t>(order_.size());
            order_.push_back(triangles[i]);
        }
        triangles_[i] = n;
    }
    vertices_.resize(3 * order_.size());
    const bool identity = world.isIdentity();
    bool finite = true;
    for (std::size_t k = 0; k < order_.size() && finite; ++k) {
        check(k);
        const float* local = points.data() + 3 * static_cast<std::size_t>(order_[k]);
        if (identity) std::copy(local, local + 3, vertices_.data() + 3 * k);
        else finite = world.applyFinite(local, vertices_.data() + 3 * k);
    }
    // Resets just the entries this object set, so a small part of a large point list stays cheap.
    // It comes before the return for a refused shape, or the next object would take over stale
    // numbers.
    for (const std::int32_t t : order_) number_[static_cast<std::size_t>(t)] = -1;
    if (!finite) return false;

    const float clamped[3] = {std::clamp(colour[0], 0.0f, 1.0f), std::clamp(colour[1], 0.0f, 1.0f),
                              std::clamp(colour[2], 0.0f, 1.0f)};
    objects_.object({clamped, vertices_, triangles_});
    return true;
}

} // namespace wrml::scene
