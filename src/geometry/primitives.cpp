/*
 * Appends points and triangle indices to a Mesh for solids, a height grid and a swept
 * cross-section. The round shapes lay down rings with addRing, join them through ringAt, which
 * wraps the last segment onto the first point, and close them with addDisc. makeExtrusion first
 * settles a frame for each spine point, then places the points, then joins them, and leaves its
 * caps to triangulate. Nothing here clears the mesh: makeBox, makeSphere and makeElevationGrid
 * number their points from 0 and so need one without points, while the others count on from the
 * points already there.
 */
#include "geometry/primitives.h"

#include "geometry/angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wrml::scene {

namespace {

void addPoint(Mesh& mesh, double x, double y, double z) {
    mesh.points.push_back(static_cast<float>(x));
    mesh.points.push_back(static_cast<float>(y));
    mesh.points.push_back(static_cast<float>(z));
}

void addTriangle(Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c) {
    mesh.triangles.push_back(a);
    mesh.triangles.push_back(b);
    mesh.triangles.push_back(c);
}

double angleOf(int i) { return 2 * std::numbers::pi * i / kRoundSegments; }

// A ring of kRoundSegments points at height y; from +Y it runs counter-clockwise.
std::int32_t addRing(Mesh& mesh, double radius, double y) {
    // Three floats make a point, so this is the index the next point gets; it has to be read
    // before the loop adds any.
    const auto first = static_cast<std::int32_t>(mesh.points.size() / 3);
    for (int i = 0; i < kRoundSegments; ++i) {
        const SinCos a = sinCos(angleOf(i));
        // Angle 0 lies on +Z and a quarter turn on +X: i = 8 of 32 gives (radius, y, 0).
        addPoint(mesh, radius * a.sin, y, radius * a.cos);
    }
    return first;
}

// The remainder closes the ring: i = 32 comes back to first, so callers can pass i + 1 for the
// last segment.
std::int32_t ringAt(std::int32_t first, int i) { return first + i % kRoundSegments; }

// A flat disc over a ring, facing +Y (up) or -Y.
void addDisc(Mesh& mesh, std::int32_t ring, bool up) {
    // A fan from the ring's first point, 30 triangles for 32 points. Facing down swaps the last
    // two corners. It adds no points of its own.
    for (int i = 1; i + 1 < kRoundSegments; ++i) {
        if (up) addTriangle(mesh, ring, ring + i, ring + i + 1);
        else addTriangle(mesh, ring, ring + i + 1, ring + i);
    }
}

} // namespace

void makeBox(const float* size, Mesh& mesh) {
    const double hx = size[0] / 2.0, hy = size[1] / 2.0, hz = size[2] / 2.0;
    for (int i = 0; i < 8; ++i) {
        // Corner 5 is binary 101, so it lands at (+hx, -hy, +hz). The face table below relies on
        // this numbering.
        addPoint(mesh, (i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz);
    }
    // Corner i has +x when bit 0 is set, +y for bit 1, +z for bit 2.
    constexpr std::int32_t kFaces[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7},
                                           {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    // Each face is cut along the diagonal from its first to its third corner: 4 5 7 6 becomes 4 5
    // 7 and 4 7 6.
    for (const auto& f : kFaces) {
        addTriangle(mesh, f[0], f[1], f[2]);
        addTriangle(mesh, f[0], f[2], f[3]);
    }
}

void makeSphere(float radius, Mesh& mesh) {
    const int bands = kRoundSegments / 2;
    addPoint(mesh, 0, radius, 0);
    // No ring yet: the first one is joined to the pole at index 0 by single triangles, later ones
    // to the ring above by two per segment. With 16 bands there are 15 rings, hence 32 + 14 * 64 +
    // 32 = 960 triangles.
    std::int32_t previous = -1;
    for (int j = 1; j < bands; ++j) {
        const SinCos theta = sinCos(std::numbers::pi * j / bands);
        const std::int32_t ring = addRing(mesh, radius * theta.sin, radius * theta.cos);
        for (int i = 0; i < kRoundSegments; ++i) {
            if (previous < 0) {
                addTriangle(mesh, 0, ringAt(ring, i), ringAt(ring, i + 1));
            } else {
                addTriangle(mesh, ringAt(previous, i), ringAt(ring, i), ringAt(ring, i + 1));
                addTriangle(mesh, ringAt(previous, i), ringAt(ring, i + 1), ringAt(previous, i + 1));
            }
        }
        previous = ring;
    }
    const auto bottom = static_cast<std::int32_t>(mesh.points.size() / 3);
    addPoint(mesh, 0, -radius, 0);
    for (int i = 0; i < kRoundSegments; ++i) {
        addTriangle(mesh, ringAt(previous, i), bottom, ringAt(previous, i + 1));
    }
}

void makeCone(float bottomRadius, float height, bool side, bool bottom, Mesh& mesh) {
    const std::int32_t ring = addRing(mesh, bottomRadius, -height / 2.0);
    if (side) {
        // The side and the bottom disc share the ring, so the apex comes after it and is added
        // only when the side is drawn.
        const auto apex = static_cast<std::int32_t>(mesh.points.size() / 3);
        addPoint(mesh, 0, height / 2.0, 0);
        for (int i = 0; i < kRoundSegments; ++i) {
            addTriangle(mesh, apex, ringAt(ring, i), ringAt(ring, i + 1));
        }
    }
    if (bottom) addDisc(mesh, ring, false);
}

void makeCylinder(float radius, float height, bool side, bool top, bool bottom, Mesh& mesh) {
    const std::int32_t upper = addRing(mesh, radius, height / 2.0);
    const std::int32_t lower = addRing(mesh, radius, -height / 2.0);
    if (side) {
        for (int i = 0; i < kRoundSegments; ++i) {
            addTriangle(mesh, ringAt(upper, i), ringAt(lower, i), ringAt(lower, i + 1));
            addTriangle(mesh, ringAt(upper, i), ringAt(lower, i + 1), ringAt(upper, i + 1));
        }
    }
    if (top) addDisc(mesh, upper, true);
    if (bottom) addDisc(mesh, lower, false);
}

void makeElevationGrid(int xDimension, int zDimension, float xSpacing, float zSpacing,
                       std::span<const float> height, std::span<const float> colours,
                       bool colourPerVertex, Mesh& mesh) {
    for (int j = 0; j < zDimension; ++j) {
        for (int i = 0; i < xDimension; ++i) {
            // Point (i, j) gets index i + j * xDimension, which the quads below count on; height
            // must hold a value for each of them.
            addPoint(mesh, double{xSpacing} * i,
                     height[static_cast<std::size_t>(i + j * xDimension)], double{zSpacing} * j);
        }
    }
    for (int j = 0; j + 1 < zDimension; ++j) {
        for (int i = 0; i + 1 < xDimension; ++i) {
            // With xDimension 3, the quad at i = 1, j = 1 has v00 = 4, v10 = 5, v01 = 7 and v11 =
            // 8, giving triangles 4 7 8 and 4 8 5.
            const std::int32_t v00 = i + j * xDimension, v10 = v00 + 1;
            const std::int32_t v01 = v00 + xDimension, v11 = v01 + 1;
            addTriangle(mesh, v00, v01, v11);
            addTriangle(mesh, v00, v11, v10);
            if (colours.empty()) continue;
            // Index of the colour about to be added, so it is taken before the three pushes.
            const auto quad = static_cast<std::int32_t>(mesh.colours.size() / 3);
            for (int c = 0; c < 3; ++c) {
                if (colourPerVertex) {
                    const auto at = [&](std::int32_t v) { return colours[3 * static_cast<std::size_t>(v) + c]; };
                    mesh.colours.push_back((at(v00) + at(v10) + at(v01) + at(v11)) / 4.0f);
                } else {
                    // A row has one quad fewer than it has points, so the stride is xDimension -
                    // 1: with xDimension 3, quad (1, 1) is number 3 and its colour starts at float
                    // 9.
                    mesh.colours.push_back(colours[3 * static_cast<std::size_t>(i + j * (xDimension - 1)) + c]);
                }
            }
            // One entry per triangle, and the quad made two.
            mesh.triangleColour.push_back(quad);
            mesh.triangleColour.push_back(quad);
        }
    }
}

namespace {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 crossProduct(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalized(Vec3 a) {
    const double l = length(a);
    // A zero vector comes back unchanged instead of being divided by zero, so callers can still
    // test its length.
    return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : a;
}
// Rotation by angle about a unit axis (Rodrigues).
Vec3 rotate(Vec3 v, Vec3 axis, double angle) {
    const auto [s, c] = sinCos(angle);
    const Vec3 k = crossProduct(axis, v);
    const double d = dot(axis, v) * (1 - c);
    return {v.x * c + k.x * s + axis.x * d, v.y * c + k.y * s + axis.y * d,
            v.z * c + k.z * s + axis.z * d};
}

} // namespace

// The spine-aligned cross-section planes as ISO/IEC 14772-1 6.18 defines them:
// Y along the spine's tangent, Z from the spine's bend, kept from flipping.
void makeExtrusion(const ExtrusionFields& f, Mesh& mesh, TriangulationScratch& scratch) {
    const std::size_t n = f.spine.size() / 3;
    const std::size_t m = f.crossSection.size() / 2;
    // A sweep needs two spine points and two cross-section points; with fewer, the mesh is left
    // untouched.
    if (n < 2 || m < 2) return;
    auto spine = [&](std::size_t i) {
        return Vec3{f.spine[3 * i], f.spine[3 * i + 1], f.spine[3 * i + 2]};
    };
    const bool closed = n > 2 && f.spine[0] == f.spine[3 * (n - 1)] &&
                        f.spine[1] == f.spine[3 * (n - 1) + 1] && f.spine[2] == f.spine[3 * (n - 1) + 2];
    std::vector<Vec3> ys(n), zs(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (closed && (i == 0 || i == n - 1)) {
            // The first and last points of a closed spine coincide, so both take the tangent and
            // bend across the seam, from point n - 2 to point 1.
            ys[i] = spine(1) - spine(n - 2);
            zs[i] = crossProduct(spine(1) - spine(0), spine(n - 2) - spine(0));
        } else if (i == 0) {
            ys[i] = spine(1) - spine(0);
        } else if (i == n - 1) {
            ys[i] = spine(n - 1) - spine(n - 2);
        } else {
            ys[i] = spine(i + 1) - spine(i - 1);
            // Zero where the three points lie in a line; such entries are filled in from their
            // neighbours further down.
            zs[i] = crossProduct(spine(i + 1) - spine(i), spine(i - 1) - spine(i));
        }
    }
    if (!closed) {
        zs[0] = n > 2 ? zs[1] : Vec3{};
        zs[n - 1] = n > 2 ? zs[n - 2] : Vec3{};
    }
    // Coincident spine points borrow the neighbouring tangent.
    for (std::size_t i = 1; i < n; ++i) {
        if (length(ys[i]) == 0) ys[i] = ys[i - 1];
    }
    // The forward pass cannot fill zeros at the very start, so this one runs back from n - 2 to 0.
    // Decrementing inside the condition keeps the unsigned index from wrapping.
    for (std::size_t i = n - 1; i-- > 0;) {
        if (length(ys[i]) == 0) ys[i] = ys[i + 1];
    }
    bool anyZ = false;
    for (std::size_t i = 0; i < n; ++i) anyZ = anyZ || length(zs[i]) > 0;
    if (!anyZ) {
        // A straight spine: the cross-section plane is the XZ plane turned so
        // that +Y follows the spine.
        const Vec3 y = normalized(ys[0]);
        const Vec3 axis = crossProduct({0, 1, 0}, y);
        // Both vectors are unit length, so y.y is the cosine of the angle between them; the clamp
        // keeps a rounding excess such as 1.0000000001 from making acos return NaN.
        const double angle = std::acos(std::clamp(y.y, -1.0, 1.0));
        Vec3 z{0, 0, 1};
        // The axis vanishes when the spine runs straight up or down. Up needs no turn; down is a
        // half turn about X, which takes Z to -Z.
        if (length(axis) > 1e-12) z = rotate(z, normalized(axis), angle);
        else if (y.y < 0) z = {0, 0, -1};
        for (auto& zi : zs) zi = z;
    } else {
        for (std::size_t i = 1; i < n; ++i) {
            if (length(zs[i]) == 0) zs[i] = zs[i - 1];
        }
        for (std::size_t i = n - 1; i-- > 0;) {
            if (length(zs[i]) == 0) zs[i] = zs[i + 1];
        }
        // Runs front to back after the gaps are filled, so each Z is compared with a neighbour
        // already settled and one flip carries along the spine.
        for (std::size_t i = 1; i < n; ++i) {
            if (dot(zs[i], zs[i - 1]) < 0) zs[i] = {-zs[i].x, -zs[i].y, -zs[i].z};
        }
    }

    const std::size_t base = mesh.points.size() / 3;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 y = normalized(ys[i]);
        const Vec3 z = normalized(zs[i]);
        const Vec3 x = normalized(crossProduct(y, z));
        // One pair per spine point needs 2 * n floats; a shorter list applies its first pair
        // everywhere, and without a full pair the scale is 1. Orientation follows the same rule
        // with four floats.
        const std::size_t si = f.scale.size() >= 2 * n ? i : 0;
        const double sx = f.scale.size() >= 2 ? f.scale[2 * si] : 1.0;
        const double sz = f.scale.size() >= 2 ? f.scale[2 * si + 1] : 1.0;
        const std::size_t oi = f.orientation.size() >= 4 * n ? i : 0;
        Vec3 axis{0, 0, 1};
        double angle = 0;
        if (f.orientation.size() >= 4) {
            axis = normalized({f.orientation[4 * oi], f.orientation[4 * oi + 1], f.orientation[4 * oi + 2]});
            angle = f.orientation[4 * oi + 3];
        }
        const Vec3 s = spine(i);
        for (std::size_t j = 0; j < m; ++j) {
            // The point is scaled in the cross-section's own plane, then turned by the
            // orientation, and only then carried into the frame x, y, z at the spine point.
            // Changing that order changes the shape.
            Vec3 c{f.crossSection[2 * j] * sx, 0, f.crossSection[2 * j + 1] * sz};
            if (angle != 0 && length(axis) > 0) c = rotate(c, axis, angle);
            addPoint(mesh, s.x + c.x * x.x + c.y * y.x + c.z * z.x,
                     s.y + c.x * x.y + c.y * y.y + c.z * z.y,
                     s.z + c.x * x.z + c.y * y.z + c.z * z.z);
        }
    }
    // Each spine point owns m consecutive points: with base 0 and m = 5, at(2, 3) is 13.
    auto at = [&](std::size_t i, std::size_t j) { return static_cast<std::int32_t>(base + i * m + j); };
    // No wrapping here: a closed spine or cross-section repeats its first point at the end, and
    // that already closes the seam.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j + 1 < m; ++j) {
            addTriangle(mesh, at(i, j), at(i, j + 1), at(i + 1, j + 1));
            addTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    }
    const bool crossClosed = f.crossSection[0] == f.crossSection[2 * (m - 1)] &&
                             f.crossSection[1] == f.crossSection[2 * (m - 1) + 1];
    // The repeated last point would give the cap a doubled corner: a square written with five
    // points has a cap of four.
    const std::size_t capSize = crossClosed ? m - 1 : m;
    if (capSize < 3) return;
    std::vector<std::int32_t> cap(capSize);
    if (f.endCap) {
        for (std::size_t j = 0; j < capSize; ++j) cap[j] = at(n - 1, j);
        // All points are in place by now, so the pointer stays valid while triangulate appends
        // indices.
        triangulate(cap, mesh.points.data(), mesh.triangles, scratch);
    }
    if (f.beginCap) {
        // Reversed, as 3 2 1 0 for four corners, so that this cap faces away from the end cap.
        for (std::size_t j = 0; j < capSize; ++j) cap[j] = at(0, capSize - 1 - j);
        triangulate(cap, mesh.points.data(), mesh.triangles, scratch);
    }
}

} // namespace wrml::scene
