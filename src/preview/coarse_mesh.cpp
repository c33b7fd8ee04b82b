/*
 * Simplifies a mesh by clustering: vertices of one object that fall in the same grid cell merge
 * into their average, and triangles left with fewer than three distinct clusters vanish.
 * buildCoarseMesh picks a cell size, streams the chunks through a CoarseMeshBuilder, and tries
 * again with another size when the count misses the target. In the builder, add gathers sums and
 * counts per cluster, and finish turns them into vertices, regroups them by object and sends them
 * on as chunks. Call finish only after the last add.
 */
#include "preview/coarse_mesh.h"

#include <algorithm>
#include <cmath>

namespace wrml::preview {
namespace {

constexpr int kCellBits = 13; // at most 8192 cells along an axis
constexpr std::uint64_t kCellLimit = (std::uint64_t{1} << kCellBits) - 1;

// Folds the high bits into the low ones, which alone pick the table slot; otherwise cells
// differing only along x would collide.
std::uint64_t mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
}

} // namespace

double coarseCellSize(const Bounds& bounds, double area, std::int64_t triangles) {
    const double diagonal = 2 * bounds.radius();
    // An area of 1000 and 2200 triangles give a cell of 1. Without a usable area or count, the
    // diagonal is cut into 256.
    double cell = triangles > 0 && area > 0 ? std::sqrt(2.2 * area / static_cast<double>(triangles)) : diagonal / 256;
    // Keeps between 16 and 8191 cells along the diagonal, so that cell indices fit in their bits.
    return std::clamp(cell, diagonal / static_cast<double>(kCellLimit), diagonal / 16);
}

// Bounds of radius 0 lead to a cell size of 0, which becomes 1 so that cluster() does not divide
// by zero. The table size must stay a power of two, because slots are picked with a mask.
CoarseMeshBuilder::CoarseMeshBuilder(const Bounds& bounds, double cell)
    : bounds_(bounds), cell_(cell > 0 ? cell : 1), keys_(1024, 0), slots_(1024, 0) {}

std::uint32_t CoarseMeshBuilder::cluster(const PreviewVertex& v, bool smooth) {
    const std::uint32_t number = objectNumber(v);
    // The object number sits above three 13-bit cell indices, so objects do not share clusters; 25
    // bits remain for the number. Object 2 in cell (1, 0, 3) gives 2 << 39 | 1 << 26 | 3.
    std::uint64_t key = number;
    for (std::size_t k = 0; k < 3; ++k) {
        const double at = std::floor((v.position[k] - bounds_.min[k]) / cell_);
        // Clamping puts positions just outside the bounds into the edge cells, and a negative
        // value must not reach the unsigned cast.
        key = key << kCellBits | static_cast<std::uint64_t>(std::clamp(at, 0.0, static_cast<double>(kCellLimit)));
    }
    // Doubling at half full (512 of the first 1024 slots) keeps probe runs short and leaves the
    // empty slot that ends a search.
    if (2 * (used_ + 1) > keys_.size()) {
        std::vector<std::uint64_t> keys(2 * keys_.size(), 0);
        std::vector<std::uint32_t> slots(keys.size(), 0);
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] == 0) continue;
            // Entries hold key + 1, so 1 comes off to hash the same value as the lookup does.
            std::size_t j = mix(keys_[i] - 1) & (keys.size() - 1);
            while (keys[j] != 0) j = (j + 1) & (keys.size() - 1);
            keys[j] = keys_[i];
            slots[j] = slots_[i];
        }
        keys_.swap(keys);
        slots_.swap(slots);
    }
    std::size_t i = mix(key) & (keys_.size() - 1);
    while (keys_[i] != 0) {
        if (keys_[i] == key + 1) return slots_[i];
        i = (i + 1) & (keys_.size() - 1);
    }
    const auto index = static_cast<std::uint32_t>(counts_.size());
    // Zero marks an empty slot, yet object 0 in cell (0, 0, 0) has key 0, hence the + 1.
    keys_[i] = key + 1;
    slots_[i] = index;
    ++used_;
    sums_.insert(sums_.end(), 3, 0.0f);
    counts_.push_back(0);
    objects_.push_back(number);
    if (looks_.size() <= number) looks_.resize(std::size_t{number} + 1);
    looks_[number] = {v.colour[0], v.colour[1], v.colour[2], static_cast<std::uint8_t>(smooth ? 1 : 0)};
    return index;
}

void CoarseMeshBuilder::add(const MeshChunk& chunk) {
    chunkClusters_.resize(chunk.vertices.size());
    for (std::size_t i = 0; i < chunk.vertices.size(); ++i) {
        const PreviewVertex& v = chunk.vertices[i];
        // An object is smooth or flat throughout, so its clusters are too.
        const std::uint32_t c = cluster(v, chunk.smooth);
        chunkClusters_[i] = c;
        // Taken only after cluster(), which may grow sums_ and move its storage.
        float* sum = &sums_[3 * std::size_t{c}];
        for (std::size_t k = 0; k < 3; ++k) sum[k] += v.position[k];
        ++counts_[c];
    }
    for (std::size_t t = 0; t + 2 < chunk.indices.size(); t += 3) {
        const std::uint32_t a = chunkClusters_[chunk.indices[t]], b = chunkClusters_[chunk.indices[t + 1]],
                            c = chunkClusters_[chunk.indices[t + 2]];
        // With two corners in one cluster, the triangle has shrunk to a line or a point.
        if (a != b && b != c && a != c) corners_.insert(corners_.end(), {a, b, c});
    }
}

void CoarseMeshBuilder::finish(const std::function<void(MeshChunk&)>& onChunk) {
    // Each cluster becomes a vertex of its object, numbered in the order met.
    std::vector<std::uint32_t> objectOf(counts_.size()), local(counts_.size());
    std::vector<std::uint32_t> order; // objects as first met
    std::vector<std::uint32_t> seen;  // object number -> 1 + its place in order
    for (std::size_t c = 0; c < counts_.size(); ++c) {
        const std::uint32_t number = objects_[c];
        if (seen.size() <= number) seen.resize(std::size_t{number} + 1, 0);
        // Places are stored from 1 up, so 0 can mean not met yet.
        if (seen[number] == 0) {
            order.push_back(number);
            seen[number] = static_cast<std::uint32_t>(order.size());
        }
        objectOf[c] = seen[number] - 1;
    }
    std::vector<ScriptObject> objects(order.size());
    for (std::size_t c = 0; c < counts_.size(); ++c) {
        ScriptObject& o = objects[objectOf[c]];
        local[c] = static_cast<std::uint32_t>(o.vertices.size() / 3);
        // The count is at least 1, because add() counts a vertex right after cluster() creates its
        // entry.
        for (std::size_t k = 0; k < 3; ++k) o.vertices.push_back(sums_[3 * c + k] / static_cast<float>(counts_[c]));
        const auto& look = looks_[objects_[c]];
        o.colour = {look[0] / 255.0f, look[1] / 255.0f, look[2] / 255.0f};
        // Normals are made anew from the coarse triangles.
        o.smoothing = look[3] ? 2 : 1;
    }
    for (std::size_t t = 0; t + 2 < corners_.size(); t += 3) {
        // The first corner picks the object, and local indices hold only within one object, so all
        // three corners must belong to it.
        ScriptObject& o = objects[objectOf[corners_[t]]];
        for (std::size_t k = 0; k < 3; ++k) o.triangles.push_back(static_cast<std::int32_t>(local[corners_[t + k]]));
    }
    ChunkBuilder chunks(onChunk);
    // Objects whose triangles all collapsed are left out; the others pass on their original
    // number.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!objects[i].triangles.empty()) chunks.addAs(objects[i], order[i]);
    chunks.finish();
}

// May return without calling onChunk, when the mesh is already small or clustering gains too
// little. forEachChunk can run up to three times and must deliver the whole mesh each time.
void buildCoarseMesh(const Bounds& bounds, double area, std::int64_t triangles, std::int64_t target,
                     const std::function<void(const std::function<void(const MeshChunk&)>&)>& forEachChunk,
                     const std::function<void(MeshChunk&)>& onChunk) {
    if (bounds.empty || triangles <= 2 * target) return;
    double cell = coarseCellSize(bounds, area, target);
    for (int attempt = 0;; ++attempt) {
        CoarseMeshBuilder builder(bounds, cell);
        forEachChunk([&](const MeshChunk& chunk) { builder.add(chunk); });
        const std::int64_t made = builder.triangles();
        // The estimate assumes an even surface; two more tries at most bring it near.
        const bool near = made <= target * 13 / 10 && made >= target / 2;
        // For a target of 1000, anything from 500 to 1300 is near enough; the third attempt is
        // taken as it is.
        if (!near && made > 0 && attempt < 2) {
            // The count falls roughly with the square of the cell size, so 4000 triangles for a
            // target of 1000 double the cell.
            cell *= std::sqrt(static_cast<double>(made) / static_cast<double>(target));
            continue;
        }
        // Of 1000 triangles, 700 left are dropped as no gain, while 600 are kept.
        if (made * 3 > triangles * 2) return; // hardly coarser: not worth its memory
        builder.finish(onChunk);
        return;
    }
}

} // namespace wrml::preview
