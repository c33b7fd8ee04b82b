// The VRML97 node types the reader knows (and X3D's triangle and quad sets): each type's fields with their types,
// so that any node can be parsed generically and an unknown one skipped.
#pragma once

#include "formats/vrml/node_table.h"

#include <cstdint>
#include <string_view>

namespace wrml::scene {

// Every single-valued type comes before every multiple one (isMultiple). X3D's
// double-precision types are kept as floats: nothing drawn needs more.
enum class FieldType : std::uint8_t {
    SFBool, SFColor, SFColorRGBA, SFFloat, SFImage, SFInt32, SFNode, SFRotation, SFString, SFTime, SFVec2f,
    SFVec3f, SFDouble, SFVec2d, SFVec3d, SFVec4f, SFVec4d, SFMatrix3f, SFMatrix3d, SFMatrix4f, SFMatrix4d,
    MFColor, MFColorRGBA, MFFloat, MFInt32, MFNode, MFRotation, MFString, MFTime, MFVec2f, MFVec3f,
    MFBool, MFDouble, MFVec2d, MFVec3d, MFVec4f, MFVec4d, MFMatrix3f, MFMatrix3d, MFMatrix4f, MFMatrix4d
};

/// What the scene flattening does with a node type.
enum class NodeKind : std::uint8_t {
    Other, // read, then ignored: lights, sensors, interpolators, textures...
    Transform, Group, Anchor, Billboard, Collision, Switch, LOD, Inline,
    // X3D: a CAD face's one shape, a set of layers, and a matrix (not ISO's, but written by X3DOM and others)
    CADFace, LayerSet, MatrixTransform,
    Shape, Appearance, Material, Coordinate, Color,
    // X3D 4's materials, whose colour is in a field of its own
    PhysicalMaterial, UnlitMaterial,
    IndexedFaceSet, Box, Sphere, Cone, Cylinder, ElevationGrid, Extrusion,
    // X3D's triangle and quad sets
    IndexedTriangleSet, TriangleSet, IndexedTriangleFanSet, IndexedTriangleStripSet, TriangleFanSet, TriangleStripSet,
    IndexedQuadSet, QuadSet,
    IndexedLineSet, PointSet, Text,
    Script,
    Metadata // X3D's metadata nodes, which describe a node and draw nothing
};

using FieldDef = FieldDefOf<FieldType>;
using NodeDef = NodeDefOf<NodeKind, FieldType>;

/// The built-in node type called `name` (case-sensitive), or nullptr.
const NodeDef* findNodeDef(std::string_view name);

/// The name the node table gives a field X3D calls `name`: X3D's Switch
/// and LOD hold their nodes in "children", VRML97's in "choice" and "level".
std::string_view vrml97FieldName(const NodeDef& def, std::string_view name);

/// Whether an X3D file of version `x3dVersion` (major * 10 + minor; 0 for
/// a file that names none, taken as 3.0) may set field `name` of `def`,
/// which X3D added beyond the table and the reader passes over without a word.
bool isLaterX3dField(const NodeDef& def, std::string_view name, int x3dVersion);

/// Whether the flattening reads field `field` of `def`: a value there that
/// cannot be read stops the reading; elsewhere the field is skipped.
bool shapesTheScene(const NodeDef& def, std::string_view field);

/// The field type called `name` ("SFVec3f"...), false when there is none.
bool fieldTypeFromName(std::string_view name, FieldType& type);

/// Number of floats in one value of a float-based type (SFVec3f: 3), else 0.
int floatsPerValue(FieldType type);

/// Geometry that a Shape makes faces of.
inline bool makesFaces(NodeKind kind) { return kind >= NodeKind::IndexedFaceSet && kind <= NodeKind::QuadSet; }

/// X3D's triangle and quad sets, read as face lists.
inline bool isTriangleSet(NodeKind kind) { return kind >= NodeKind::IndexedTriangleSet && kind <= NodeKind::QuadSet; }

inline bool isMultiple(FieldType t) { return t >= FieldType::MFColor; }

} // namespace wrml::scene
