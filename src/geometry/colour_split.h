// A shape whose triangles carry colours of their own becomes one object per
// colour: the script gives each object a single colour.
#pragma once

#include "geometry/mesh.h"
#include "geometry/mesh_writer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace wrml::scene {

class ColourSplitter {
  public:
    /// Writes `mesh`'s triangles (corners into `points`) through `writer`: one
    /// object of `colour` when the mesh has no triangle colours, otherwise one
    /// per distinct colour in the order the colours first appear. False
    /// when the writer refused the shape (a point beyond float's range).
    bool write(MeshWriter& writer, const float* colour, std::span<const float> points, const Mesh& mesh,
               const Affine& world);

  private:
    std::vector<std::int32_t> split_, colourOf_;
    std::vector<float> distinct_;
};

} // namespace wrml::scene
