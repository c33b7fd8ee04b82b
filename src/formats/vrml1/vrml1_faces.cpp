/*
 * Builds a face set's triangles by passing the shared face walk a callback that works out one
 * colour per face. The callback turns the binding into material numbers, looks each up in the
 * diffuse list and averages them. It answers false when a number is negative or its index is
 * missing, and then leaves the output colour unwritten.
 */
#include "formats/vrml1/vrml1_faces.h"

#include <algorithm>

namespace wrml::scene::vrml1 {

FaceSetFaults FaceSetBuilder::build(const FaceSet& set, Mesh& mesh, const std::function<void()>& every) {
    // These two bindings give the whole set one colour, so the walk gets kNoColours instead of the
    // callback.
    const bool coloured = set.binding != Binding::Default && set.binding != Binding::Overall;
    const auto colourOf = [&](const FaceInList& f, float* out) {
        return faceColour(set, f.start, f.end, f.number, f.cornersBefore, out);
    };
    const FaceListFaults faults =
        coloured ? walk_.walk(set.points, set.coordIndex, mesh, colourOf, set.diffuse.data(), every)
                 : walk_.walk(set.points, set.coordIndex, mesh, FaceListWalk::kNoColours, set.diffuse.data(), every);
    return {faults.badFaces, faults.noColour};
}

// A face's material, or the mean of its corners' materials. Materials cycle
// when the indices run past them; false when an index is missing or negative.
bool FaceSetBuilder::faceColour(const FaceSet& set, std::size_t start, std::size_t end, std::size_t face,
                                std::size_t firstVertex, float* out) const {
    // At least one material is needed, or the modulo below divides by zero. With 6 floats there
    // are 2 materials, and number 5 wraps to 5 % 2 = 1, floats 3 to 5.
    const auto count = static_cast<std::int64_t>(set.diffuse.size() / 3);
    const std::span<const std::int32_t> materials = set.materialIndex;
    // The field's default, [-1], names no material.
    const bool unindexed = materials.empty() || (materials.size() == 1 && materials[0] == -1);
    // The fallback serves only a set without indices; a list that is merely too short yields -1,
    // which `add` refuses.
    const auto indexAt = [&](std::size_t i, std::int64_t fallback) -> std::int64_t {
        if (unindexed) return fallback;
        return i < materials.size() ? materials[i] : -1;
    };
    double sum[3] = {0, 0, 0};
    std::size_t used = 0;
    const auto add = [&](std::int64_t m) {
        if (m < 0) return false;
        const float* c = &set.diffuse[3 * static_cast<std::size_t>(m % count)];
        for (int k = 0; k < 3; ++k) sum[k] += c[k];
        ++used;
        return true;
    };
    const auto faceNumber = static_cast<std::int64_t>(face);
    switch (set.binding) {
    case Binding::PerPart:
    case Binding::PerFace:
        if (!add(faceNumber)) return false;
        break;
    case Binding::PerPartIndexed:
    case Binding::PerFaceIndexed:
        if (!add(indexAt(face, faceNumber))) return false;
        break;
    case Binding::PerVertex:
        // Materials run on from face to face: with `firstVertex` 3, a face of four corners
        // averages materials 3, 4, 5 and 6.
        for (std::size_t k = 0; k < end - start; ++k) {
            if (!add(static_cast<std::int64_t>(firstVertex + k))) return false;
        }
        break;
    case Binding::PerVertexIndexed:
        // `i` is a position in coordIndex, so materialIndex is read in step with it, -1 separators
        // included. Without material indices, the corner's point index picks the material.
        for (std::size_t i = start; i < end; ++i) {
            if (!add(indexAt(i, set.coordIndex[i]))) return false;
        }
        break;
    case Binding::Default:
    case Binding::Overall: add(0); break;
    }
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(sum[k] / static_cast<double>(used));
    return true;
}

} // namespace wrml::scene::vrml1
