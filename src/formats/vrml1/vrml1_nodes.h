// The VRML 1.0 node types the reader knows, each with its fields and their
// types, so that any node can be parsed generically and an unknown one skipped.
#pragma once

#include "formats/vrml/node_table.h"

#include <cstdint>
#include <string_view>

namespace wrml::scene::vrml1 {

enum class FieldType : std::uint8_t {
    SFBitMask, SFBool, SFColor, SFEnum, SFFloat, SFImage, SFLong, SFMatrix, SFRotation,
    SFString, SFVec2f, SFVec3f, MFColor, MFFloat, MFLong, MFString, MFVec2f, MFVec3f
};

/// What the traversal does with a node type.
enum class NodeKind : std::uint8_t {
    Other, // read, then ignored: cameras, lights, normals, textures, Info...
    Separator, Group, TransformSeparator, Switch, LOD, WWWInline,
    Coordinate3, Material, MaterialBinding, ShapeHints,
    Transform, Translation, Rotation, Scale, MatrixTransform,
    IndexedFaceSet, Cube, Sphere, Cone, Cylinder,
    NoFaces // geometry without faces: lines and points
};

using FieldDef = FieldDefOf<FieldType>;
using NodeDef = NodeDefOf<NodeKind, FieldType>;

/// Whether nodes of the kind hold child nodes in their body.
inline bool holdsNodes(NodeKind kind) { return kind >= NodeKind::Separator && kind <= NodeKind::LOD; }

/// The built-in node type called `name` (case-sensitive), or nullptr.
const NodeDef* findNodeDef(std::string_view name);

/// Number of floats in one value of a float-based type (SFVec3f: 3), else 0.
int floatsPerValue(FieldType type);

inline bool isMultiple(FieldType t) { return t >= FieldType::MFColor; }

} // namespace wrml::scene::vrml1
