// A coarser copy of the model to draw while the view moves, when the whole
// one cannot be drawn fast enough: vertices are merged within the cells of
// a grid over the model (vertex clustering), object by object, and the
// triangles that keep three corners remain.
#pragma once

#include "preview/preview_mesh.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace wrml::preview {

/// The cell size that leaves about `triangles` of a model of this surface
/// `area`: about 2.2 triangles per cell area, as measured on tessellated
/// shapes (a surface crosses more cells than its area fills, but a vertex's
/// triangles are shared between cells).
double coarseCellSize(const Bounds& bounds, double area, std::int64_t triangles);

class CoarseMeshBuilder {
  public:
    CoarseMeshBuilder(const Bounds& bounds, double cell);
    /// Adds the triangles of one chunk of the whole model.
    void add(const MeshChunk& chunk);
    /// Triangles the copy has so far.
    std::int64_t triangles() const { return static_cast<std::int64_t>(corners_.size() / 3); }
    /// Hands the copy on in chunks, each object under its own number.
    void finish(const std::function<void(MeshChunk&)>& onChunk);

  private:
    std::uint32_t cluster(const PreviewVertex& v, bool smooth);

    Bounds bounds_;
    double cell_;
    // Open addressing on key + 1 (0 marks a free slot).
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> slots_;
    std::size_t used_ = 0;
    // Per cluster: summed positions, vertex count, object number.
    std::vector<float> sums_;
    std::vector<std::uint32_t> counts_, objects_;
    // Per object number: its colour, and 1 in the last byte when smooth.
    std::vector<std::array<std::uint8_t, 4>> looks_;
    std::vector<std::uint32_t> corners_; // three clusters per triangle
    std::vector<std::uint32_t> chunkClusters_;
};

/// The coarse copy of a model whose chunks `forEachChunk` hands over (it
/// may be called several times), aiming at about `target` triangles; empty
/// when a copy would not be much smaller than the model.
void buildCoarseMesh(const Bounds& bounds, double area, std::int64_t triangles, std::int64_t target,
                     const std::function<void(const std::function<void(const MeshChunk&)>&)>& forEachChunk,
                     const std::function<void(MeshChunk&)>& onChunk);

} // namespace wrml::preview
