// A face list (corners into a point list, each face ended by -1) made into a
// mesh's triangles, with a colour per face where the caller gives one: the
// walk every indexed face set of either VRML version shares.
#pragma once

#include "geometry/mesh.h"
#include "geometry/triangulation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace wrml::scene {

/// One face as the walk found it: its number, where its corners stand in the
/// index (`end` at its -1 or the list's end), and how many corners the faces
/// before it had.
struct FaceInList {
    std::size_t number;
    std::size_t start;
    std::size_t end;
    std::size_t cornersBefore;
};

/// What could not be used as written.
struct FaceListFaults {
    std::size_t badFaces = 0;   // a corner outside the points: the face is dropped
    std::size_t noColour = 0;   // the colour callback found none: the fallback is used
};

class FaceListWalk {
  public:
    /// Appends the triangles of every face with three distinct corners or
    /// more, in the face's own winding, to `mesh.triangles`. Repeated
    /// neighbouring corners count once, and a last corner equal to the first
    /// closes the face. With `colourOf` (bool(const FaceInList&, float* rgb)),
    /// each face's triangles get a colour of `mesh`'s palette: the callback's,
    /// or `fallback` where it returns false. `every` is called once every
    /// kFacesBetweenCalls faces, where a long walk may stop (it may throw).
    template <class ColourOf, class Every>
    FaceListFaults walk(std::span<const float> points, std::span<const std::int32_t> index, Mesh& mesh,
                        ColourOf&& colourOf, const float* fallback, Every&& every);

    static constexpr std::size_t kFacesBetweenCalls = std::size_t{1} << 16;

    /// For walk()'s colourOf: faces without colours of their own.
    static constexpr std::nullptr_t kNoColours = nullptr;

  private:
    TriangulationScratch scratch_;
    std::vector<std::int32_t> corners_;
};

template <class ColourOf, class Every>
FaceListFaults FaceListWalk::walk(std::span<const float> points, std::span<const std::int32_t> index, Mesh& mesh,
                                  ColourOf&& colourOf, const float* fallback, Every&& every) {
    FaceListFaults faults;
    const auto pointCount = static_cast<std::int64_t>(points.size() / 3);
    // Room for every triangle the faces can make, so that a mesh of millions
    // is not copied as it grows: a face of n corners makes n - 2.
    const auto faces = static_cast<std::size_t>(std::count(index.begin(), index.end(), -1)) +
                       (index.empty() || index.back() == -1 ? 0 : 1);
    const std::size_t corners = index.size() - std::min(index.size(), faces);
    if (corners > 2 * faces) mesh.triangles.reserve(mesh.triangles.size() + 3 * (corners - 2 * faces));
    // This walk's palette entries start here; the mesh may hold others' before.
    const std::size_t paletteStart = mesh.colours.size() / 3;
    if constexpr (!std::is_same_v<std::decay_t<ColourOf>, std::nullptr_t>)
        mesh.triangleColour.reserve(mesh.triangleColour.size() + (corners > 2 * faces ? corners - 2 * faces : 0));
    std::size_t cornersBefore = 0;
    std::size_t face = 0;
    for (std::size_t start = 0; start < index.size(); ++face) {
        if (face % kFacesBetweenCalls == kFacesBetweenCalls - 1) every();
        std::size_t end = start;
        while (end < index.size() && index[end] != -1) ++end;
        const FaceInList at{face, start, end, cornersBefore};
        cornersBefore += end - start;
        start = end + 1;
        bool valid = true;
        corners_.clear();
        for (std::size_t i = at.start; i < end; ++i) {
            const std::int32_t c = index[i];
            if (c < 0 || c >= pointCount) {
                valid = false;
                break;
            }
            if (corners_.empty() || corners_.back() != c) corners_.push_back(c);
        }
        while (corners_.size() > 1 && corners_.front() == corners_.back()) corners_.pop_back();
        if (!valid) ++faults.badFaces;
        if (!valid || corners_.size() < 3) continue;
        const std::size_t before = mesh.triangles.size();
        triangulate(corners_, points.data(), mesh.triangles, scratch_);
        if constexpr (!std::is_same_v<std::decay_t<ColourOf>, std::nullptr_t>) {
            float c[3] = {0, 0, 0};
            if (!colourOf(at, c)) {
                ++faults.noColour;
                std::copy(fallback, fallback + 3, c);
            }
            // Faces of one colour in a row share its palette entry: a mesh
            // coloured per face keeps a few entries, not one a face.
            const std::size_t entries = mesh.colours.size() / 3;
            const bool same = entries > paletteStart && std::equal(c, c + 3, mesh.colours.end() - 3);
            if (!same) mesh.colours.insert(mesh.colours.end(), c, c + 3);
            const auto id = static_cast<std::int32_t>(mesh.colours.size() / 3 - 1);
            mesh.triangleColour.insert(mesh.triangleColour.end(), (mesh.triangles.size() - before) / 3, id);
        }
    }
    return faults;
}

} // namespace wrml::scene
