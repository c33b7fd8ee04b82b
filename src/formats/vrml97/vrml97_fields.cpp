#include "formats/vrml97/vrml97_fields.h"

#include <algorithm>

namespace wrml::scene {

void appendTriangleSetFaces(NodeKind kind, std::span<const std::int32_t> index, std::size_t pointCount,
                            std::vector<std::int32_t>& faces) {
    const bool indexed = isIndexedSet(kind);
    const std::size_t count = indexed ? index.size() : pointCount;
    const auto corner = [&](std::size_t k) { return indexed ? index[k] : static_cast<std::int32_t>(k); };
    const bool fans = kind == NodeKind::IndexedTriangleFanSet || kind == NodeKind::TriangleFanSet;
    // The triangles of one fan or strip, corners start to end.
    const auto run = [&](std::size_t start, std::size_t end) {
        for (std::size_t k = start; k + 2 < end; ++k) {
            if (fans) {
                faces.insert(faces.end(), {corner(start), corner(k + 1), corner(k + 2), -1});
            } else if ((k - start) % 2 == 0) {
                faces.insert(faces.end(), {corner(k), corner(k + 1), corner(k + 2), -1});
            } else {
                // Every other triangle of a strip runs the other way round.
                faces.insert(faces.end(), {corner(k + 1), corner(k), corner(k + 2), -1});
            }
        }
    };
    if (kind == NodeKind::TriangleFanSet || kind == NodeKind::TriangleStripSet) {
        // The points in turn, as many to a fan or strip as its count says.
        std::size_t start = 0;
        for (const std::int32_t n : index) {
            if (n <= 0 || start >= count) continue;
            const std::size_t end = std::min(count, start + static_cast<std::size_t>(n));
            run(start, end);
            start = end;
        }
        return;
    }
    if (kind == NodeKind::IndexedTriangleFanSet || kind == NodeKind::IndexedTriangleStripSet) {
        // Fans and strips end at -1 (or at the end of the list).
        for (std::size_t start = 0; start < count;) {
            std::size_t end = start;
            while (end < count && corner(end) != -1) ++end;
            run(start, end);
            start = end + 1;
        }
        return;
    }
    const std::size_t n = kind == NodeKind::IndexedQuadSet || kind == NodeKind::QuadSet ? 4 : 3;
    for (std::size_t k = 0; k + n <= count; k += n) {
        for (std::size_t c = 0; c < n; ++c) faces.push_back(corner(k + c));
        faces.push_back(-1);
    }
}

} // namespace wrml::scene
