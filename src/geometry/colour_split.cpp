#include "geometry/colour_split.h"

#include <cstring>
#include <unordered_map>

namespace wrml::scene {

bool ColourSplitter::write(MeshWriter& writer, const float* colour, std::span<const float> points,
                           const Mesh& mesh, const Affine& world) {
    if (mesh.triangleColour.empty()) return writer.object(colour, points, mesh.triangles, world);
    struct Key {
        std::uint32_t c[3];
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            return (std::size_t{k.c[0]} * 0x9E3779B1u) ^ (std::size_t{k.c[1]} * 0x85EBCA77u) ^ k.c[2];
        }
    };
    std::unordered_map<Key, std::int32_t, Hash> ids;
    distinct_.clear();
    colourOf_.resize(mesh.colours.size() / 3);
    for (std::size_t i = 0; i < colourOf_.size(); ++i) {
        Key k;
        std::memcpy(k.c, &mesh.colours[3 * i], sizeof k.c);
        auto [it, added] = ids.try_emplace(k, static_cast<std::int32_t>(distinct_.size() / 3));
        if (added) distinct_.insert(distinct_.end(), &mesh.colours[3 * i], &mesh.colours[3 * i] + 3);
        colourOf_[i] = it->second;
    }
    const std::size_t groups = distinct_.size() / 3;
    std::vector<std::int32_t> firstSeen(groups, -1);
    std::vector<std::int32_t> order;
    for (const std::int32_t c : mesh.triangleColour) {
        const std::int32_t g = colourOf_[static_cast<std::size_t>(c)];
        if (firstSeen[static_cast<std::size_t>(g)] < 0) {
            firstSeen[static_cast<std::size_t>(g)] = 0;
            order.push_back(g);
        }
    }
    for (const std::int32_t g : order) {
        split_.clear();
        for (std::size_t t = 0; t < mesh.triangleColour.size(); ++t) {
            if (colourOf_[static_cast<std::size_t>(mesh.triangleColour[t])] != g) continue;
            split_.insert(split_.end(), &mesh.triangles[3 * t], &mesh.triangles[3 * t] + 3);
        }
        if (!writer.object(&distinct_[3 * static_cast<std::size_t>(g)], points, split_, world)) return false;
    }
    return true;
}

} // namespace wrml::scene
