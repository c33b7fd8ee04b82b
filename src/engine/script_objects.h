// Scene objects written as script: colour, object start, vertices, faces,
// object end, each object as the line filter writes the same mesh.
#pragma once

#include "script/script_writer.h"

#include <cstdint>
#include <span>

namespace wrml::scene {

/// The colour statement of `colour` (r g b in 0..1) and the object start.
void writeObjectStart(ScriptWriter& script, const float* colour, bool addToGroup);

/// A vertex statement for each x y z of `xyz`.
void writeVertices(ScriptWriter& script, std::span<const float> xyz);

/// A face statement for each three 0-based vertex indices of `triangles`.
void writeFaces(ScriptWriter& script, std::span<const std::int32_t> triangles);

/// A colour component as the line filter reads it from a file: the shortest
/// decimal text of the float, times 255, truncated.
std::int32_t colourComponentOf(float value);

} // namespace wrml::scene
