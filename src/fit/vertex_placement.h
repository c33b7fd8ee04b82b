// meshoptimizer keeps a subset of the vertices, so a curved part becomes
// chords that lie wholly inside it. Moving each kept vertex to where the
// planes of the triangles it stands for are nearest (their summed quadric)
// lets the coarse surface cross the fine one instead, which halves how far it
// lies from it, and keeps a crease on its line and a corner at its place.
#pragma once

#include "fit/fit_object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace wrml::fit {

struct VertexMove {
    std::uint32_t vertex;
    float to[3];
};

/// Where the vertices of `mesh` that `kept` (triangles into its vertices)
/// uses go. Each stands for the triangles of `mesh` around the vertices
/// nearest to it along the surface. Vertices at one position move together;
/// those on the mesh's border stay, and so do those `locked` names (one flag
/// per vertex, or none). A move that would turn a kept triangle over is not
/// made. Every vertex at a moved position is listed, used by `kept` or not.
/// `onePerPosition` says no two vertices of `mesh` share a position (a
/// welded object), which spares finding those that do.
std::vector<VertexMove> placeVertices(const FitObject& mesh, std::span<const std::uint32_t> kept,
                                      const std::vector<bool>& locked = {}, bool onePerPosition = false);

} // namespace wrml::fit
