// One object of the scene as the script gets it: everything the reader does
// to a shape (flattening, triangulation, transforms) is done.
#pragma once

#include <span>
#include <cstdint>

namespace wrml::scene {

struct SceneObject {
    const float* colour;              // r g b, each in 0..1
    std::span<const float> vertices;  // x y z in world space, in the order the triangles first use them
    std::span<const std::int32_t> triangles; // three 0-based vertex indices each, counter-clockwise
};

class SceneObjectSink {
  public:
    virtual ~SceneObjectSink() = default;
    virtual void object(const SceneObject& object) = 0;
};

} // namespace wrml::scene
