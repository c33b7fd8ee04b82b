// Models for the fitting tests, written in the exporter's layout, which is
// VRML97 too: each reader gets the same shapes from the same text.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace wrml::testing {

// The shape needs at least two rings, since one leaves no ring of points for the caps to join, and
// at least three segments to enclose a volume. The defaults give 2 + 39 * 80 = 3122 points and 2 *
// 80 + 2 * 38 * 80 = 6240 triangles.
struct Sphere {
    float centre[3] = {0, 0, 0};
    float radius = 1;
    float colour[3] = {0.8f, 0.4f, 0.2f};
    int rings = 40;   // latitude bands
    int segments = 80;
};

// A closed sphere: one point at each pole, rings of points between.
inline void appendSphere(std::string& text, const Sphere& s) {
    char number[160];
    text += "Shape {\r\n";
    std::snprintf(number, sizeof number, "  appearance Appearance { material Material { diffuseColor %g %g %g } }\r\n",
                  s.colour[0], s.colour[1], s.colour[2]);
    text += number;
    text += "  geometry IndexedFaceSet {\r\n    coord Coordinate {\r\n      point [\r\n";
    // Points are collected before they are written so that the last one can go without the
    // separating comma.
    std::vector<std::string> points;
    const auto point = [&](double x, double y, double z) {
        std::snprintf(number, sizeof number, "%.7g %.7g %.7g", s.centre[0] + s.radius * x,
                      s.centre[1] + s.radius * y, s.centre[2] + s.radius * z);
        points.emplace_back(number);
    };
    const double pi = 3.14159265358979323846;
    // The order of the point calls fixes the indices used below: 0 is the pole at +z, then come
    // the rings from r = 1 on, then the pole at -z.
    point(0, 0, 1);
    for (int r = 1; r < s.rings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            const double u = pi * r / s.rings, v = 2 * pi * k / s.segments;
            point(std::sin(u) * std::cos(v), std::sin(u) * std::sin(v), std::cos(u));
        }
    point(0, 0, -1);
    for (std::size_t i = 0; i < points.size(); ++i)
        text += "        " + points[i] + (i + 1 < points.size() ? ", \r\n" : "\r\n");
    text += "      ]\r\n    }\r\n    coordIndex [\r\n";
    std::vector<std::string> faces;
    // With 40 rings and 80 segments this is 1 + 39 * 80 = 3121, the index of the point added last.
    const int last = 1 + (s.rings - 1) * s.segments;
    // Valid for r from 1 to rings - 1. The modulo closes the seam: ring(1, 80) is 1 again, the
    // same point as ring(1, 0).
    const auto ring = [&](int r, int k) { return 1 + (r - 1) * s.segments + (k % s.segments); };
    const auto face = [&](int a, int b, int c) {
        faces.push_back(std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", -1");
    };
    // Triangles run counter-clockwise seen from outside, in the caps as in the bands, which is
    // VRML's default front side.
    for (int k = 0; k < s.segments; ++k) face(0, ring(1, k), ring(1, k + 1));
    for (int r = 1; r + 1 < s.rings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            face(ring(r, k), ring(r + 1, k), ring(r + 1, k + 1));
            face(ring(r, k), ring(r + 1, k + 1), ring(r, k + 1));
        }
    for (int k = 0; k < s.segments; ++k) face(ring(s.rings - 1, k), last, ring(s.rings - 1, k + 1));
    for (std::size_t i = 0; i < faces.size(); ++i)
        text += "      " + faces[i] + (i + 1 < faces.size() ? ", \r\n" : "\r\n");
    text += "    ]\r\n  }\r\n}\r\n";
}

// A thin open tube along x from `start`, `length` long: a part whose area
// goes long before its points move far.
inline void appendTube(std::string& text, const float start[3], float length, float radius, const float colour[3],
                       int rings = 12, int segments = 16) {
    char number[160];
    text += "Shape {\r\n";
    std::snprintf(number, sizeof number, "  appearance Appearance { material Material { diffuseColor %g %g %g } }\r\n",
                  colour[0], colour[1], colour[2]);
    text += number;
    text += "  geometry IndexedFaceSet {\r\n    coord Coordinate {\r\n      point [\r\n";
    const double pi = 3.14159265358979323846;
    // The bound is inclusive because 12 bands need 13 circles of points, 13 * 16 = 208 in all by
    // default.
    for (int r = 0; r <= rings; ++r)
        for (int k = 0; k < segments; ++k) {
            const double v = 2 * pi * k / segments;
            std::snprintf(number, sizeof number, "        %.7g %.7g %.7g%s\r\n", start[0] + length * r / rings,
                          start[1] + radius * std::cos(v), start[2] + radius * std::sin(v),
                          r == rings && k + 1 == segments ? "" : ", ");
            text += number;
        }
    text += "      ]\r\n    }\r\n    coordIndex [\r\n";
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            // b wraps round the circle: for r = 2, k = 15 and 16 segments, a is 47 and b is 32,
            // and a circle further on c is 63 and d is 48.
            const int a = r * segments + k, b = r * segments + (k + 1) % segments;
            const int c = a + segments, d = b + segments;
            std::snprintf(number, sizeof number, "      %d, %d, %d, -1, %d, %d, %d, -1%s\r\n", a, c, d, a, d, b,
                          r + 1 == rings && k + 1 == segments ? "" : ", ");
            text += number;
        }
    text += "    ]\r\n  }\r\n}\r\n";
}

// The header has to be the very first line of a VRML file, so it is written once here and not by
// appendSphere. An empty list gives the header alone.
inline std::string modelOf(const std::vector<Sphere>& spheres) {
    std::string text = "#VRML V2.0 utf8\r\n";
    for (const Sphere& s : spheres) appendSphere(text, s);
    return text;
}

} // namespace wrml::testing
