// A VRML 1.0 IndexedFaceSet's triangles, with each face's colour taken from
// the current materials as the current MaterialBinding says.
#pragma once

#include "geometry/mesh.h"
#include "geometry/face_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace wrml::scene::vrml1 {

enum class Binding : std::uint8_t {
    Default, Overall, PerPart, PerPartIndexed, PerFace, PerFaceIndexed, PerVertex, PerVertexIndexed
};

struct FaceSet {
    std::span<const float> points;            // the current Coordinate3's, x y z each
    std::span<const std::int32_t> coordIndex; // faces ended by -1
    std::span<const std::int32_t> materialIndex;
    std::span<const float> diffuse;           // r g b per material; one at least
    Binding binding = Binding::Default;
};

/// What could not be used as written.
struct FaceSetFaults {
    std::size_t badFaces = 0;     // a corner outside the points: the face is dropped
    std::size_t badMaterials = 0; // no material index: the first material is used
};

class FaceSetBuilder {
  public:
    /// Appends the faces' triangles (corners into `set.points`, in the
    /// faces' own winding) to `mesh`, with a colour per face unless the
    /// binding gives the whole set one.
    /// `every` is called every FaceListWalk::kFacesBetweenCalls faces, where
    /// a long build may stop.
    FaceSetFaults build(const FaceSet& set, Mesh& mesh, const std::function<void()>& every);

  private:
    bool faceColour(const FaceSet& set, std::size_t start, std::size_t end, std::size_t face,
                    std::size_t firstVertex, float* out) const;

    FaceListWalk walk_;
};

} // namespace wrml::scene::vrml1
