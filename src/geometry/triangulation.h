// Splitting polygons into triangles that keep the polygon's winding.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace wrml::scene {

/// Reusable working memory, so that a shape's faces cost no allocations.
struct TriangulationScratch {
    std::vector<double> xy;
    std::vector<std::int32_t> next, prev;
};

/// Appends the triangles of the polygon whose corners are the point indices
/// `corners` (into `points`, 3 floats each) to `out`, three indices each, in
/// the polygon's own winding. A fan when the polygon is convex in its best-fit
/// plane; ear clipping otherwise, whatever the file claims about convexity.
/// Corners must be valid indices; 3 or more of them.
void triangulate(std::span<const std::int32_t> corners, const float* points,
                 std::vector<std::int32_t>& out, TriangulationScratch& scratch);

} // namespace wrml::scene
