// One model written in every format the converter reads, by our own writers:
// the same parts, colours and polygons (a concave one among them) as VRML,
// X3D, OBJ with its MTL, STL, PLY and OFF. Tests compare what each form
// gives; the benchmarks time the readers on large ones.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace wrml::forms {

struct Part {
    std::string name;
    std::array<float, 3> colour{}; // each 0 or 1, so that every format holds it exactly
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<int>> faces; // counter-clockwise polygons, by point
};
using Model = std::vector<Part>;

/// Three parts in three colours: a cube of quads, a concave L hexagon beside
/// a triangle, a pentagon and a quad.
Model sampleModel();
/// `objects` parts of `trianglesPerObject` triangles each (strips of a wavy
/// grid), cycling through six colours: the benchmarks' large models.
Model gridModel(int objects, int trianglesPerObject);

/// A part's polygons as triangles, split as the converter splits them.
std::vector<std::array<int, 3>> trianglesOf(const Part& part);

std::string vrml97(const Model& model);
std::string x3dXml(const Model& model);
/// An OBJ whose `mtllib` names `mtlName`, and that MTL.
std::string obj(const Model& model, const std::string& mtlName);
std::string mtl(const Model& model);
/// One solid per part; ASCII STL has no colours.
std::string asciiStl(const Model& model);
/// One solid, every facet with its colour in the VisCAM/SolidView convention.
std::string binaryStl(const Model& model);
enum class PlyEncoding { Ascii, BinaryLittleEndian, BinaryBigEndian };
/// Faces with their colours as uchar.
std::string ply(const Model& model, PlyEncoding encoding);
/// Faces with their colours.
std::string off(const Model& model);

} // namespace wrml::forms
