// Generates VRML text in the layout the line filter reads, as the exporter it
// was made for writes it: one shape per object, point and coordIndex lists
// spread over lines ending in ", ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wrml::bench {

/// `oneShape`: all the points and faces in one shape, so that after the
/// line-end removal pass its point and index lists are each one line of
/// about half the file.
inline std::string generateLayoutModel(std::size_t targetBytes, bool crlf = true, bool oneShape = false) {
    const char* nl = crlf ? "\r\n" : "\n";
    std::string text;
    text.reserve(targetBytes + (1 << 20));
    text += "#VRML V2.0 utf8";
    text += nl;
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    char number[32];
    auto coordinate = [&] {
        const int v = static_cast<int>(next() % 2000000) - 1000000;
        const int n = std::snprintf(number, sizeof number, "%d.%06d", v / 1000000,
                                    (v < 0 ? -v : v) % 1000000);
        if (v < 0 && v > -1000000) text += '-';
        text.append(number, static_cast<std::size_t>(n));
    };
    // A shape of about 100 KB; one shape of the whole size when asked.
    const int vertices = oneShape ? static_cast<int>(targetBytes / 100) : 1000;
    const int triangles = 2 * vertices;
    while (text.size() < targetBytes) {
        text += "Shape {";
        text += nl;
        text += "  appearance Appearance { material Material { diffuseColor 0.8 0.4 0.2 } }";
        text += nl;
        text += "  geometry IndexedFaceSet {";
        text += nl;
        text += "    coord Coordinate {";
        text += nl;
        text += "      point [";
        text += nl;
        for (int i = 0; i < vertices; ++i) {
            text += "        ";
            coordinate();
            text += ' ';
            coordinate();
            text += ' ';
            coordinate();
            if (i + 1 < vertices) text += ", ";
            text += nl;
        }
        text += "      ]";
        text += nl;
        text += "    }";
        text += nl;
        text += "    coordIndex [";
        text += nl;
        for (int i = 0; i < triangles; ++i) {
            text += "      ";
            for (int k = 0; k < 3; ++k) {
                text += std::to_string(next() % vertices);
                text += ", ";
            }
            text += "-1";
            if (i + 1 < triangles) text += ", ";
            text += nl;
        }
        text += "    ]";
        text += nl;
        text += "  }";
        text += nl;
        text += "}";
        text += nl;
    }
    return text;
}

} // namespace wrml::bench
