#include "fit/vertex_placement.h"

#include "fit/weld.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace wrml::fit {
namespace {

constexpr std::uint32_t kNone = ~std::uint32_t{0};

// Where a quadric is flat (a plane, a crease) the vertex may slide along it;
// this pull back to where it was, a share of the quadric's weight, keeps it
// where it was along the directions the planes leave open.
constexpr double kStayWeight = 1e-3;
// A plane stands for a curve through the vertex, not for a step beside it,
// where its distance from the vertex is within what the turn of its normal
// explains: on a sphere, a tangent plane at a point a chord c away lies
// c·sin(θ/2) from the vertex, θ the angle between their normals.
constexpr double kTurnAllowance = 1.5;
constexpr double kStepAllowance = 0.05;
// A kept triangle whose normal turns by more than this (60°) undoes the moves
// of its corners.
constexpr double kLeastTurnCosine = 0.5;

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Sum of w·(n·x + d)² over planes: A = Σ w n nᵀ (xx xy xz yy yz zz), b = Σ w d n.
struct Quadric {
    double a[6] = {0, 0, 0, 0, 0, 0};
    double b[3] = {0, 0, 0};
    double weight = 0;

    void addPlane(const Vec& n, double d, double w) {
        a[0] += w * n[0] * n[0];
        a[1] += w * n[0] * n[1];
        a[2] += w * n[0] * n[2];
        a[3] += w * n[1] * n[1];
        a[4] += w * n[1] * n[2];
        a[5] += w * n[2] * n[2];
        for (int k = 0; k < 3; ++k) b[k] += w * d * n[k];
        weight += w;
    }
};

// The step from `v` that minimises the quadric plus kStayWeight·weight·|step|²;
// zero when the system is degenerate.
Vec bestStep(const Quadric& q, const Vec& v) {
    const double stay = kStayWeight * q.weight;
    const double m00 = q.a[0] + stay, m01 = q.a[1], m02 = q.a[2];
    const double m11 = q.a[3] + stay, m12 = q.a[4], m22 = q.a[5] + stay;
    // Gradient of the quadric at v, negated: -(A v + b).
    const Vec r = {-(q.a[0] * v[0] + q.a[1] * v[1] + q.a[2] * v[2] + q.b[0]),
                   -(q.a[1] * v[0] + q.a[3] * v[1] + q.a[4] * v[2] + q.b[1]),
                   -(q.a[2] * v[0] + q.a[4] * v[1] + q.a[5] * v[2] + q.b[2])};
    const double c00 = m11 * m22 - m12 * m12, c01 = m02 * m12 - m01 * m22, c02 = m01 * m12 - m02 * m11;
    const double det = m00 * c00 + m01 * c01 + m02 * c02;
    if (!(std::abs(det) > 0) || !std::isfinite(det)) return {0, 0, 0};
    const double c11 = m00 * m22 - m02 * m02, c12 = m01 * m02 - m00 * m12, c22 = m00 * m11 - m01 * m01;
    Vec step = {(c00 * r[0] + c01 * r[1] + c02 * r[2]) / det, (c01 * r[0] + c11 * r[1] + c12 * r[2]) / det,
                (c02 * r[0] + c12 * r[1] + c22 * r[2]) / det};
    for (const double s : step)
        if (!std::isfinite(s)) return {0, 0, 0};
    return step;
}

// Dijkstra's queue as a radix heap: the distances it hands out never fall,
// so each entry is moved between buckets by the highest bit in which its
// distance differs from the last one handed out, a few times at most. On a
// mesh of a million vertices it takes two thirds of the time a binary heap does.
class DistanceQueue {
  public:
    bool empty() const { return size_ == 0; }

    // `distance` is not below the last one popped.
    void push(float distance, std::uint32_t point) {
        const std::uint32_t key = keyOf(distance);
        buckets_[bucketOf(key)].push_back({key, point});
        ++size_;
    }

    std::pair<float, std::uint32_t> pop() {
        if (buckets_[0].empty()) {
            std::size_t b = 1;
            while (buckets_[b].empty()) ++b;
            std::vector<Entry>& from = buckets_[b];
            last_ = from.front().key;
            for (const Entry& e : from) last_ = std::min(last_, e.key);
            for (const Entry& e : from) buckets_[bucketOf(e.key)].push_back(e);
            from.clear();
        }
        const Entry e = buckets_[0].back();
        buckets_[0].pop_back();
        --size_;
        float distance;
        std::memcpy(&distance, &e.key, sizeof distance);
        return {distance, e.point};
    }

  private:
    struct Entry {
        std::uint32_t key, point;
    };
    // Distances are never negative: their bits order as they do.
    static std::uint32_t keyOf(float distance) {
        std::uint32_t key;
        std::memcpy(&key, &distance, sizeof key);
        return key;
    }
    std::size_t bucketOf(std::uint32_t key) const {
        return key == last_ ? 0 : 32 - static_cast<std::size_t>(std::countl_zero(key ^ last_));
    }

    std::array<std::vector<Entry>, 33> buckets_;
    std::uint32_t last_ = 0;
    std::size_t size_ = 0;
};

// The mesh as positions: vertices at one place are one, with their
// triangles, neighbours and the edges' lengths.
struct Surface {
    std::vector<std::uint32_t> number;      // each vertex's position
    std::vector<std::uint32_t> firstVertex; // each position's first vertex
    std::vector<Vec> at;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<std::uint32_t> first; // where each position's neighbours start; one more past the last
    std::vector<std::uint32_t> neighbours;
    std::vector<float> lengths; // of the edges to them
    std::vector<bool> stays;    // on the border, or locked
    std::size_t points() const { return at.size(); }
};

Surface surfaceOf(const FitObject& mesh, const std::vector<bool>& locked, bool onePerPosition) {
    Surface s;
    std::vector<std::uint32_t>& firstVertex = s.firstVertex;
    std::vector<std::uint32_t>& number = s.number;
    if (onePerPosition) {
        number.resize(mesh.vertexCount());
        std::iota(number.begin(), number.end(), 0);
        firstVertex = number;
    } else {
        number = positionNumbers(mesh, firstVertex);
    }
    const std::size_t points = firstVertex.size();
    std::vector<Vec>& at = s.at;
    at.resize(points);
    for (std::size_t p = 0; p < points; ++p)
        for (int k = 0; k < 3; ++k) at[p][k] = mesh.positions[3 * firstVertex[p] + k];

    // The mesh's triangles between positions, and each position's neighbours.
    std::vector<std::array<std::uint32_t, 3>>& triangles = s.triangles;
    triangles.reserve(mesh.triangleCount());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::array<std::uint32_t, 3> f = {number[mesh.indices[t]], number[mesh.indices[t + 1]],
                                                number[mesh.indices[t + 2]]};
        if (f[0] != f[1] && f[1] != f[2] && f[0] != f[2]) triangles.push_back(f);
    }
    std::vector<std::uint32_t>& first = s.first;
    first.assign(points + 1, 0);
    for (const auto& f : triangles)
        for (const std::uint32_t p : f) first[p + 1] += 2;
    for (std::size_t p = 0; p < points; ++p) first[p + 1] += first[p];
    std::vector<std::uint32_t>& neighbours = s.neighbours;
    neighbours.resize(first[points]);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (const auto& f : triangles)
            for (int e = 0; e < 3; ++e) {
                const std::uint32_t a = f[e], b = f[(e + 1) % 3];
                neighbours[fill[a]++] = b;
                neighbours[fill[b]++] = a;
            }
    }
    // Each neighbour once; a position on an edge of one triangle only is on
    // the border, and stays.
    std::vector<bool>& stays = s.stays;
    stays.assign(points, false);
    for (std::size_t v = 0; v < locked.size(); ++v)
        if (locked[v]) stays[number[v]] = true;
    // The edges' lengths beside them, for the walk in regionsOf.
    std::vector<float>& lengths = s.lengths;
    lengths.resize(neighbours.size());
    {
        std::uint32_t write = 0;
        for (std::size_t p = 0; p < points; ++p) {
            const auto begin = neighbours.begin() + first[p], end = neighbours.begin() + first[p + 1];
            std::sort(begin, end);
            first[p] = write;
            for (auto i = begin; i != end;) {
                auto j = i;
                while (j != end && *j == *i) ++j;
                if (j - i == 1) stays[p] = true;
                const Vec e = sub(at[*i], at[p]);
                lengths[write] = static_cast<float>(std::sqrt(dot(e, e)));
                neighbours[write++] = *i;
                i = j;
            }
        }
        first[points] = write;
    }
    neighbours.resize(first[points]);
    lengths.resize(first[points]);
    return s;
}

// Each position's kept one: the nearest along the mesh's edges; and how far
// each kept one's farthest member lies.
struct Regions {
    std::vector<std::uint32_t> owner;
    std::vector<double> reach;
};

Regions regionsOf(const Surface& s, std::span<const std::uint32_t> kept) {
    const std::size_t points = s.points();
    const std::vector<std::uint32_t>& number = s.number;
    const std::vector<std::uint32_t>& first = s.first;
    const std::vector<std::uint32_t>& neighbours = s.neighbours;
    const std::vector<float>& lengths = s.lengths;
    Regions r;
    std::vector<std::uint32_t>& owner = r.owner;
    owner.assign(points, kNone);
    std::vector<float> distance(points, std::numeric_limits<float>::infinity());
    DistanceQueue queue;
    for (const std::uint32_t v : kept) {
        const std::uint32_t p = number[v];
        if (owner[p] != kNone) continue;
        owner[p] = p;
        distance[p] = 0;
        queue.push(0, p);
    }
    std::vector<double>& reach = r.reach;
    reach.assign(points, 0);
    while (!queue.empty()) {
        const auto [d, p] = queue.pop();
        if (d != distance[p]) continue;
        reach[owner[p]] = std::max(reach[owner[p]], double(d));
        for (std::uint32_t i = first[p]; i < first[p + 1]; ++i) {
            const std::uint32_t q = neighbours[i];
            const float dq = d + lengths[i];
            if (dq < distance[q]) {
                distance[q] = dq;
                owner[q] = owner[p];
                queue.push(dq, q);
            }
        }
    }
    return r;
}

// Each kept position's quadric, and whether it stands for more than itself.
std::vector<Quadric> quadricsOf(const Surface& s, const Regions& r, std::vector<bool>& standsForMore) {
    const std::size_t points = s.points();
    const std::vector<Vec>& at = s.at;
    const std::vector<std::array<std::uint32_t, 3>>& triangles = s.triangles;
    const std::vector<std::uint32_t>& owner = r.owner;
    // Each kept position's quadric: the planes of the triangles its members
    // touch, but those that face away from it (across a thin plate's edge the
    // other side is near along the surface, and would pull the vertex into
    // the plate) and those of a step beside it (a ledge a little higher
    // would pull a vertex of the floor up to it).
    struct Plane {
        Vec n{0, 0, 0}; // unit
        double d, area;
    };
    std::vector<Plane> planes(triangles.size());
    std::vector<Vec> facing(points, Vec{0, 0, 0});
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto& f = triangles[t];
        const Vec n = cross(sub(at[f[1]], at[f[0]]), sub(at[f[2]], at[f[0]]));
        for (const std::uint32_t p : f)
            for (int k = 0; k < 3; ++k) facing[p][k] += n[k];
        const double length = std::sqrt(dot(n, n));
        Plane& plane = planes[t];
        plane.area = length / 2;
        if (length > 0) plane.n = {n[0] / length, n[1] / length, n[2] / length};
        plane.d = -dot(plane.n, at[f[0]]);
    }
    for (Vec& n : facing) {
        const double length = std::sqrt(dot(n, n));
        if (length > 0)
            for (double& c : n) c /= length;
    }
    std::vector<Quadric> quadric(points);
    standsForMore.assign(points, false);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto& f = triangles[t];
        if (!(planes[t].area > 0)) continue;
        const Vec& n = planes[t].n;
        const double d = planes[t].d;
        const std::uint32_t o[3] = {owner[f[0]], owner[f[1]], owner[f[2]]};
        for (int k = 0; k < 3; ++k) {
            if (o[k] == kNone || (k > 0 && o[k] == o[0]) || (k > 1 && o[k] == o[1])) continue;
            const double cosine = dot(n, facing[o[k]]);
            if (!(cosine > 0)) continue;
            if (o[k] != f[k]) {
                const Vec away = sub(at[f[k]], at[o[k]]);
                const double offset = dot(n, at[o[k]]) + d;
                const double allowed = kTurnAllowance * std::sqrt(std::max(0.0, (1 - cosine) / 2)) + kStepAllowance;
                if (offset * offset > allowed * allowed * dot(away, away)) continue;
            }
            quadric[o[k]].addPlane(n, d, planes[t].area);
            if (o[k] != f[k]) standsForMore[o[k]] = true;
        }
    }
    return quadric;
}

} // namespace

std::vector<VertexMove> placeVertices(const FitObject& mesh, std::span<const std::uint32_t> kept,
                                      const std::vector<bool>& locked, bool onePerPosition) {
    const Surface surface = surfaceOf(mesh, locked, onePerPosition);
    const Regions regions = regionsOf(surface, kept);
    std::vector<bool> standsForMore;
    const std::vector<Quadric> quadric = quadricsOf(surface, regions, standsForMore);
    const std::size_t points = surface.points();
    const std::vector<Vec>& at = surface.at;
    const std::vector<std::uint32_t>& number = surface.number;
    const std::vector<std::uint32_t>& firstVertex = surface.firstVertex;
    const std::vector<std::uint32_t>& owner = regions.owner;
    const std::vector<double>& reach = regions.reach;
    const std::vector<bool>& stays = surface.stays;

    std::vector<Vec> to = at;
    std::vector<bool> moved(points, false);
    for (std::size_t p = 0; p < points; ++p) {
        if (owner[p] != p || stays[p] || !standsForMore[p]) continue;
        Vec step = bestStep(quadric[p], at[p]);
        // Never farther than the vertices it stands for.
        const double length = std::sqrt(dot(step, step));
        if (length > reach[p]) {
            const double s = reach[p] / length;
            for (double& c : step) c *= s;
        }
        for (int k = 0; k < 3; ++k) to[p][k] = at[p][k] + step[k];
        // What the script writes: a float that differs.
        float f[3];
        for (int k = 0; k < 3; ++k) f[k] = static_cast<float>(to[p][k]);
        moved[p] = f[0] != mesh.positions[3 * firstVertex[p]] || f[1] != mesh.positions[3 * firstVertex[p] + 1] ||
                   f[2] != mesh.positions[3 * firstVertex[p] + 2];
        if (!moved[p]) to[p] = at[p];
    }

    // Undo the moves around kept triangles they turn over, until none does.
    for (bool undone = true; undone;) {
        undone = false;
        for (std::size_t t = 0; t + 2 < kept.size(); t += 3) {
            const std::uint32_t f[3] = {number[kept[t]], number[kept[t + 1]], number[kept[t + 2]]};
            if (!moved[f[0]] && !moved[f[1]] && !moved[f[2]]) continue;
            const Vec before = cross(sub(at[f[1]], at[f[0]]), sub(at[f[2]], at[f[0]]));
            const Vec after = cross(sub(to[f[1]], to[f[0]]), sub(to[f[2]], to[f[0]]));
            const double turn = dot(before, after);
            if (turn > kLeastTurnCosine * std::sqrt(dot(before, before) * dot(after, after))) continue;
            for (const std::uint32_t p : f)
                if (moved[p]) {
                    moved[p] = false;
                    to[p] = at[p];
                    undone = true;
                }
        }
    }

    std::vector<VertexMove> moves;
    for (std::size_t v = 0; v < number.size(); ++v) {
        const std::uint32_t p = number[v];
        if (!moved[p]) continue;
        VertexMove m{static_cast<std::uint32_t>(v), {}};
        for (int k = 0; k < 3; ++k) m.to[k] = static_cast<float>(to[p][k]);
        moves.push_back(m);
    }
    return moves;
}

} // namespace wrml::fit
