// What counting a scene's triangles before it is flattened needs in either
// VRML version: saturating sums, how far transforms carry a shape, faces and
// primitives counted as the triangulation makes them, and the work allowed.
// The counts themselves are each format's (vrml97_triangle_count.h,
// vrml1_triangle_count.h).
#pragma once

#include "geometry/mesh.h"
#include "geometry/primitives.h"
#include "geometry/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <utility>

namespace wrml::scene::budget {

// Counts stop growing here, far above any limit (2^40 x 12 is well below
// it), so that a sum of two never overflows.
inline constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 2;

inline std::int64_t plus(std::int64_t a, std::int64_t b) { return std::min(a + b, kCap); }
inline std::int64_t times(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > kCap / b ? kCap : a * b;
}

// Well inside float's range, so that no rounding in the products of the
// transforms can carry a point bounded by it out of the range.
inline constexpr double kSafeReach = std::numeric_limits<float>::max() / 4.0;
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline double length(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return std::isnan(l) ? kInfinity : l;
}

inline double farthest(std::span<const float> points) {
    double far = 0;
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) far = std::max(far, length(points[i], points[i + 1], points[i + 2]));
    return far;
}

// How far a point within `reach` of the origin can be once placed by `a`.
inline double through(const Affine& a, double reach) {
    if (reach < 0) return reach;
    double linear = 0, shift = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) linear += a.m[r][c] * a.m[r][c];
        shift += a.m[r][3] * a.m[r][3];
    }
    const double far = std::sqrt(linear) * reach + std::sqrt(shift);
    return std::isnan(far) ? kInfinity : far;
}

// What a node hands to the writer. A shape with colours of its own is
// written one object per colour, and the first object with a point beyond
// float's range ends the shape: only its first object (a triangle at least)
// is certain, whatever the transforms above it.
struct Count {
    std::int64_t full = 0; // all triangles, when no such point comes up
    std::int64_t sure = 0; // those handed on in any case
    double reach = -1;     // how far from the node's origin such a shape's points go; -1: none below
    int height = -1;       // how many levels the flattening goes below the node; -1: no node at all
};

inline Count shapeCount(std::int64_t triangles, bool coloured, const std::function<double()>& reach) {
    Count c;
    c.height = 0;
    c.full = c.sure = triangles;
    if (coloured && triangles > 0) {
        c.sure = 1;
        c.reach = reach();
    }
    return c;
}

// Adds a child's count, the child being placed by `local` (nullptr: as its parent).
inline void include(Count& into, const Count& child, const Affine* local) {
    if (child.height < 0) return;
    into.full = plus(into.full, child.full);
    into.sure = plus(into.sure, child.sure);
    if (child.reach >= 0) into.reach = std::max(into.reach, local ? through(*local, child.reach) : child.reach);
    into.height = std::max(into.height, child.height + 1);
}

inline std::int64_t drawn(const Count& c, const Affine& world) {
    return c.reach < 0 || through(world, c.reach) <= kSafeReach ? c.full : c.sure;
}

// Triangles of one face as the readers make them: corners repeated next to
// each other (or at the ends) count once, and n corners make n - 2
// triangles whether fanned or ear-clipped; a face with a corner outside the
// points is dropped.
inline std::int64_t faceTriangles(std::span<const std::int32_t> corners, std::int64_t pointCount) {
    std::int64_t n = 0;
    std::int32_t first = 0, last = 0;
    for (const std::int32_t c : corners) {
        if (c < 0 || c >= pointCount) return 0;
        if (n == 0) first = c;
        if (n == 0 || last != c) {
            last = c;
            ++n;
        }
    }
    // Dropping the last corner when it repeats the first: the one before it
    // differs from it, so from the first too, and once is enough.
    if (n > 1 && first == last) --n;
    return n >= 3 ? n - 2 : 0;
}

// A list of faces, each ended by -1 (or by the end of the list).
inline std::int64_t faceListTriangles(std::span<const std::int32_t> index, std::int64_t pointCount) {
    std::int64_t total = 0;
    for (std::size_t start = 0; start < index.size();) {
        std::size_t end = start;
        while (end < index.size() && index[end] != -1) ++end;
        total += faceTriangles(index.subspan(start, end - start), pointCount);
        start = end + 1;
    }
    return total;
}

template <typename Make>
inline std::int64_t trianglesOf(Make make) {
    Mesh mesh;
    make(mesh);
    return static_cast<std::int64_t>(mesh.triangles.size() / 3);
}

inline const std::int64_t kBoxTriangles = trianglesOf([](Mesh& m) {
    const float size[3] = {2, 2, 2};
    makeBox(size, m);
});
inline const std::int64_t kSphereTriangles = trianglesOf([](Mesh& m) { makeSphere(1, m); });

// Gives up the count: the scene's sharing is too tangled to count quickly,
// and the writer's own count decides.
struct GiveUp {};

// Work allowed to the count: a few times what reading the text took. Only
// scenes that share nodes in many different settings come near it.
class Budget {
  public:
    explicit Budget(std::uint64_t textBytes) : left_(kBase + kPerByte * textBytes) {}
    void allow(std::uint64_t textBytes) { left_ += kPerByte * textBytes; }
    void spend(std::uint64_t work) {
        if (work > left_) throw GiveUp{};
        left_ -= work;
    }

  private:
    static constexpr std::uint64_t kBase = std::uint64_t{1} << 24;
    static constexpr std::uint64_t kPerByte = 16;
    std::uint64_t left_;
};

struct PairHash {
    template <typename A, typename B>
    std::size_t operator()(const std::pair<A, B>& p) const {
        return std::hash<A>()(p.first) * 0x9E3779B97F4A7C15u ^ std::hash<B>()(p.second);
    }
};

// Whether the flattening carries on past a node or stops below it, deeper
// than kMaxNesting.
enum class Walk { On, Stop };

} // namespace wrml::scene::budget
