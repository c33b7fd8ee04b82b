// One solid of an STL file as one shape: its facets' corners welded where
// they lie at one place, so the script lists each point once, as it does for
// an indexed face set, and its facets split by colour as VRML's faces are.
#pragma once

#include "geometry/mesh.h"
#include "geometry/mesh_writer.h"
#include "geometry/transform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wrml::scene {

class StlSolid {
  public:
    /// Starts an empty solid; `facets` (0 when not known) sizes its tables.
    void begin(std::size_t facets);

    /// A facet by its corners (x y z each, finite) in their own winding, and
    /// its colour: a number colour() gave, or kDefaultColour. A facet with two
    /// corners at one place has no area and is dropped, as VRML drops a face
    /// with repeated corners: false, and degenerate() counts them.
    bool facet(const float* corners, std::int32_t colour) {
        return facets(corners, &colour, 1) == 1;
    }
    static constexpr std::int32_t kDefaultColour = -1;

    /// The same for `n` facets at once (at most kBatch; 9 floats each), which
    /// lets the lookups of their corners overlap. Returns how many are kept.
    std::size_t facets(const float* corners, const std::int32_t* colours, std::size_t n);
    static constexpr std::size_t kBatch = 32;

    /// The number of a facet colour (r g b in 0..1), for facet().
    std::int32_t colour(const float* rgb);

    /// The last facet is in: the table that welds corners is let go.
    void endFacets() {
        slots_.clear();
        slots_.shrink_to_fit();
    }

    std::size_t facets() const { return mesh_.triangleColour.size(); }
    std::size_t degenerate() const { return degenerate_; }
    /// Which facet given, counted from 0, was the first dropped.
    std::size_t firstDegenerate() const { return firstDegenerate_; }

    /// Hands the solid to `meshes`, placed by `root`: one object per colour,
    /// `defaultColour` for facets of none. False when the writer refused it
    /// (a point placed beyond float's range).
    bool write(MeshWriter& meshes, const float* defaultColour, const Affine& root);

  private:
    // A point's bits beside its number, so that a lookup reads one slot.
    struct Slot {
        std::uint32_t bits[3];
        std::int32_t point; // -1 for an empty slot
    };

    std::int32_t weld(const std::uint32_t* bits, std::uint64_t hash);
    void grow();

    Mesh mesh_; // triangleColour holds kDefaultColour until write()
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t given_ = 0;
    std::size_t degenerate_ = 0, firstDegenerate_ = 0;
    bool ownColours_ = false;
};

} // namespace wrml::scene
