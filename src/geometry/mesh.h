// A shape's triangles in its local coordinates, before it is placed in the world.
#pragma once

#include <cstdint>
#include <vector>

namespace wrml::scene {

struct Mesh {
    std::vector<float> points;            // x y z per point
    std::vector<std::int32_t> triangles;  // three point indices each, counter-clockwise
    std::vector<float> colours;           // r g b per entry of `triangleColour`'s palette
    std::vector<std::int32_t> triangleColour; // per triangle when the shape has colours

    void clear() {
        points.clear();
        triangles.clear();
        colours.clear();
        triangleColour.clear();
    }
};

} // namespace wrml::scene
