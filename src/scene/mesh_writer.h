// Turns each shape's triangle mesh into a scene object: only the points its
// triangles use, numbered in the order first used, placed in the world.
#pragma once

#include "scene_object.h"
#include "transform.h"

#include <cstdint>
#include <span>
#include <vector>

namespace wrml::scene {

class MeshWriter {
  public:
    explicit MeshWriter(SceneObjectSink& objects) : objects_(objects) {}
    MeshWriter(const MeshWriter&) = delete;
    MeshWriter& operator=(const MeshWriter&) = delete;

    /// One object: its diffuse colour (clamped to 0..1), the triangles'
    /// corners as indices into `points` (local x y z), placed by `world`.
    /// Nothing is handed on when there are no triangles.
    void object(const float* colour, std::span<const float> points, std::span<const std::int32_t> triangles,
                const Affine& world);

  private:
    SceneObjectSink& objects_;
    std::vector<std::int32_t> number_;  // per point: its number in the object, or -1
    std::vector<std::int32_t> order_;   // points in the order first used
    std::vector<float> vertices_;       // their world coordinates
    std::vector<std::int32_t> triangles_;
};

} // namespace wrml::scene
