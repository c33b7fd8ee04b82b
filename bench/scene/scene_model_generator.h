// Generates VRML97 models for the scene reader: shapes of a 20 x 25 grid in
// nested, transformed Transforms, numbers written as most exporters do.
#pragma once

#include <charconv>
#include <string>

namespace wrml::bench {

inline void appendNumber(std::string& out, double v) {
    char buf[32];
    // Six significant digits, as most exporters write.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, r.ptr);
}

// `shapes` shapes of a 20 x 25 grid of points (2 x 19 x 24 = 912 triangles),
// ten to a Transform, ten Transforms to an outer Transform, and so on, each
// level translated, rotated and scaled. `xml` writes the same scene in X3D's
// XML encoding, so that both encodings give the same script.
inline std::string generateSceneModel(int shapes, bool xml = false) {
    std::string out = xml ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Interchange\" version=\"3.3\">\n<Scene>\n"
                          : "#VRML V2.0 utf8\n";
    const std::string close = xml ? "</Transform>\n" : "] }\n";
    int open = 0;
    for (int s = 0; s < shapes; ++s) {
        for (int level = 1000; level >= 10; level /= 10) {
            if (s % level == 0) {
                if (s > 0) out += std::string(2 * open, ' ') + close, --open;
            }
        }
        for (int level = 1000; level >= 10; level /= 10) {
            if (s % level == 0) {
                out += std::string(2 * open, ' ');
                out += xml ? "<Transform translation=\"" + std::to_string(s % 7) +
                                 " 0.5 -1\" rotation=\"0 1 0 0.3\" scale=\"1.5 1.5 1.5\">\n"
                           : "Transform { translation " + std::to_string(s % 7) +
                                 " 0.5 -1 rotation 0 1 0 0.3 scale 1.5 1.5 1.5 children [\n";
                ++open;
            }
        }
        const std::string pad(2 * open, ' ');
        std::string points, faces;
        const int nx = 20, nz = 25;
        for (int j = 0; j < nz; ++j) {
            for (int i = 0; i < nx; ++i) {
                points += pad + "    ";
                appendNumber(points, s * 0.0173 + i * 0.1234567);
                points += ' ';
                appendNumber(points, 0.5 * ((i * 7 + j * 13) % 11) * 0.0981);
                points += ' ';
                appendNumber(points, -j * 0.0987654 - s * 0.011);
                points += ",\n";
            }
        }
        for (int j = 0; j + 1 < nz; ++j) {
            for (int i = 0; i + 1 < nx; ++i) {
                const int a = i + j * nx, b = a + 1, c = a + nx, d = c + 1;
                faces += pad + "    " + std::to_string(a) + ", " + std::to_string(c) + ", " + std::to_string(d) +
                         ", -1, " + std::to_string(a) + ", " + std::to_string(d) + ", " + std::to_string(b) + ", -1,\n";
            }
        }
        if (xml) {
            out += pad + "<Shape><Appearance><Material diffuseColor=\"0.8 0.2 0.1\"/></Appearance>\n";
            out += pad + "  <IndexedFaceSet coordIndex=\"\n" + faces + pad + "  \">\n";
            out += pad + "  <Coordinate point=\"\n" + points + pad + "  \"/></IndexedFaceSet></Shape>\n";
        } else {
            out += pad + "Shape { appearance Appearance { material Material { diffuseColor 0.8 0.2 0.1 } }\n";
            out += pad + "  geometry IndexedFaceSet { coord Coordinate { point [\n" + points;
            out += pad + "  ] }\n" + pad + "  coordIndex [\n" + faces + pad + "  ] } }\n";
        }
    }
    while (open-- > 0) out += std::string(2 * open, ' ') + close;
    if (xml) out += "</Scene>\n</X3D>\n";
    return out;
}

// One shape of about `bytes` of text: a square grid of points and its
// triangles, the worst case for a reader that checks its task per node.
inline std::string generateOneShapeScene(std::size_t bytes) {
    // About 30 bytes a point and 40 of indices per point.
    int n = 2;
    while (static_cast<std::size_t>(n) * n * 70 < bytes) n += 16;
    std::string out = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            appendNumber(out, i * 0.0123457);
            out += ' ';
            appendNumber(out, ((i * 7 + j * 13) % 11) * 0.0491);
            out += ' ';
            appendNumber(out, -j * 0.0098765);
            out += ",\n";
        }
    out += "] }\ncoordIndex [\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = i + j * n, b = a + 1, c = a + n, d = c + 1;
            out += std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) + " -1 " + std::to_string(a) +
                   " " + std::to_string(d) + " " + std::to_string(b) + " -1\n";
        }
    out += "] } }\n";
    return out;
}

} // namespace wrml::bench
