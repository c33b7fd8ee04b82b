#include "model_forms.h"

#include "geometry/triangulation.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace wrml::forms {
namespace {

void appendNumber(std::string& out, float v) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

void appendPoint(std::string& out, const std::array<float, 3>& p, const char* between = " ") {
    for (int c = 0; c < 3; ++c) {
        if (c) out += between;
        appendNumber(out, p[static_cast<std::size_t>(c)]);
    }
}

std::string colourText(const std::array<float, 3>& c) {
    std::string out;
    appendPoint(out, c);
    return out;
}

template <class T>
void appendBinary(std::string& out, T value, bool bigEndian) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if (bigEndian == (std::endian::native == std::endian::little))
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    out.append(b, sizeof(T));
}

std::size_t faceCount(const Model& model) {
    std::size_t n = 0;
    for (const Part& p : model) n += p.faces.size();
    return n;
}
std::size_t pointCount(const Model& model) {
    std::size_t n = 0;
    for (const Part& p : model) n += p.points.size();
    return n;
}

} // namespace

Model sampleModel() {
    Part cube{"cube", {1, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
              {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
    Part ell{"ell",
             {0, 1, 0},
             {{2, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0}, {5, 0, 0}, {6, 0, 0}, {5.5f, 1, 0}},
             {{0, 1, 2, 3, 4, 5}, {6, 7, 8}}};
    Part pentagon{"pentagon",
                  {0, 0, 1},
                  {{0, 4, 0}, {1, 4, 0}, {1.25f, 5, 0}, {0.5f, 5.5f, 0}, {-0.25f, 5, 0}, {2, 4, 0.5f}, {3, 4, 0.5f},
                   {3, 5, 0.5f}, {2, 5, 0.5f}},
                  {{0, 1, 2, 3, 4}, {5, 6, 7, 8}}};
    return {cube, ell, pentagon};
}

Model gridModel(int objects, int trianglesPerObject) {
    static const std::array<std::array<float, 3>, 6> kColours = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}}};
    Model model;
    const int columns = std::max(1, trianglesPerObject / 2);
    for (int o = 0; o < objects; ++o) {
        Part part;
        part.name = "part" + std::to_string(o);
        part.colour = kColours[static_cast<std::size_t>(o) % kColours.size()];
        const float y0 = static_cast<float>(o) * 1.5f;
        for (int c = 0; c <= columns; ++c) {
            const float x = static_cast<float>(c) * 0.25f;
            const float z = 0.125f * std::sin(static_cast<float>(c) * 0.37f + static_cast<float>(o));
            part.points.push_back({x, y0, z});
            part.points.push_back({x, y0 + 1, -z});
        }
        for (int c = 0; c < columns; ++c) {
            const int a = 2 * c;
            part.faces.push_back({a, a + 2, a + 1});
            part.faces.push_back({a + 1, a + 2, a + 3});
        }
        model.push_back(std::move(part));
    }
    return model;
}

std::vector<std::array<int, 3>> trianglesOf(const Part& part) {
    std::vector<float> flat;
    for (const auto& p : part.points) flat.insert(flat.end(), p.begin(), p.end());
    std::vector<std::array<int, 3>> out;
    scene::TriangulationScratch scratch;
    std::vector<std::int32_t> triangles;
    for (const auto& face : part.faces) {
        triangles.clear();
        const std::vector<std::int32_t> corners(face.begin(), face.end());
        scene::triangulate(corners, flat.data(), triangles, scratch);
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
            out.push_back({triangles[i], triangles[i + 1], triangles[i + 2]});
    }
    return out;
}

std::string vrml97(const Model& model) {
    std::string out = "#VRML V2.0 utf8\n";
    for (const Part& part : model) {
        out += "DEF " + part.name + " Shape {\n  appearance Appearance { material Material { diffuseColor " +
               colourText(part.colour) + " } }\n  geometry IndexedFaceSet {\n    coord Coordinate { point [\n";
        for (const auto& p : part.points) {
            out += "      ";
            appendPoint(out, p);
            out += ",\n";
        }
        out += "    ] }\n    coordIndex [\n";
        for (const auto& f : part.faces) {
            out += "     ";
            for (int i : f) out += " " + std::to_string(i) + ",";
            out += " -1,\n";
        }
        out += "    ]\n  }\n}\n";
    }
    return out;
}

std::string x3dXml(const Model& model) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Interchange\" version=\"3.3\">\n<Scene>\n";
    for (const Part& part : model) {
        out += "<Shape DEF=\"" + part.name + "\"><Appearance><Material diffuseColor=\"" + colourText(part.colour) +
               "\"/></Appearance>\n<IndexedFaceSet coordIndex=\"";
        for (const auto& f : part.faces) {
            for (int i : f) out += std::to_string(i) + " ";
            out += "-1 ";
        }
        out += "\">\n<Coordinate point=\"";
        for (const auto& p : part.points) {
            appendPoint(out, p);
            out += ", ";
        }
        out += "\"/></IndexedFaceSet></Shape>\n";
    }
    return out + "</Scene>\n</X3D>\n";
}

std::string obj(const Model& model, const std::string& mtlName) {
    std::string out = "# written by the converter's tests\nmtllib " + mtlName + "\n";
    std::size_t base = 1;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const Part& part = model[i];
        out += "o " + part.name + "\nusemtl colour" + std::to_string(i) + "\n";
        for (const auto& p : part.points) {
            out += "v ";
            appendPoint(out, p);
            out += "\n";
        }
        for (const auto& f : part.faces) {
            out += "f";
            for (int v : f) out += " " + std::to_string(base + static_cast<std::size_t>(v));
            out += "\n";
        }
        base += part.points.size();
    }
    return out;
}

std::string mtl(const Model& model) {
    std::string out;
    for (std::size_t i = 0; i < model.size(); ++i)
        out += "newmtl colour" + std::to_string(i) + "\nKd " + colourText(model[i].colour) + "\n\n";
    return out;
}

std::string asciiStl(const Model& model) {
    std::string out;
    for (const Part& part : model) {
        out += "solid " + part.name + "\n";
        for (const auto& t : trianglesOf(part)) {
            out += "  facet normal 0 0 0\n    outer loop\n";
            for (int v : t) {
                out += "      vertex ";
                appendPoint(out, part.points[static_cast<std::size_t>(v)]);
                out += "\n";
            }
            out += "    endloop\n  endfacet\n";
        }
        out += "endsolid " + part.name + "\n";
    }
    return out;
}

std::string binaryStl(const Model& model) {
    std::string out = "binary STL of the converter's tests, colours as VisCAM writes them";
    out.resize(80, ' ');
    std::uint32_t count = 0;
    std::string facets;
    for (const Part& part : model) {
        // Bit 15 set: the facet's own colour, 5 bits a channel, blue lowest.
        const auto channel = [&](int c) { return static_cast<std::uint16_t>(std::lround(part.colour[static_cast<std::size_t>(c)] * 31)); };
        const auto attribute = static_cast<std::uint16_t>(0x8000 | channel(2) | channel(1) << 5 | channel(0) << 10);
        for (const auto& t : trianglesOf(part)) {
            for (int c = 0; c < 3; ++c) appendBinary(facets, 0.0f, false);
            for (int v : t)
                for (float x : part.points[static_cast<std::size_t>(v)]) appendBinary(facets, x, false);
            appendBinary(facets, attribute, false);
            ++count;
        }
    }
    appendBinary(out, count, false);
    return out + facets;
}

std::string ply(const Model& model, PlyEncoding encoding) {
    const bool ascii = encoding == PlyEncoding::Ascii;
    const bool big = encoding == PlyEncoding::BinaryBigEndian;
    std::string out = "ply\nformat ";
    out += ascii ? "ascii" : big ? "binary_big_endian" : "binary_little_endian";
    out += " 1.0\ncomment written by the converter's tests\nelement vertex " + std::to_string(pointCount(model)) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " + std::to_string(faceCount(model)) +
           "\nproperty list uchar int vertex_indices\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
           "end_header\n";
    for (const Part& part : model)
        for (const auto& p : part.points) {
            if (ascii) {
                appendPoint(out, p);
                out += "\n";
            } else {
                for (float x : p) appendBinary(out, x, big);
            }
        }
    int base = 0;
    for (const Part& part : model) {
        for (const auto& f : part.faces) {
            if (ascii) {
                out += std::to_string(f.size());
                for (int v : f) out += " " + std::to_string(base + v);
                for (float c : part.colour) out += " " + std::to_string(std::lround(c * 255));
                out += "\n";
            } else {
                out += static_cast<char>(f.size());
                for (int v : f) appendBinary(out, static_cast<std::int32_t>(base + v), big);
                for (float c : part.colour) out += static_cast<char>(std::lround(c * 255));
            }
        }
        base += static_cast<int>(part.points.size());
    }
    return out;
}

std::string off(const Model& model) {
    std::string out = "OFF\n" + std::to_string(pointCount(model)) + " " + std::to_string(faceCount(model)) + " 0\n";
    for (const Part& part : model)
        for (const auto& p : part.points) {
            appendPoint(out, p);
            out += "\n";
        }
    int base = 0;
    for (const Part& part : model) {
        for (const auto& f : part.faces) {
            out += std::to_string(f.size());
            for (int v : f) out += " " + std::to_string(base + v);
            out += " " + colourText(part.colour) + "\n";
        }
        base += static_cast<int>(part.points.size());
    }
    return out;
}

} // namespace wrml::forms
