/*
 * Splits a mesh with triangle colours into one writer call per distinct colour, since an object
 * has a single colour. Palette entries are first merged by value, then a counting sort gathers
 * each colour's triangles into one contiguous run of `split_`, and the runs go to the writer in
 * turn. The member vectors are scratch, refilled on each call that splits, so only their capacity
 * carries over.
 */
#include "geometry/colour_split.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wrml::scene {

bool ColourSplitter::write(MeshWriter& writer, const float* colour, std::span<const float> points,
                           const Mesh& mesh, const Affine& world) {
    if (mesh.triangleColour.empty()) return writer.object(colour, points, mesh.triangles, world);
    // Colours are compared by the bits of their floats, so 0.0 and -0.0 count as two colours.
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
    // Groups in the order their colours first appear, each one's triangles
    // in the mesh's order: one counting sort, not one pass per colour (a
    // mesh of a colour per face would take the square of its size).
    const std::size_t groups = distinct_.size() / 3;
    // A rank stays -1 for a colour that no triangle uses, and such a colour gets no object.
    std::vector<std::int32_t> rank(groups, -1);
    std::vector<std::size_t> start(groups + 1, 0);
    std::int32_t ranked = 0;
    for (const std::int32_t c : mesh.triangleColour) {
        std::int32_t& r = rank[static_cast<std::size_t>(colourOf_[static_cast<std::size_t>(c)])];
        if (r < 0) r = ranked++;
        ++start[static_cast<std::size_t>(r) + 1];
    }
    // Counts become offsets: with 2 triangles of rank 0 and 1 of rank 1, `start` goes from 0 2 1
    // to 0 2 3.
    for (std::size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
    // The fill advances this copy, because `start` is still needed below to bound each run.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    split_.resize(mesh.triangles.size());
    for (std::size_t t = 0; t < mesh.triangleColour.size(); ++t) {
        const auto g = colourOf_[static_cast<std::size_t>(mesh.triangleColour[t])];
        const auto r = static_cast<std::size_t>(rank[static_cast<std::size_t>(g)]);
        std::copy_n(&mesh.triangles[3 * t], 3, &split_[3 * next[r]++]);
    }
    // Inverts `rank`, so that the runs can be walked in order and each find its colour.
    std::vector<std::int32_t> groupOfRank(static_cast<std::size_t>(ranked));
    for (std::size_t g = 0; g < groups; ++g)
        if (rank[g] >= 0) groupOfRank[static_cast<std::size_t>(rank[g])] = static_cast<std::int32_t>(g);
    for (std::size_t r = 0; r < groupOfRank.size(); ++r) {
        const std::span<const std::int32_t> part(split_.data() + 3 * start[r], 3 * (start[r + 1] - start[r]));
        const float* c = &distinct_[3 * static_cast<std::size_t>(groupOfRank[r])];
        if (!writer.object(c, points, part, world)) return false;
    }
    return true;
}

} // namespace wrml::scene
