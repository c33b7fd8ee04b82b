#include "formats/vrml1/vrml1_faces.h"

#include <algorithm>

namespace wrml::scene::vrml1 {

FaceSetFaults FaceSetBuilder::build(const FaceSet& set, Mesh& mesh) {
    FaceSetFaults faults;
    const auto pointCount = static_cast<std::int64_t>(set.points.size() / 3);
    const bool coloured = set.binding != Binding::Default && set.binding != Binding::Overall;
    const std::span<const std::int32_t> index = set.coordIndex;
    std::size_t face = 0;
    std::size_t vertex = 0; // corners written before the face, for PER_VERTEX
    for (std::size_t start = 0; start < index.size(); ++face) {
        std::size_t end = start;
        while (end < index.size() && index[end] != -1) ++end;
        const std::size_t next = end + 1;
        const std::size_t firstVertex = vertex;
        vertex += end - start;
        bool valid = true;
        corners_.clear();
        for (std::size_t i = start; i < end; ++i) {
            const std::int32_t c = index[i];
            if (c < 0 || c >= pointCount) {
                valid = false;
                break;
            }
            if (corners_.empty() || corners_.back() != c) corners_.push_back(c);
        }
        while (corners_.size() > 1 && corners_.front() == corners_.back()) corners_.pop_back();
        if (!valid) ++faults.badFaces;
        if (!valid || corners_.size() < 3) {
            start = next;
            continue;
        }
        const std::size_t before = mesh.triangles.size();
        triangulate(corners_, set.points.data(), mesh.triangles, scratch_);
        if (coloured) {
            float c[3] = {0, 0, 0};
            if (!faceColour(set, start, end, face, firstVertex, c)) {
                ++faults.badMaterials;
                std::copy(set.diffuse.begin(), set.diffuse.begin() + 3, c);
            }
            const auto id = static_cast<std::int32_t>(mesh.colours.size() / 3);
            mesh.colours.insert(mesh.colours.end(), c, c + 3);
            mesh.triangleColour.insert(mesh.triangleColour.end(), (mesh.triangles.size() - before) / 3, id);
        }
        start = next;
    }
    return faults;
}

// A face's material, or the mean of its corners' materials. Materials cycle
// when the indices run past them; false when an index is missing or negative.
bool FaceSetBuilder::faceColour(const FaceSet& set, std::size_t start, std::size_t end, std::size_t face,
                                std::size_t firstVertex, float* out) const {
    const auto count = static_cast<std::int64_t>(set.diffuse.size() / 3);
    const std::span<const std::int32_t> materials = set.materialIndex;
    // The field's default, [-1], names no material.
    const bool unindexed = materials.empty() || (materials.size() == 1 && materials[0] == -1);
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
        for (std::size_t k = 0; k < end - start; ++k) {
            if (!add(static_cast<std::int64_t>(firstVertex + k))) return false;
        }
        break;
    case Binding::PerVertexIndexed:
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
