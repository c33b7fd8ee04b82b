// A VRML 1.0 scene's triangles counted before any is made, as
// vrml97_triangle_count.h does for VRML97: nodes used over and over past the
// triangle limit are refused at once.
#pragma once

#include <cstdint>

namespace wrml::scene {

namespace vrml1 {
struct Scene;
}

/// Throws the writer's SceneError when the parsed VRML 1.0 scene certainly
/// has more than `maxTriangles` triangles, read from a text of `textBytes`.
void refuseOversizedScene(const vrml1::Scene& scene, std::uint64_t textBytes, std::int64_t maxTriangles);

} // namespace wrml::scene
