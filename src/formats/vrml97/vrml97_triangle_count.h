// A VRML97 scene's triangles counted before any is made, so that nodes used over
// and over (DEF/USE, PROTO instances) past the triangle limit are refused at
// once instead of after minutes of writing them.
//
// Each node is counted once, bottom up: a node used a million times costs
// one count, and a scene that doubles over 40 levels costs 40. The count
// follows the flattening's own rules (which Switch choice, LOD's first level,
// IS fields, faces dropped for bad indices...) and never exceeds what the
// writer would count, so a scene it refuses is one the writer would have
// refused too, with the same error. Where it cannot know it counts less, and
// the writer's own count stays the last word: files an Inline reads during
// the flattening count nothing, and a shape with colours of its own only its
// first colour once its transforms may carry it beyond float's range.
#pragma once

#include <cstdint>

namespace wrml::scene {

struct Document;

/// Throws the writer's SceneError when the VRML97 scene `doc` certainly has
/// more than `maxTriangles` triangles; otherwise does nothing, leaving the
/// flattening to find any other error first, as it would.
void refuseOversizedScene(const Document& doc, std::int64_t maxTriangles);

} // namespace wrml::scene
