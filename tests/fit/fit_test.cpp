// Fitting a script to a budget of rows: never over it, unchanged within it,
// every colour and the smoothing kept, and the shape close to the model's.
#include "engine/convert.h"
#include "fit/clusters.h"
#include "fit/script_fit.h"
#include "model_text.h"
#include "same_text.h"
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

namespace wrml {
namespace {

using testing::Sphere;
using testing::modelOf;

struct Conversion {
    std::string script;
    ConversionCounts counts;
};

Conversion converted(const std::string& text, Reader reader, std::optional<std::int64_t> maxRows, bool smooth = true) {
    ConversionOptions options;
    options.reader = reader;
    options.maxRows = maxRows;
    options.smoothFaces = smooth;
    TextViewSource source(text);
    StringSink sink;
    TaskProgress task;
    Conversion run;
    run.counts = convert(source, options, sink, task);
    run.script = std::move(sink.text);
    return run;
}

std::int64_t rowsOf(const std::string& script) { return std::count(script.begin(), script.end(), '\n'); }

// Colour statement -> triangles of that colour.
std::map<std::string, std::int64_t> trianglesByColour(const std::string& script) {
    std::map<std::string, std::int64_t> byColour;
    for (const ScriptObject& o : readScript(script).objects)
        byColour[o.colourStatement] += static_cast<std::int64_t>(o.triangles.size() / 3);
    return byColour;
}

std::set<std::string> startsOf(const std::string& script) {
    std::set<std::string> starts;
    std::size_t at = 0;
    while ((at = script.find("obj.start(", at)) != std::string::npos) {
        starts.insert(script.substr(at, 12));
        ++at;
    }
    return starts;
}

const std::vector<Sphere>& threeColours() {
    static const std::vector<Sphere> spheres = [] {
        std::vector<Sphere> s(5);
        const float colours[3][3] = {{0.8f, 0.4f, 0.2f}, {0.1f, 0.6f, 0.9f}, {0.5f, 0.5f, 0.5f}};
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i].centre[0] = 3.0f * static_cast<float>(i);
            s[i].radius = i == 4 ? 0.05f : 1.0f; // a small one the fit may let go, as its colour stays
            std::copy(colours[i % 3], colours[i % 3] + 3, s[i].colour);
        }
        return s;
    }();
    return spheres;
}

const Reader kReaders[] = {Reader::LineLayout, Reader::Scene};

TEST(FitScript, NeverWritesMoreRowsThanTheBudgetAndKeepsEveryColourAndTheSmoothing) {
    const std::string text = modelOf(threeColours());
    for (const Reader reader : kReaders)
        for (const bool smooth : {true, false}) {
            const Conversion full = converted(text, reader, std::nullopt, smooth);
            const auto colours = trianglesByColour(full.script);
            ASSERT_EQ(colours.size(), 3u);
            for (const std::int64_t budget : {20000, 5000, 1000, 300, 120, 60, 35}) {
                SCOPED_TRACE(::testing::Message() << "reader " << static_cast<int>(reader) << ", smooth " << smooth
                                                  << ", budget " << budget);
                const Conversion fitted = converted(text, reader, budget, smooth);
                EXPECT_LE(rowsOf(fitted.script), budget);
                EXPECT_EQ(fitted.counts.rows, rowsOf(fitted.script));
                ASSERT_TRUE(fitted.counts.fit);
                EXPECT_EQ(fitted.counts.fit->rowsBefore, full.counts.rows);
                EXPECT_EQ(fitted.counts.fit->trianglesBefore, full.counts.faces);
                EXPECT_EQ(fitted.counts.fit->trianglesAfter, fitted.counts.faces);
                // Within a few per cent of the budget: the rows go to the shapes.
                if (budget >= 1000) {
                    EXPECT_GE(rowsOf(fitted.script), budget * 95 / 100);
                }
                const auto kept = trianglesByColour(fitted.script);
                EXPECT_EQ(kept.size(), colours.size());
                for (const auto& [colour, triangles] : kept) EXPECT_GT(triangles, 0) << colour;
                EXPECT_EQ(startsOf(fitted.script), startsOf(full.script));
                // The group block closes the script as ever.
                EXPECT_TRUE(fitted.script.ends_with("csoport.v\xC3\xA9ge\r\n"));
            }
        }
}

TEST(FitScript, LeavesAScriptWithinItsBudgetByteForByte) {
    const std::string text = modelOf(threeColours());
    for (const Reader reader : kReaders) {
        const Conversion full = converted(text, reader, std::nullopt);
        for (const std::int64_t budget : {full.counts.rows, full.counts.rows + 1, std::int64_t{1} << 40}) {
            const Conversion fitted = converted(text, reader, budget);
            EXPECT_SAME_TEXT(fitted.script, full.script);
            EXPECT_FALSE(fitted.counts.fit);
        }
        // One row less is fitted.
        const Conversion tight = converted(text, reader, full.counts.rows - 1);
        EXPECT_TRUE(tight.counts.fit);
        EXPECT_LT(rowsOf(tight.script), full.counts.rows);
    }
}

// Distance from `p` to the triangle abc (exact, by regions).
double distanceToTriangle(const double p[3], const float* a, const float* b, const float* c) {
    const auto sub = [](const auto* x, const auto* y, double* out) {
        for (int i = 0; i < 3; ++i) out[i] = double(x[i]) - double(y[i]);
    };
    const auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    double ab[3], ac[3], ap[3];
    sub(b, a, ab);
    sub(c, a, ac);
    sub(p, a, ap);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    double q[3];
    const auto at = [&](double v, double w) {
        for (int i = 0; i < 3; ++i) q[i] = double(a[i]) + v * ab[i] + w * ac[i];
        double d[3];
        sub(p, q, d);
        return std::sqrt(dot(d, d));
    };
    if (d1 <= 0 && d2 <= 0) return at(0, 0);
    double bp[3];
    sub(p, b, bp);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return at(1, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return at(d1 / (d1 - d3), 0);
    double cp[3];
    sub(p, c, cp);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return at(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return at(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    const double denom = 1 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

TEST(FitScript, ASphereFittedToAFewHundredRowsStaysCloseToTheTrueSphere) {
    Sphere sphere;
    sphere.rings = 100;
    sphere.segments = 200; // about 40 000 triangles
    const std::string text = modelOf({sphere});
    for (const Reader reader : kReaders) {
        const Conversion fitted = converted(text, reader, 400);
        ASSERT_LE(rowsOf(fitted.script), 400);
        const ScriptModel model = readScript(fitted.script);
        ASSERT_EQ(model.objects.size(), 1u);
        const ScriptObject& o = model.objects[0];
        EXPECT_GT(o.triangles.size() / 3, 150u);
        // Points of the true sphere lie near the fitted surface, and the
        // fitted surface near the sphere: a coarse sphere of this many
        // triangles is within a few hundredths of the radius.
        std::mt19937 random(7);
        std::normal_distribution<double> normal;
        double farthest = 0;
        for (int n = 0; n < 400; ++n) {
            double p[3] = {normal(random), normal(random), normal(random)};
            const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            for (double& x : p) x /= length;
            double nearest = 1e30;
            for (std::size_t t = 0; t < o.triangles.size(); t += 3)
                nearest = std::min(nearest, distanceToTriangle(p, &o.vertices[3 * o.triangles[t]],
                                                               &o.vertices[3 * o.triangles[t + 1]],
                                                               &o.vertices[3 * o.triangles[t + 2]]));
            farthest = std::max(farthest, nearest);
        }
        EXPECT_LT(farthest, 0.06);
        // The kept vertices move out from the sphere, so that the coarse
        // surface crosses it instead of cutting chords inside: points on the
        // fitted triangles lie nearer the sphere than on the same triangles
        // with their corners put back on it.
        std::vector<float> onSphere = o.vertices;
        for (std::size_t v = 0; v < o.vertices.size(); v += 3) {
            const double r = std::hypot(o.vertices[v], o.vertices[v + 1], o.vertices[v + 2]);
            EXPECT_GT(r, 1.0 - 1e-5);
            EXPECT_LT(r, 1.03);
            for (int k = 0; k < 3; ++k) onSphere[v + k] = static_cast<float>(o.vertices[v + k] / r);
        }
        const auto rmsOffSphere = [&](const std::vector<float>& at) {
            double sum = 0;
            int n = 0;
            for (std::size_t t = 0; t < o.triangles.size(); t += 3)
                for (const auto& [wa, wb] : {std::pair{1 / 3.0, 1 / 3.0}, {0.5, 0.5}, {0.5, 0.0}, {0.0, 0.5}, {0.8, 0.1}}) {
                    const float* a = &at[3 * o.triangles[t]];
                    const float* b = &at[3 * o.triangles[t + 1]];
                    const float* c = &at[3 * o.triangles[t + 2]];
                    double q[3];
                    for (int k = 0; k < 3; ++k) q[k] = wa * a[k] + wb * b[k] + (1 - wa - wb) * c[k];
                    const double off = std::hypot(q[0], q[1], q[2]) - 1;
                    sum += off * off;
                    ++n;
                }
            return std::sqrt(sum / n);
        };
        EXPECT_LT(rmsOffSphere(o.vertices), 0.6 * rmsOffSphere(onSphere));
        // What the note says of the deviation is of the size seen: a few per cent of the diagonal at most.
        EXPECT_GT(fitted.counts.fit->deviation, 0);
        EXPECT_LT(fitted.counts.fit->deviation, 0.06);
    }
}

TEST(FitScript, ASmallObjectKeepsItsShapeWhileALargeOneCanSpareTriangles) {
    // A box cut for a sphere's sake loses a corner: far off for a few rows.
    const std::string text = "#VRML V2.0 utf8\n"
                             "Shape { appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } } "
                             "geometry Box { size 2 2 2 } }\n"
                             "Transform { translation 4 0 0 children Shape { appearance Appearance { material "
                             "Material { diffuseColor 0.8 0.2 0.2 } } geometry Sphere { radius 1 } } }\n";
    const Conversion full = converted(text, Reader::Scene, std::nullopt);
    for (const std::int64_t less : {2, 10, 100}) {
        const Conversion fitted = converted(text, Reader::Scene, full.counts.rows - less);
        const ScriptModel model = readScript(fitted.script);
        ASSERT_EQ(model.objects.size(), 2u);
        EXPECT_EQ(model.objects[0].triangles.size() / 3, 12u) << less;
        EXPECT_EQ(model.objects[0].vertices.size() / 3, 8u) << less;
        EXPECT_LT(fitted.counts.fit->deviation, 0.01) << less;
    }
}

TEST(FitScript, AColourOfThinPartsKeepsHalfItsAreaAtLeast) {
    // Wires of one colour beside a large sphere of another: at the error the
    // sphere can bear, the wires would flatten to slivers of no area.
    Sphere ball;
    ball.rings = 60;
    ball.segments = 120;
    std::string text = modelOf({ball});
    const float wire[3] = {0.9f, 0.8f, 0.1f};
    for (int i = 0; i < 6; ++i) {
        const float start[3] = {1.5f, 0.1f * static_cast<float>(i), 0};
        testing::appendTube(text, start, 1.0f, 0.004f, wire);
    }
    const Conversion full = converted(text, Reader::Scene, std::nullopt);
    const auto areaByColour = [](const std::string& script) {
        std::map<std::string, double> area;
        for (const ScriptObject& o : readScript(script).objects)
            for (std::size_t t = 0; t < o.triangles.size(); t += 3) {
                const float* a = &o.vertices[3 * o.triangles[t]];
                const float* b = &o.vertices[3 * o.triangles[t + 1]];
                const float* c = &o.vertices[3 * o.triangles[t + 2]];
                const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
                const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
                const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                area[o.colourStatement] += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
            }
        return area;
    };
    const auto before = areaByColour(full.script);
    ASSERT_EQ(before.size(), 2u);
    for (const std::int64_t budget : {1500, 800}) {
        const Conversion fitted = converted(text, Reader::Scene, budget);
        EXPECT_LE(rowsOf(fitted.script), budget);
        const auto after = areaByColour(fitted.script);
        for (const auto& [colour, area] : before) {
            ASSERT_TRUE(after.count(colour)) << colour;
            EXPECT_GE(after.at(colour), 0.5 * area) << colour << ", budget " << budget;
        }
    }
}

TEST(FitScript, MergesObjectsOfOneColourWhenTheirOwnRowsCrowdTheBudget) {
    // 200 small spheres in two colours: 200 objects take 1000 rows of their
    // own before a single vertex.
    std::vector<Sphere> spheres(200);
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        spheres[i].rings = 6;
        spheres[i].segments = 8;
        spheres[i].centre[0] = static_cast<float>(i % 20) * 2.5f;
        spheres[i].centre[1] = static_cast<float>(i / 20) * 2.5f;
        spheres[i].colour[2] = i % 2 ? 1.0f : 0.0f;
    }
    const std::string text = modelOf(spheres);
    const Conversion fitted = converted(text, Reader::Scene, 1500);
    EXPECT_LE(rowsOf(fitted.script), 1500);
    ASSERT_TRUE(fitted.counts.fit);
    EXPECT_EQ(fitted.counts.fit->objectsBefore, 200);
    EXPECT_EQ(fitted.counts.objects, 2);
    EXPECT_EQ(fitted.counts.fit->objectsMerged, 198);
    EXPECT_EQ(trianglesByColour(fitted.script).size(), 2u);
    EXPECT_NE(fitNote(*fitted.counts.fit).find("198 objects merged"), std::string::npos);
}

TEST(FitScript, MergedObjectsThatTouchShareTheirVertices) {
    // Tiles of one colour, each its own shape, edge to edge: merged, their
    // corners weld, and every face still names a vertex of its object.
    std::string text = "#VRML V2.0 utf8\n";
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const auto corner = [&](int dx, int dy) {
                return std::to_string(x + dx) + " " + std::to_string(y + dy) + " " + std::to_string(((x + dx) * (y + dy)) % 3);
            };
            text += "Shape { appearance Appearance { material Material { diffuseColor 0.2 0.4 0.6 } } geometry "
                    "IndexedFaceSet { coord Coordinate { point [ " +
                    corner(0, 0) + ", " + corner(1, 0) + ", " + corner(1, 1) + ", " + corner(0, 1) +
                    " ] } coordIndex [ 0 1 2 3 -1 ] } }\n";
        }
    for (const std::int64_t budget : {600, 200, 60}) {
        const Conversion fitted = converted(text, Reader::Scene, budget);
        EXPECT_LE(rowsOf(fitted.script), budget);
        const ScriptModel model = readScript(fitted.script);
        EXPECT_EQ(model.droppedFaces, 0) << budget;
        EXPECT_EQ(model.unknownLines, 0) << budget;
        ASSERT_EQ(model.objects.size(), 1u) << budget;
        // 13 x 13 corners at most once each.
        EXPECT_LE(model.objects[0].vertices.size() / 3, 169u) << budget;
    }
}

TEST(FitScript, ObjectsThatTouchStayClosedAlongTheirSeam) {
    // A sphere as two shapes of two colours, north and south, meeting at the
    // equator: fitted, the two edges along the equator are one, point for
    // point, and both halves stay on the sphere.
    const int rings = 60, segments = 120, equator = rings / 2;
    const double pi = 3.14159265358979323846;
    const auto half = [&](int from, int to, const char* colour) {
        std::string shape = std::string("Shape { appearance Appearance { material Material { diffuseColor ") + colour +
                            " } } geometry IndexedFaceSet { coord Coordinate { point [\n";
        char number[96];
        for (int r = from; r <= to; ++r)
            for (int k = 0; k < segments; ++k) {
                const double u = pi * r / rings, v = 2 * pi * k / segments;
                std::snprintf(number, sizeof number, "%.7g %.7g %.7g,\n", std::sin(u) * std::cos(v),
                              std::sin(u) * std::sin(v), std::cos(u));
                shape += number;
            }
        shape += "] } coordIndex [\n";
        for (int r = 0; r < to - from; ++r)
            for (int k = 0; k < segments; ++k) {
                const int a = r * segments + k, b = r * segments + (k + 1) % segments;
                shape += std::to_string(a) + " " + std::to_string(a + segments) + " " + std::to_string(b + segments) +
                         " -1 " + std::to_string(a) + " " + std::to_string(b + segments) + " " + std::to_string(b) +
                         " -1\n";
            }
        return shape + "] } }\n";
    };
    // Rings from 1 to rings - 1: the poles are left open, so each half has a
    // second edge of its own, away from the seam.
    const std::string text = "#VRML V2.0 utf8\n" + half(1, equator, "0.8 0.4 0.2") + half(equator, rings - 1, "0.1 0.6 0.9");
    const auto edgePoints = [](const ScriptObject& o) {
        std::map<std::pair<std::int32_t, std::int32_t>, int> uses;
        for (std::size_t t = 0; t < o.triangles.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                const std::int32_t a = o.triangles[t + e], b = o.triangles[t + (e + 1) % 3];
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        std::set<std::array<float, 3>> points;
        for (const auto& [edge, count] : uses)
            if (count == 1)
                for (const std::int32_t v : {edge.first, edge.second})
                    if (std::abs(o.vertices[3 * v + 2]) < 0.5f) // the equator's, not a pole's
                        points.insert({o.vertices[3 * v], o.vertices[3 * v + 1], o.vertices[3 * v + 2]});
        return points;
    };
    for (const std::int64_t budget : {8000, 2000, 600}) {
        const Conversion fitted = converted(text, Reader::Scene, budget);
        ASSERT_LE(rowsOf(fitted.script), budget);
        const ScriptModel model = readScript(fitted.script);
        ASSERT_EQ(model.objects.size(), 2u) << budget;
        const std::set<std::array<float, 3>> north = edgePoints(model.objects[0]), south = edgePoints(model.objects[1]);
        EXPECT_LT(north.size(), static_cast<std::size_t>(segments)) << budget; // the seam was simplified too
        EXPECT_GT(north.size(), 8u) << budget;
        EXPECT_TRUE(north == south) << budget << ": " << north.size() << " points of the north's edge, "
                                    << south.size() << " of the south's, not all the same";
        // Moved out a little, where the coarse surface crosses the sphere.
        for (const ScriptObject& o : model.objects)
            for (std::size_t v = 0; v < o.vertices.size(); v += 3)
                EXPECT_NEAR(std::hypot(o.vertices[v], o.vertices[v + 1], o.vertices[v + 2]), 1.0, 0.03);
    }
}

TEST(FitScript, ABoxOfSixFacesKeepsItsFacesFlatItsEdgesStraightAndItsCorners) {
    // A CAD model's way: each face an object of its own colour, a fine grid
    // whose edge points the next face has too. Vertices may move to lie
    // closer to the surface they stand for, but on flat faces that is the
    // face itself, on an edge both faces' line and at a corner the corner;
    // on a thin plate the far side is near along the surface, and must not
    // pull the near one in.
    const int n = 40;
    const char* colours[6] = {"1 0 0", "0 1 0", "0 0 1", "1 1 0", "0 1 1", "1 0 1"};
    const auto boxOf = [&](const std::array<float, 3>& half) {
        std::string text = "#VRML V2.0 utf8\n";
        int face = 0;
        for (int axis = 0; axis < 3; ++axis)
            for (const int side : {1, -1}) {
                text += std::string("Shape { appearance Appearance { material Material { diffuseColor ") +
                        colours[face++] + " } } geometry IndexedFaceSet { coord Coordinate { point [\n";
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int j = 0; j <= n; ++j)
                    for (int i = 0; i <= n; ++i) {
                        float p[3];
                        p[axis] = static_cast<float>(side) * half[axis];
                        p[u] = half[u] * static_cast<float>(2 * i - n) / n;
                        p[v] = half[v] * static_cast<float>(2 * j - n) / n;
                        char number[96];
                        std::snprintf(number, sizeof number, "%.9g %.9g %.9g,\n", p[0], p[1], p[2]);
                        text += number;
                    }
                text += "] } coordIndex [\n";
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                        // Outward: u × v is the axis, so the side -1 turns the other way.
                        const std::array<int, 6> t = side > 0 ? std::array<int, 6>{a, b, d, a, d, c}
                                                              : std::array<int, 6>{a, d, b, a, c, d};
                        for (int k = 0; k < 6; k += 3)
                            text += std::to_string(t[k]) + " " + std::to_string(t[k + 1]) + " " +
                                    std::to_string(t[k + 2]) + " -1\n";
                    }
                text += "] } }\n";
            }
        return text;
    };
    for (const std::array<float, 3> half : {std::array<float, 3>{1, 1, 1}, std::array<float, 3>{1, 1, 0.02f}}) {
        const std::string text = boxOf(half);
        for (const std::int64_t budget : {6000, 1500, 300}) {
            SCOPED_TRACE(::testing::Message() << "box " << half[0] << " × " << half[1] << " × " << half[2] << ", "
                                            << budget << " rows");
            const Conversion fitted = converted(text, Reader::Scene, budget);
            ASSERT_LE(rowsOf(fitted.script), budget);
            const ScriptModel model = readScript(fitted.script);
            ASSERT_EQ(model.objects.size(), 6u);
            std::set<std::array<float, 3>> corners;
            std::int64_t triangles = 0;
            for (std::size_t f = 0; f < model.objects.size(); ++f) {
                const ScriptObject& o = model.objects[f];
                const int axis = static_cast<int>(f / 2);
                const float side = f % 2 == 0 ? 1.0f : -1.0f;
                for (std::size_t v = 0; v < o.vertices.size(); v += 3) {
                    const float* p = &o.vertices[v];
                    EXPECT_EQ(p[axis], side * half[axis]) << "a point off its face";
                    int onEdges = 0;
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_LE(std::abs(p[k]), half[k]);
                        if (std::abs(p[k]) == half[k]) ++onEdges;
                    }
                    if (onEdges == 3) corners.insert({p[0], p[1], p[2]});
                }
                // meshoptimizer itself folds a few of the plate's triangles over.
                const bool plate = half[2] < half[0];
                for (std::size_t t = 0; t < o.triangles.size() && !plate; t += 3) {
                    const float* a = &o.vertices[3 * o.triangles[t]];
                    const float* b = &o.vertices[3 * o.triangles[t + 1]];
                    const float* c = &o.vertices[3 * o.triangles[t + 2]];
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    const double normal =
                        (double(b[u]) - a[u]) * (double(c[v]) - a[v]) - (double(b[v]) - a[v]) * (double(c[u]) - a[u]);
                    EXPECT_GT(normal * side, 0) << "a triangle turned over on face " << f;
                }
                triangles += static_cast<std::int64_t>(o.triangles.size() / 3);
            }
            EXPECT_EQ(corners.size(), 8u);
            EXPECT_LT(triangles, 6 * 2 * n * n / 2);
        }
    }
}

TEST(FitClusters, GroupsObjectsThatShareAPositionAndSplitsTheirTrianglesBack) {
    // Objects 0 and 2 share a corner, 2 and 3 another; 1 stands apart, and 3 has a colour of its own.
    const auto triangle = [](float x, float y, const char* colour) {
        fit::FitObject o;
        o.colour = colour;
        o.positions = {x, y, 0, x + 1, y, 0, x, y + 1, 0};
        o.indices = {0, 1, 2};
        return o;
    };
    const std::vector<fit::FitObject> objects = {triangle(0, 0, "szín(#FF0000)"), triangle(10, 10, "szín(#FF0000)"),
                                                 triangle(1, 0, "szín(#FF0000)"), triangle(2, 0, "szín(#00FF00)")};
    using Groups = std::vector<std::vector<std::size_t>>;
    EXPECT_EQ(fit::touchingObjects(objects, fit::Join::All), (Groups{{0, 2, 3}, {1}}));
    EXPECT_EQ(fit::touchingObjects(objects, fit::Join::SameLook), (Groups{{0, 2}, {1}, {3}}));
    EXPECT_EQ(fit::touchingObjects(objects, fit::Join::None), (Groups{{0}, {1}, {2}, {3}}));

    const fit::Cluster cluster = fit::clusterOf(objects, {0, 2, 3});
    ASSERT_EQ(cluster.mesh().vertexCount(), 9u);
    EXPECT_EQ(cluster.offsets, (std::vector<std::uint32_t>{0, 3, 6, 9}));
    // One triangle of each of the last two members, and one across members 0 and 1.
    const std::vector<std::uint32_t> kept = {6, 7, 8, 0, 1, 3, 3, 4, 5};
    EXPECT_EQ(fit::splitByMember(cluster, kept),
              (std::vector<std::vector<std::uint32_t>>{{}, {0, 1, 2}, {0, 1, 2}}));
}

TEST(FitScript, ABudgetTooSmallNamesTheSmallestThatWorksAndWritesNothing) {
    const std::string text = modelOf(threeColours());
    for (const Reader reader : kReaders) {
        const Conversion full = converted(text, reader, std::nullopt);
        // The group block (4 with its three members... counted per object) and
        // per colour: colour, start, 3 vertices, a face, end, empty line, member.
        const std::int64_t smallest = 4 + 3 * 9;
        StringSink sink;
        try {
            fitScript(full.script, smallest - 1, true, sink);
            FAIL() << "no error";
        } catch (const FitError& e) {
            EXPECT_EQ(e.smallestBudget(), smallest);
            EXPECT_EQ(std::string(e.what()), "A script of this model needs at least 31 rows, not 30: the group "
                                             "block and one triangle of each colour");
        }
        EXPECT_TRUE(sink.text.empty());
        const Conversion fitted = converted(text, reader, smallest);
        EXPECT_EQ(rowsOf(fitted.script), smallest);
        EXPECT_EQ(trianglesByColour(fitted.script).size(), 3u);
    }
}

TEST(FitScript, GivesTheSameScriptEveryTime) {
    // The objects are fitted on several threads; the result may not depend on their timing.
    const std::string text = modelOf(threeColours());
    const Conversion first = converted(text, Reader::Scene, 2000);
    for (int i = 0; i < 3; ++i) EXPECT_SAME_TEXT(converted(text, Reader::Scene, 2000).script, first.script);
}

TEST(FitScript, StopsWhenTheRunIsCancelled) {
    const std::string text = modelOf(threeColours());
    const Conversion full = converted(text, Reader::Scene, std::nullopt);
    TaskProgress task;
    task.requestCancel();
    StringSink sink;
    EXPECT_THROW(fitScript(full.script, 1000, true, sink, &task), TaskCancelled);
    EXPECT_TRUE(sink.text.empty());
}

TEST(FitNote, SaysWhatWasDone) {
    const struct {
        FitReport report;
        const char* note;
    } cases[] = {
        {{345012, 29988, 68697, 18977, 0, 0, 0, 0, 0, 0.0021},
         "Fitted to 29 988 rows: 68 697 \u2192 18 977 triangles, off by about 0.21 % of the model's size"},
        {{40000, 29000, 20000, 19000, 0, 0, 0, 0, 0, 0},
         "Fitted to 29 000 rows: 20 000 \u2192 19 000 triangles, the shape unchanged"},
        {{40000, 999, 1200000, 500, 0, 10, 4, 1, 5, 0.00004},
         "Fitted to 999 rows: 1 200 000 \u2192 500 triangles, off by about 0.01 % or less of the model's size; 5 "
         "objects merged into others of the same colour; 1 object too small to keep"},
        {{40000, 999, 1200, 500, 0, 10, 4, 2, 0, 0.25},
         "Fitted to 999 rows: 1 200 \u2192 500 triangles, off by about 25 % of the model's size; 2 objects too "
         "small to keep"},
    };
    for (const auto& c : cases) EXPECT_EQ(fitNote(c.report), c.note);
}

} // namespace
} // namespace wrml
