/*
 * Packs script objects into vertex chunks small enough for 16-bit indices. ChunkBuilder keeps two
 * chunks open, one flat and one smooth; add and addAs both go through place, which copies an
 * object's vertices into the matching chunk as its triangles first use them and hands the chunk on
 * when the next triangle would not fit. Bounds, triangle count and area of the model build up
 * along the way, from add alone. finish must follow the last object, or the two open chunks are
 * not delivered.
 */
#include "preview/preview_mesh.h"

#include <algorithm>
#include <cmath>

namespace wrml::preview {

// The first point sets both ends on each axis, since the zeros in an empty box are no real corner:
// points from 100 to 110 must not give a box from 0 to 110. The flag therefore falls after the
// loop, not inside it.
void Bounds::add(const float* p) {
    for (std::size_t k = 0; k < 3; ++k) {
        if (empty || p[k] < min[k]) min[k] = p[k];
        if (empty || p[k] > max[k]) max[k] = p[k];
    }
    empty = false;
}

void Bounds::add(const Bounds& other) {
    // An empty box would otherwise pull the origin into this one.
    if (other.empty) return;
    for (std::size_t k = 0; k < 3; ++k) {
        if (empty || other.min[k] < min[k]) min[k] = other.min[k];
        if (empty || other.max[k] > max[k]) max[k] = other.max[k];
    }
    empty = false;
}

std::array<double, 3> Bounds::centre() const {
    return {(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
}

double Bounds::radius() const {
    const double dx = max[0] - min[0], dy = max[1] - min[1], dz = max[2] - min[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
}

// Puts the low three bytes together, lowest first: 44, 1, 0 gives 44 + 1 * 256 = 300. The fourth
// byte is left out.
std::uint32_t objectNumber(const PreviewVertex& v) {
    return std::uint32_t{v.id[0]} | std::uint32_t{v.id[1]} << 8 | std::uint32_t{v.id[2]} << 16;
}

void smoothNormals(const std::vector<float>& p, const std::vector<std::int32_t>& triangles, std::vector<float>& n) {
    n.assign(p.size(), 0.0f);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::size_t i[3] = {3 * static_cast<std::size_t>(triangles[t]), 3 * static_cast<std::size_t>(triangles[t + 1]),
                                  3 * static_cast<std::size_t>(triangles[t + 2])};
        const float u[3] = {p[i[1]] - p[i[0]], p[i[1] + 1] - p[i[0] + 1], p[i[1] + 2] - p[i[0] + 2]};
        const float v[3] = {p[i[2]] - p[i[0]], p[i[2] + 1] - p[i[0] + 1], p[i[2] + 2] - p[i[0] + 2]};
        // The cross product is as long as twice the triangle's area, so adding it unscaled does
        // the weighting. A triangle without area adds nothing.
        const float f[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (const std::size_t corner : i)
            for (std::size_t j = 0; j < 3; ++j) n[corner + j] += f[j];
    }
    for (std::size_t i = 0; i + 2 < n.size(); i += 3) {
        const float length = std::sqrt(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2]);
        // A vertex without any triangle of nonzero area keeps a zero normal; dividing would give
        // NaN.
        if (length > 0)
            for (std::size_t j = 0; j < 3; ++j) n[i + j] /= length;
    }
}

namespace {

// Adding a half rounds to the nearest byte: 0.5 gives 128, and 1.0 gives 255.5, cut to 255.
std::uint8_t colourByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The range is -127 to 127, so opposite normals get opposite bytes; -128 does not occur.
std::int8_t normalByte(float v) { return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }

double triangleArea(const float* a, const float* b, const float* c) {
    // Widened before subtracting, so the small differences between large coordinates are not
    // rounded to float again.
    const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const double v[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
    return std::sqrt(x * x + y * y + z * z) / 2;
}

} // namespace

ChunkBuilder::ChunkBuilder(std::function<void(MeshChunk&)> onChunk) : onChunk_(std::move(onChunk)) {
    smooth_.smooth = true;
}

void ChunkBuilder::handOn(MeshChunk& chunk) {
    // Flat or smooth objects may be absent altogether, so the handler gets no empty chunk.
    if (chunk.indices.empty()) return;
    onChunk_(chunk);
    // The handler may have moved the vectors away; clearing puts them in a known empty state
    // either way. The smooth flag stays, as it belongs to the builder's chunk and not to its
    // contents.
    chunk.vertices.clear();
    chunk.indices.clear();
    chunk.bounds = {};
}

void ChunkBuilder::add(const ScriptObject& o) {
    const auto triangles = static_cast<std::int64_t>(o.triangles.size() / 3);
    objects_.push_back({o.name, triangles});
    triangles_ += triangles;
    // The list has already grown, so the first object gets number 1 and 0 stays free for "none".
    place(o, static_cast<std::uint32_t>(objects_.size()), true);
}

void ChunkBuilder::addAs(const ScriptObject& o, std::uint32_t number) { place(o, number, false); }

void ChunkBuilder::place(const ScriptObject& o, std::uint32_t number, bool counted) {
    const bool smooth = o.smoothing == 2;
    if (smooth) smoothNormals(o.vertices, o.triangles, normals_);
    MeshChunk& chunk = smooth ? smooth_ : flat_;

    PreviewVertex pattern{};
    pattern.colour[0] = colourByte(o.colour[0]);
    pattern.colour[1] = colourByte(o.colour[1]);
    pattern.colour[2] = colourByte(o.colour[2]);
    pattern.colour[3] = 255;
    // Past 2^24 objects hovering names none of them.
    const std::uint32_t id = number < (1u << 24) ? number : 0;
    pattern.id[0] = static_cast<std::uint8_t>(id & 0xFF);
    pattern.id[1] = static_cast<std::uint8_t>((id >> 8) & 0xFF);
    pattern.id[2] = static_cast<std::uint8_t>((id >> 16) & 0xFF);
    pattern.id[3] = 255;

    // -1 marks a vertex not yet in the open chunk. placed_ remembers which entries were set, so a
    // cut resets those and not the whole object.
    local_.assign(o.vertices.size() / 3, -1);
    placed_.clear();
    const auto put = [&](std::int32_t g) {
        std::int32_t& at = local_[static_cast<std::size_t>(g)];
        if (at < 0) {
            at = static_cast<std::int32_t>(chunk.vertices.size());
            PreviewVertex& v = chunk.vertices.emplace_back(pattern);
            const float* p = &o.vertices[3 * static_cast<std::size_t>(g)];
            std::copy(p, p + 3, v.position);
            if (smooth)
                for (std::size_t k = 0; k < 3; ++k) v.normal[k] = normalByte(normals_[3 * static_cast<std::size_t>(g) + k]);
            chunk.bounds.add(p);
            if (counted) bounds_.add(p);
            placed_.push_back(static_cast<std::uint32_t>(g));
        }
        // The fit test below keeps a chunk at 65536 vertices or fewer, so the highest index is
        // 65535 and the cast loses nothing.
        chunk.indices.push_back(static_cast<std::uint16_t>(at));
    };
    for (std::size_t t = 0; t + 2 < o.triangles.size(); t += 3) {
        const std::int32_t* c = &o.triangles[t];
        // Counts the distinct corners the chunk still lacks: for 7, 7, 9 with none placed it is 2,
        // as the repeated 7 is skipped. With 65534 vertices in the chunk those 2 still fit, while
        // 3 would force a cut.
        std::size_t fresh = 0;
        for (int k = 0; k < 3; ++k)
            if (local_[static_cast<std::size_t>(c[k])] < 0 && (k == 0 || c[k] != c[0]) && (k < 2 || c[k] != c[1])) ++fresh;
        if (chunk.vertices.size() + fresh > kChunkVertices) {
            // The object goes on in a new chunk; vertices it shares across
            // the cut are written once in each.
            handOn(chunk);
            for (const std::uint32_t g : placed_) local_[g] = -1;
            placed_.clear();
        }
        for (int k = 0; k < 3; ++k) put(c[k]);
        if (counted)
            area_ += triangleArea(&o.vertices[3 * static_cast<std::size_t>(c[0])], &o.vertices[3 * static_cast<std::size_t>(c[1])],
                              &o.vertices[3 * static_cast<std::size_t>(c[2])]);
    }
}

void ChunkBuilder::finish() {
    handOn(flat_);
    handOn(smooth_);
}

} // namespace wrml::preview
