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
    colourOf_.clear();
    degenerate_ = 0;
    ownColours_ = false;
    // A closed surface has about half as many points as facets: room for
    // that at half load, grown when there are more.
    std::size_t size = 64;
    while (size < facets) size *= 2;
    slots_.assign(size, Slot{0, -1});
    mask_ = size - 1;
    mesh_.points.reserve(std::min<std::size_t>(facets, std::size_t{1} << 26) * 3 / 2);
    mesh_.triangles.reserve(facets * 3);
    colourOf_.reserve(facets);
}

std::int32_t StlSolid::weld(const float* p) {
    // -0 and 0 are one place, and the script writes both as 0.
    const float q[3] = {p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f};
    std::uint32_t bits[3];
    std::memcpy(bits, q, sizeof bits);
    const std::uint64_t h = hashOf(bits);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
        const Slot slot = slots_[s];
        if (slot.point < 0) {
            const auto point = static_cast<std::int32_t>(mesh_.points.size() / 3);
            slots_[s] = {tag, point};
            mesh_.points.insert(mesh_.points.end(), q, q + 3);
            if (2 * mesh_.points.size() / 3 > slots_.size()) grow();
            return point;
        }
        if (slot.tag == tag && std::memcmp(&mesh_.points[3 * static_cast<std::size_t>(slot.point)], q, sizeof q) == 0)
            return slot.point;
    }
}

void StlSolid::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(2 * old.size(), Slot{0, -1});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.point < 0) continue;
        std::uint32_t bits[3];
        std::memcpy(bits, &mesh_.points[3 * static_cast<std::size_t>(slot.point)], sizeof bits);
        std::size_t s = hashOf(bits) & mask_;
        while (slots_[s].point >= 0) s = (s + 1) & mask_;
        slots_[s] = slot;
    }
}

bool StlSolid::facet(const float* corners, std::int32_t colour) {
    const std::int32_t a = weld(corners), b = weld(corners + 3), c = weld(corners + 6);
    if (a == b || b == c || a == c) {
        ++degenerate_;
        return false;
    }
    mesh_.triangles.insert(mesh_.triangles.end(), {a, b, c});
    colourOf_.push_back(colour);
    ownColours_ = ownColours_ || colour != kDefaultColour;
    return true;
}

std::int32_t StlSolid::colour(const float* rgb) {
    const auto number = static_cast<std::int32_t>(mesh_.colours.size() / 3);
    mesh_.colours.insert(mesh_.colours.end(), rgb, rgb + 3);
    return number;
}

bool StlSolid::write(MeshWriter& meshes, const float* defaultColour, const Affine& root) {
    if (ownColours_) {
        const std::int32_t fallback = colour(defaultColour);
        mesh_.triangleColour.resize(colourOf_.size());
        std::transform(colourOf_.begin(), colourOf_.end(), mesh_.triangleColour.begin(),
                       [fallback](std::int32_t c) { return c == kDefaultColour ? fallback : c; });
    }
    ColourSplitter splitter;
    return splitter.write(meshes, defaultColour, mesh_.points, mesh_, root);
}

} // namespace wrml::scene
