#include "geometry/triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wrml::scene {

namespace {

constexpr double kPi = 3.14159265358979323846;

double cross(const double* a, const double* b, const double* c) {
    return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
}

// Inside or on the edges of triangle abc (counter-clockwise).
bool inTriangle(const double* p, const double* a, const double* b, const double* c) {
    auto side = [](const double* u, const double* v, const double* q) {
        return (v[0] - u[0]) * (q[1] - u[1]) - (v[1] - u[1]) * (q[0] - u[0]);
    };
    return side(a, b, p) >= 0 && side(b, c, p) >= 0 && side(c, a, p) >= 0;
}

// Projects the polygon onto the coordinate plane most parallel to its
// best-fit plane (Newell's normal), oriented so the polygon runs counter-clockwise.
void project(std::span<const std::int32_t> corners, const float* points, std::vector<double>& xy) {
    const std::size_t n = corners.size();
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float* a = points + 3 * static_cast<std::size_t>(corners[i]);
        const float* b = points + 3 * static_cast<std::size_t>(corners[(i + 1) % n]);
        nx += (double{a[1]} - b[1]) * (double{a[2]} + b[2]);
        ny += (double{a[2]} - b[2]) * (double{a[0]} + b[0]);
        nz += (double{a[0]} - b[0]) * (double{a[1]} + b[1]);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    int u = 0, v = 1;
    double sign = nz;
    if (ax >= ay && ax >= az) {
        u = 1, v = 2, sign = nx;
    } else if (ay >= az) {
        u = 2, v = 0, sign = ny;
    }
    xy.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = points + 3 * static_cast<std::size_t>(corners[i]);
        xy[2 * i] = sign < 0 ? -double{p[u]} : double{p[u]};
        xy[2 * i + 1] = p[v];
    }
}

// Convex means every turn goes left (or straight) and the turns add up to
// one full circle, which rules out star-shaped self-intersecting outlines.
bool isConvex(const std::vector<double>& xy, std::size_t n) {
    double turning = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double* a = &xy[2 * ((i + n - 1) % n)];
        const double* b = &xy[2 * i];
        const double* c = &xy[2 * ((i + 1) % n)];
        const double e1x = b[0] - a[0], e1y = b[1] - a[1];
        const double e2x = c[0] - b[0], e2y = c[1] - b[1];
        const double cr = e1x * e2y - e1y * e2x;
        const double dot = e1x * e2x + e1y * e2y;
        const double scale = std::hypot(e1x, e1y) * std::hypot(e2x, e2y);
        if (cr < -1e-12 * scale) return false;
        turning += std::atan2(cr, dot);
    }
    return std::fabs(turning - 2 * kPi) < 0.5;
}

// Above this many corners the ear test looks only near the ear.
constexpr std::size_t kScanLimit = 64;

// The polygon's reflex corners bucketed by position, about two per cell.
class ReflexGrid {
  public:
    void build(const std::vector<double>& xy, std::size_t n, const std::vector<std::int32_t>& prev,
               const std::vector<std::int32_t>& next) {
        minX_ = maxX_ = xy[0];
        minY_ = maxY_ = xy[1];
        for (std::size_t i = 1; i < n; ++i) {
            minX_ = std::min(minX_, xy[2 * i]);
            maxX_ = std::max(maxX_, xy[2 * i]);
            minY_ = std::min(minY_, xy[2 * i + 1]);
            maxY_ = std::max(maxY_, xy[2 * i + 1]);
        }
        std::vector<std::int32_t> reflex;
        for (std::size_t i = 0; i < n; ++i) {
            const double* a = &xy[2 * static_cast<std::size_t>(prev[i])];
            const double* c = &xy[2 * static_cast<std::size_t>(next[i])];
            if (cross(a, &xy[2 * i], c) <= 0) reflex.push_back(static_cast<std::int32_t>(i));
        }
        // Square cells, so that an ear of ordinary shape touches a few
        // whatever the outline's proportions.
        const double width = maxX_ - minX_, height = maxY_ - minY_;
        const double cells = std::max(1.0, static_cast<double>(reflex.size()) / 2);
        double cell = std::sqrt(width * height / cells);
        if (!(cell > 0)) cell = std::max(width, height) / cells;
        if (!(cell > 0)) cell = 1;
        columns_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(width / cell) + 1, 1, static_cast<std::int64_t>(cells));
        rows_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(height / cell) + 1, 1, static_cast<std::int64_t>(cells));
        cellW_ = width > 0 ? width / static_cast<double>(columns_) : 1;
        cellH_ = height > 0 ? height / static_cast<double>(rows_) : 1;
        xy_ = &xy;
        start_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
        for (const std::int32_t r : reflex) ++start_[cellOf(r) + 1];
        for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
        members_.resize(reflex.size());
        end_.assign(start_.begin(), start_.end() - 1);
        for (const std::int32_t r : reflex) members_[static_cast<std::size_t>(end_[cellOf(r)]++)] = r;
        removed_.assign(n, 0);
    }

    void remove(std::int32_t i) { removed_[static_cast<std::size_t>(i)] = 1; }
    bool removed(std::int32_t i) const { return removed_[static_cast<std::size_t>(i)] != 0; }

    // Whether `inside` holds for a corner in a cell the triangle's box
    // touches. Corners `gone` says are cut or no longer reflex leave their
    // cell as they are met, so each costs one visit after that.
    template <typename Gone, typename Inside>
    bool anyInside(const double* a, const double* b, const double* c, Gone gone, Inside inside) {
        const std::int64_t x0 = column(std::min({a[0], b[0], c[0]})), x1 = column(std::max({a[0], b[0], c[0]}));
        const std::int64_t y0 = row(std::min({a[1], b[1], c[1]})), y1 = row(std::max({a[1], b[1], c[1]}));
        for (std::int64_t y = y0; y <= y1; ++y) {
            for (std::int64_t x = x0; x <= x1; ++x) {
                const auto cell = static_cast<std::size_t>(y * columns_ + x);
                for (std::int32_t k = start_[cell]; k < end_[cell];) {
                    const std::int32_t j = members_[static_cast<std::size_t>(k)];
                    if (gone(j)) {
                        members_[static_cast<std::size_t>(k)] = members_[static_cast<std::size_t>(--end_[cell])];
                        continue;
                    }
                    if (inside(j)) return true;
                    ++k;
                }
            }
        }
        return false;
    }

  private:
    std::int64_t column(double x) const {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - minX_) / cellW_), 0, columns_ - 1);
    }
    std::int64_t row(double y) const {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - minY_) / cellH_), 0, rows_ - 1);
    }
    std::size_t cellOf(std::int32_t i) const {
        const double* p = &(*xy_)[2 * static_cast<std::size_t>(i)];
        return static_cast<std::size_t>(row(p[1]) * columns_ + column(p[0]));
    }

    const std::vector<double>* xy_ = nullptr;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0, cellW_ = 1, cellH_ = 1;
    std::int64_t columns_ = 1, rows_ = 1;
    std::vector<std::int32_t> start_, end_, members_; // each cell's members: [start, end)
    std::vector<std::uint8_t> removed_;
};

} // namespace

void triangulate(std::span<const std::int32_t> corners, const float* points,
                 std::vector<std::int32_t>& out, TriangulationScratch& scratch) {
    const std::size_t n = corners.size();
    if (n == 3) {
        out.insert(out.end(), corners.begin(), corners.end());
        return;
    }
    auto& xy = scratch.xy;
    project(corners, points, xy);
    if (isConvex(xy, n)) {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            out.push_back(corners[0]);
            out.push_back(corners[i]);
            out.push_back(corners[i + 1]);
        }
        return;
    }

    auto& next = scratch.next;
    auto& prev = scratch.prev;
    next.resize(n);
    prev.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        next[i] = static_cast<std::int32_t>((i + 1) % n);
        prev[i] = static_cast<std::int32_t>((i + n - 1) % n);
    }
    auto at = [&](std::int32_t i) { return &xy[2 * static_cast<std::size_t>(i)]; };
    auto emit = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
        out.push_back(corners[static_cast<std::size_t>(a)]);
        out.push_back(corners[static_cast<std::size_t>(b)]);
        out.push_back(corners[static_cast<std::size_t>(c)]);
    };
    auto sharesCorner = [&](const double* p, std::int32_t a, std::int32_t i, std::int32_t c) {
        return (p[0] == at(a)[0] && p[1] == at(a)[1]) || (p[0] == at(i)[0] && p[1] == at(i)[1]) ||
               (p[0] == at(c)[0] && p[1] == at(c)[1]);
    };
    // Small polygons: every other corner is checked against the ear.
    auto isEarByScan = [&](std::int32_t i) {
        const std::int32_t a = prev[static_cast<std::size_t>(i)], c = next[static_cast<std::size_t>(i)];
        if (cross(at(a), at(i), at(c)) <= 0) return false;
        for (std::int32_t j = next[static_cast<std::size_t>(c)]; j != a; j = next[static_cast<std::size_t>(j)]) {
            const double* p = at(j);
            if (!sharesCorner(p, a, i, c) && inTriangle(p, at(a), at(i), at(c))) return false;
        }
        return true;
    };
    // Large ones: only a reflex corner can lie inside an ear, and cutting
    // ears never makes a corner reflex, so the corners reflex at the start
    // are put in a grid once and those near the ear are checked. Without it
    // a comb-shaped outline costs the square of its corners or worse.
    ReflexGrid grid;
    const bool useGrid = n > kScanLimit;
    if (useGrid) grid.build(xy, n, prev, next);
    auto isEarByGrid = [&](std::int32_t i) {
        const std::int32_t a = prev[static_cast<std::size_t>(i)], c = next[static_cast<std::size_t>(i)];
        const double turn = cross(at(a), at(i), at(c));
        if (turn < 0) return false;
        // A straight corner goes as a triangle of no area: a long run of
        // them (a comb's base once its teeth are cut) would otherwise only
        // go one per round of the forced cut below.
        if (turn == 0) return true;
        const auto gone = [&](std::int32_t j) {
            // Cut, or turned convex: no longer inside any ear (and never reflex again).
            return grid.removed(j) ||
                   cross(at(prev[static_cast<std::size_t>(j)]), at(j), at(next[static_cast<std::size_t>(j)])) > 0;
        };
        return !grid.anyInside(at(a), at(i), at(c), gone, [&](std::int32_t j) {
            if (j == a || j == i || j == c) return false;
            const double* p = at(j);
            return !sharesCorner(p, a, i, c) && inTriangle(p, at(a), at(i), at(c));
        });
    };
    auto isEar = [&](std::int32_t i) { return useGrid ? isEarByGrid(i) : isEarByScan(i); };

    std::size_t remaining = n;
    std::int32_t i = 0;
    std::size_t misses = 0;
    while (remaining > 3) {
        if (isEar(i) || misses >= remaining) {
            // After a full round without an ear (a self-intersecting or
            // degenerate outline) any corner is cut, so the loop always ends.
            const std::int32_t a = prev[static_cast<std::size_t>(i)];
            const std::int32_t c = next[static_cast<std::size_t>(i)];
            emit(a, i, c);
            if (useGrid) grid.remove(i);
            next[static_cast<std::size_t>(a)] = c;
            prev[static_cast<std::size_t>(c)] = a;
            --remaining;
            misses = 0;
            // A large outline is walked on past the cut, as a comb's base
            // corner would otherwise be tried after every tooth (the small
            // ones keep the order their triangles have always come in).
            i = useGrid ? next[static_cast<std::size_t>(c)] : a;
        } else {
            ++misses;
            i = next[static_cast<std::size_t>(i)];
        }
    }
    emit(prev[static_cast<std::size_t>(i)], i, next[static_cast<std::size_t>(i)]);
}

} // namespace wrml::scene
