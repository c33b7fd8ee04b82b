#include "geometry/triangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

namespace wrml::scene {
namespace {

struct Polygon {
    const char* name;
    std::vector<float> points; // x y z
};

// Signed area of the triangles in the polygon's plane, via the normal's
// component along `normal`, plus a check that each triangle winds like the polygon.
double triangulatedArea(const std::vector<float>& p, const std::vector<std::int32_t>& tris,
                        const double* normal, bool& allSameWinding) {
    double total = 0;
    allSameWinding = true;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const float* a = &p[3 * tris[t]];
        const float* b = &p[3 * tris[t + 1]];
        const float* c = &p[3 * tris[t + 2]];
        const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
        const double v[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double along = (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2]) / 2;
        if (along < -1e-9) allSameWinding = false;
        total += along;
    }
    return total;
}

TEST(Triangulation, CoversEveryPolygonExactlyKeepingItsWinding) {
    // Planar polygons in tilted planes; expected areas worked out by hand.
    struct Case {
        const char* name;
        std::vector<float> xy; // in the plane
        double area;
    };
    const Case cases[] = {
        {"convex square", {0, 0, 2, 0, 2, 2, 0, 2}, 4},
        {"concave L", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, 3},
        {"concave hook (first corner reflex)", {1, 1, 0, 2, 0, 0, 2, 0, 2, 2}, 3},
        {"comb", {0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3}, 11},
        {"collinear corners", {0, 0, 1, 0, 2, 0, 2, 2, 0, 2}, 4},
    };
    // A tilted plane: unit axes u and v, normal u x v.
    const double u[3] = {0.6, 0, 0.8}, v[3] = {0, 1, 0};
    const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            std::vector<float> points;
            const std::size_t n = c.xy.size() / 2;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = reversed ? n - 1 - k : k;
                for (int a = 0; a < 3; ++a) {
                    points.push_back(static_cast<float>(c.xy[2 * i] * u[a] + c.xy[2 * i + 1] * v[a] + 10 * normal[a]));
                }
            }
            std::vector<std::int32_t> corners(n);
            std::iota(corners.begin(), corners.end(), 0);
            std::vector<std::int32_t> tris;
            TriangulationScratch scratch;
            triangulate(corners, points.data(), tris, scratch);
            EXPECT_EQ(tris.size(), 3 * (n - 2)) << c.name;
            bool same = false;
            const double flip[3] = {-normal[0], -normal[1], -normal[2]};
            const double area = triangulatedArea(points, tris, reversed ? flip : normal, same);
            EXPECT_NEAR(area, c.area, 1e-4) << c.name << (reversed ? " reversed" : "");
            EXPECT_TRUE(same) << c.name << (reversed ? " reversed" : "") << ": a triangle folds over";
        }
    }
}

// A comb of `teeth` teeth of width 1 and height 2 on a base of height 1,
// counter-clockwise: 4 * teeth corners, area 4 * teeth - 1.
std::vector<double> comb(int teeth) {
    const double w = 2.0 * teeth - 1;
    std::vector<double> xy = {0, 0, w, 0};
    for (int k = teeth - 1; k >= 0; --k) {
        xy.insert(xy.end(), {2.0 * k + 1, 3, 2.0 * k, 3});
        if (k > 0) xy.insert(xy.end(), {2.0 * k, 1, 2.0 * k - 1, 1});
    }
    return xy;
}

TEST(Triangulation, LargeConcaveOutlinesAreCoveredExactly) {
    // Past a few dozen corners the ear test looks only near each ear: the
    // result must still cover the outline exactly, with no triangle folded.
    struct Case {
        std::string name;
        std::vector<double> xy;
        double area;
    };
    std::vector<Case> cases = {{"comb of 300 teeth", comb(300), 4 * 300 - 1}};
    // A star of 500 spikes, and a spiral-like comb flipped upside down.
    std::vector<double> star;
    for (int k = 0; k < 1000; ++k) {
        const double r = k % 2 ? 0.5 : 1.0, a = 2 * 3.14159265358979 * k / 1000;
        star.insert(star.end(), {r * std::cos(a), r * std::sin(a)});
    }
    double shoelace = 0;
    for (std::size_t i = 0; i < star.size() / 2; ++i) {
        const std::size_t j = (i + 1) % (star.size() / 2);
        shoelace += star[2 * i] * star[2 * j + 1] - star[2 * j] * star[2 * i + 1];
    }
    cases.push_back({"star of 500 spikes", star, shoelace / 2});
    std::vector<double> flipped = comb(200);
    for (std::size_t i = 0; i < flipped.size(); i += 2) flipped[i] = -flipped[i], flipped[i + 1] = -flipped[i + 1];
    cases.push_back({"comb upside down", flipped, 4 * 200 - 1});
    // Turned by 30 degrees: its straight runs are straight only to within rounding.
    std::vector<double> turned = comb(300);
    for (std::size_t i = 0; i < turned.size(); i += 2) {
        const double x = turned[i], y = turned[i + 1];
        turned[i] = 0.8660254037844387 * x - 0.5 * y;
        turned[i + 1] = 0.5 * x + 0.8660254037844387 * y;
    }
    cases.push_back({"comb turned by 30 degrees", turned, 4 * 300 - 1});
    const double normal[3] = {0, 0, 1};
    for (const Case& c : cases) {
        std::vector<float> points;
        for (std::size_t i = 0; i < c.xy.size(); i += 2)
            points.insert(points.end(), {static_cast<float>(c.xy[i]), static_cast<float>(c.xy[i + 1]), 0});
        const std::size_t n = c.xy.size() / 2;
        std::vector<std::int32_t> corners(n);
        std::iota(corners.begin(), corners.end(), 0);
        std::vector<std::int32_t> tris;
        TriangulationScratch scratch;
        triangulate(corners, points.data(), tris, scratch);
        EXPECT_EQ(tris.size(), 3 * (n - 2)) << c.name;
        bool same = false;
        EXPECT_NEAR(triangulatedArea(points, tris, normal, same), c.area, 1e-3 * c.area) << c.name;
        EXPECT_TRUE(same) << c.name << ": a triangle folds over";
    }
}

TEST(Triangulation, SelfIntersectingOutlineStillEnds) {
    // A pentagram turns left at every corner but winds twice: not convex.
    std::vector<float> points;
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * 3.14159265358979 * (2 * k) / 5;
        points.insert(points.end(), {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
    }
    std::vector<std::int32_t> corners = {0, 1, 2, 3, 4}, tris;
    TriangulationScratch scratch;
    triangulate(corners, points.data(), tris, scratch);
    EXPECT_EQ(tris.size(), 9u);
}

} // namespace
} // namespace wrml::scene
