/*
 * Turns a run of facets, each with its own three corners, into an indexed mesh. A call of begin()
 * sizes an open-addressed hash table; facets() hashes a batch of corners and has weld() turn each
 * into a point number, adding a point when its bits are new. Triangles and their colour numbers
 * grow side by side, one colour for each kept facet. Finally write() settles the default colour
 * and passes the mesh to ColourSplitter. The table must exist while facets come in, so begin() has
 * to precede them.
 */
#include "formats/stl/stl_solid.h"

#include "geometry/colour_split.h"

#include <algorithm>
#include <cstring>

namespace wrml::scene {

namespace {

std::uint64_t hashOf(const std::uint32_t* bits) {
    std::uint64_t h = (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^
                      (bits[2] * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

} // namespace

void StlSolid::begin(std::size_t facets) {
    mesh_.clear();
    given_ = degenerate_ = firstDegenerate_ = 0;
    ownColours_ = false;
    // A closed surface has about half as many points as facets: room for
    // that at half load, grown when there are more.
    std::size_t size = 64;
    // The size stays a power of two, so that masking with mask_ picks a slot: 100 facets give 128
    // slots.
    while (size < facets)
        size *= 2;
    slots_.assign(size, Slot{{0, 0, 0}, -1});
    mask_ = size - 1;
    mesh_.points.reserve(std::min<std::size_t>(facets, std::size_t{1} << 26) / 2 * 3 + 64 * 3);
    mesh_.triangles.reserve(facets * 3);
    mesh_.triangleColour.reserve(facets);
}

// Linear probing from the hash's slot, wrapping at the end. It stops because grow() keeps at least
// half of the slots empty.
std::int32_t StlSolid::weld(const std::uint32_t* bits, std::uint64_t hash) {
    for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
        Slot& slot = slots_[s];
        if (slot.point < 0) {
            const auto point = static_cast<std::int32_t>(mesh_.points.size() / 3);
            std::memcpy(slot.bits, bits, sizeof slot.bits);
            slot.point = point;
            float xyz[3];
            std::memcpy(xyz, bits, sizeof xyz);
            mesh_.points.insert(mesh_.points.end(), xyz, xyz + 3);
            // grow() replaces the table and leaves `slot` dangling, hence the local `point` in the
            // return. With 64 slots, the 33rd point triggers it (66 > 64).
            if (2 * static_cast<std::size_t>(point + 1) > slots_.size()) grow();
            return point;
        }
        if (slot.bits[0] == bits[0] && slot.bits[1] == bits[1] && slot.bits[2] == bits[2])
            return slot.point;
    }
}

void StlSolid::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(2 * old.size(), Slot{{0, 0, 0}, -1});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.point < 0) continue;
        // The entries are already distinct, so the first empty slot will do without comparing
        // bits. Point numbers do not change.
        std::size_t s = hashOf(slot.bits) & mask_;
        while (slots_[s].point >= 0)
            s = (s + 1) & mask_;
        slots_[s] = slot;
    }
}

std::size_t StlSolid::facets(const float* corners, const std::int32_t* colours, std::size_t n) {
    // Each corner's slot is asked of memory before any is looked at: on a
    // large solid nearly every lookup misses the cache.
    std::uint32_t bits[3 * 3 * kBatch];
    std::uint64_t hash[3 * kBatch];
    for (std::size_t c = 0; c < 3 * n; ++c) {
        // -0 and 0 are one place, and the script writes both as 0.
        const float q[3] = {corners[3 * c] + 0.0f, corners[3 * c + 1] + 0.0f,
                            corners[3 * c + 2] + 0.0f};
        std::memcpy(&bits[3 * c], q, sizeof q);
        hash[c] = hashOf(&bits[3 * c]);
        // Only a hint: if grow() runs during the batch, weld() still looks in the new table with
        // the new mask.
        __builtin_prefetch(&slots_[hash[c] & mask_]);
    }
    std::size_t kept = 0;
    for (std::size_t f = 0; f < n; ++f, ++given_) {
        const std::int32_t a = weld(&bits[9 * f], hash[3 * f]),
                           b = weld(&bits[9 * f + 3], hash[3 * f + 1]),
                           c = weld(&bits[9 * f + 6], hash[3 * f + 2]);
        // Welding comes first, so a dropped facet may leave points that no triangle uses. It still
        // counts in given_.
        if (a == b || b == c || a == c) {
            if (degenerate_++ == 0) firstDegenerate_ = given_;
            continue;
        }
        mesh_.triangles.insert(mesh_.triangles.end(), {a, b, c});
        mesh_.triangleColour.push_back(colours[f]);
        ownColours_ = ownColours_ || colours[f] != kDefaultColour;
        ++kept;
    }
    return kept;
}

// Equal colours are not merged: each call appends a triple and returns its index.
std::int32_t StlSolid::colour(const float* rgb) {
    const auto number = static_cast<std::int32_t>(mesh_.colours.size() / 3);
    mesh_.colours.insert(mesh_.colours.end(), rgb, rgb + 3);
    return number;
}

bool StlSolid::write(MeshWriter& meshes, const float* defaultColour, const Affine& root) {
    if (ownColours_) {
        const std::int32_t fallback = colour(defaultColour);
        // The default becomes an ordinary colour entry here, so no -1 reaches the splitter.
        std::replace(mesh_.triangleColour.begin(), mesh_.triangleColour.end(), kDefaultColour,
                     fallback);
    } else {
        mesh_.triangleColour.clear();
    }
    ColourSplitter splitter;
    return splitter.write(meshes, defaultColour, mesh_.points, mesh_, root);
}

} // namespace wrml::scene
