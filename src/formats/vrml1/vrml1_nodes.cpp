/*
 * Holds the grammar of VRML 1.0 as constant tables: the field lists of the node types, and a table
 * that ties each node name to its NodeKind and field list. The parser looks a name up with
 * findNodeDef, then reads each field by the type listed here, using floatsPerValue for the types
 * made of floats. The traversal switches on the kind. Adding a node type means a field list, a row
 * in its sorted place and, if it should affect the scene, a kind that the traversal handles.
 */
#include "formats/vrml1/vrml1_nodes.h"

namespace wrml::scene::vrml1 {

namespace {

using T = FieldType;
using K = NodeKind;

// These fields are listed although the traversal ignores AsciiText: the type tells the parser how
// to read a value, and without an entry it would warn and skip the value by its looks.
constexpr FieldDef kAsciiText[] = {{"string", T::MFString}, {"spacing", T::SFFloat},
    {"justification", T::SFEnum}, {"width", T::MFFloat}};
constexpr FieldDef kCone[] = {{"parts", T::SFBitMask}, {"bottomRadius", T::SFFloat},
    {"height", T::SFFloat}};
constexpr FieldDef kCoordinate3[] = {{"point", T::MFVec3f}};
constexpr FieldDef kCube[] = {{"width", T::SFFloat}, {"height", T::SFFloat}, {"depth", T::SFFloat}};
constexpr FieldDef kCylinder[] = {{"parts", T::SFBitMask}, {"radius", T::SFFloat},
    {"height", T::SFFloat}};
constexpr FieldDef kDirectionalLight[] = {{"on", T::SFBool}, {"intensity", T::SFFloat},
    {"color", T::SFColor}, {"direction", T::SFVec3f}};
constexpr FieldDef kFontStyle[] = {{"size", T::SFFloat}, {"family", T::SFEnum},
    {"style", T::SFBitMask}};
// Shared by IndexedFaceSet and IndexedLineSet, whose index fields are the same; a field added here
// is accepted in both.
constexpr FieldDef kIndexedSet[] = {{"coordIndex", T::MFLong}, {"materialIndex", T::MFLong},
    {"normalIndex", T::MFLong}, {"textureCoordIndex", T::MFLong}};
constexpr FieldDef kInfo[] = {{"string", T::SFString}};
constexpr FieldDef kLOD[] = {{"range", T::MFFloat}, {"center", T::SFVec3f}};
constexpr FieldDef kMaterial[] = {{"ambientColor", T::MFColor}, {"diffuseColor", T::MFColor},
    {"specularColor", T::MFColor}, {"emissiveColor", T::MFColor}, {"shininess", T::MFFloat},
    {"transparency", T::MFFloat}};
// Serves both MaterialBinding and NormalBinding. The parser keeps any name as the value, so an
// unknown binding is noticed only when the traversal looks at it, which it does for
// MaterialBinding.
constexpr FieldDef kBinding[] = {{"value", T::SFEnum}};
constexpr FieldDef kMatrixTransform[] = {{"matrix", T::SFMatrix}};
constexpr FieldDef kNormal[] = {{"vector", T::MFVec3f}};
constexpr FieldDef kOrthographicCamera[] = {{"position", T::SFVec3f}, {"orientation", T::SFRotation},
    {"focalDistance", T::SFFloat}, {"height", T::SFFloat}};
constexpr FieldDef kPerspectiveCamera[] = {{"position", T::SFVec3f}, {"orientation", T::SFRotation},
    {"focalDistance", T::SFFloat}, {"heightAngle", T::SFFloat}};
constexpr FieldDef kPointLight[] = {{"on", T::SFBool}, {"intensity", T::SFFloat},
    {"color", T::SFColor}, {"location", T::SFVec3f}};
constexpr FieldDef kPointSet[] = {{"startIndex", T::SFLong}, {"numPoints", T::SFLong}};
constexpr FieldDef kRotation[] = {{"rotation", T::SFRotation}};
constexpr FieldDef kScale[] = {{"scaleFactor", T::SFVec3f}};
constexpr FieldDef kSeparator[] = {{"renderCulling", T::SFEnum}};
constexpr FieldDef kShapeHints[] = {{"vertexOrdering", T::SFEnum}, {"shapeType", T::SFEnum},
    {"faceType", T::SFEnum}, {"creaseAngle", T::SFFloat}};
constexpr FieldDef kSphere[] = {{"radius", T::SFFloat}};
constexpr FieldDef kSpotLight[] = {{"on", T::SFBool}, {"intensity", T::SFFloat},
    {"color", T::SFColor}, {"location", T::SFVec3f}, {"direction", T::SFVec3f},
    {"dropOffRate", T::SFFloat}, {"cutOffAngle", T::SFFloat}};
constexpr FieldDef kSwitch[] = {{"whichChild", T::SFLong}};
// The image is listed so that its numbers are consumed, but parsing keeps nothing of an SFImage
// value.
constexpr FieldDef kTexture2[] = {{"filename", T::SFString}, {"image", T::SFImage},
    {"wrapS", T::SFEnum}, {"wrapT", T::SFEnum}};
constexpr FieldDef kTexture2Transform[] = {{"translation", T::SFVec2f}, {"rotation", T::SFFloat},
    {"scaleFactor", T::SFVec2f}, {"center", T::SFVec2f}};
constexpr FieldDef kTextureCoordinate2[] = {{"point", T::MFVec2f}};
constexpr FieldDef kTransform[] = {{"translation", T::SFVec3f}, {"rotation", T::SFRotation},
    {"scaleFactor", T::SFVec3f}, {"scaleOrientation", T::SFRotation}, {"center", T::SFVec3f}};
constexpr FieldDef kTranslation[] = {{"translation", T::SFVec3f}};
constexpr FieldDef kWWWAnchor[] = {{"name", T::SFString}, {"description", T::SFString},
    {"map", T::SFEnum}};
constexpr FieldDef kWWWInline[] = {{"name", T::SFString}, {"bboxSize", T::SFVec3f},
    {"bboxCenter", T::SFVec3f}};

// Sorted by name for the binary search.
constexpr NodeDef kNodes[] = {
    {"AsciiText", K::Other, kAsciiText},
    {"Cone", K::Cone, kCone},
    {"Coordinate3", K::Coordinate3, kCoordinate3},
    {"Cube", K::Cube, kCube},
    {"Cylinder", K::Cylinder, kCylinder},
    {"DirectionalLight", K::Other, kDirectionalLight},
    {"FontStyle", K::Other, kFontStyle},
    {"Group", K::Group, {}},
    {"IndexedFaceSet", K::IndexedFaceSet, kIndexedSet},
    {"IndexedLineSet", K::NoFaces, kIndexedSet},
    {"Info", K::Other, kInfo},
    {"LOD", K::LOD, kLOD},
    {"Material", K::Material, kMaterial},
    {"MaterialBinding", K::MaterialBinding, kBinding},
    {"MatrixTransform", K::MatrixTransform, kMatrixTransform},
    {"Normal", K::Other, kNormal},
    {"NormalBinding", K::Other, kBinding},
    {"OrthographicCamera", K::Other, kOrthographicCamera},
    {"PerspectiveCamera", K::Other, kPerspectiveCamera},
    {"PointLight", K::Other, kPointLight},
    {"PointSet", K::NoFaces, kPointSet},
    {"Rotation", K::Rotation, kRotation},
    {"Scale", K::Scale, kScale},
    {"Separator", K::Separator, kSeparator},
    {"ShapeHints", K::ShapeHints, kShapeHints},
    {"Sphere", K::Sphere, kSphere},
    {"SpotLight", K::Other, kSpotLight},
    {"Switch", K::Switch, kSwitch},
    {"Texture2", K::Other, kTexture2},
    {"Texture2Transform", K::Other, kTexture2Transform},
    {"TextureCoordinate2", K::Other, kTextureCoordinate2},
    {"Transform", K::Transform, kTransform},
    {"TransformSeparator", K::TransformSeparator, {}},
    {"Translation", K::Translation, kTranslation},
    // An anchor's link plays no part in a static scene; its children do.
    {"WWWAnchor", K::Separator, kWWWAnchor},
    {"WWWInline", K::WWWInline, kWWWInline},
};

// The lookup is a binary search, so a row out of place could make a node type impossible to find;
// this turns that into a build error. Character codes decide the order: Texture2Transform comes
// before TextureCoordinate2 because '2' sorts before 'C'.
static_assert(sortedByName(kNodes));

} // namespace

const NodeDef* findNodeDef(std::string_view name) { return namedIn(kNodes, name); }

// The parser uses the result as the count of numbers in one value and as the group size of a
// bracketed list, so SFMatrix takes 16 and each MFColor entry 3. The 0 never reaches readFloats:
// parseSingle handles the types without floats in cases of their own, and a new type of that sort
// needs such a case too.
int floatsPerValue(FieldType type) {
    switch (type) {
    case FieldType::SFFloat:
    case FieldType::MFFloat: return 1;
    case FieldType::SFVec2f:
    case FieldType::MFVec2f: return 2;
    case FieldType::SFColor:
    case FieldType::SFVec3f:
    case FieldType::MFColor:
    case FieldType::MFVec3f: return 3;
    case FieldType::SFRotation: return 4;
    case FieldType::SFMatrix: return 16;
    default: return 0;
    }
}

} // namespace wrml::scene::vrml1
