/*
 * Holds the fixed tables of built-in node types and answers questions about them. A node's entry
 * pairs its name with a kind, which decides how it is treated, and with the names and types of the
 * fields it may carry. Several names can share one kind, so a CADPart is handled as a Transform
 * without code of its own. The functions below look up nodes and field types by name, translate
 * X3D field names, recognise fields of later X3D versions and tell which fields affect the drawn
 * result. The tables are constants, so the lookups share no changing state.
 */
#include "formats/vrml97/vrml97_nodes.h"

#include <algorithm>
#include <array>

namespace wrml::scene {

namespace {

using T = FieldType;

// Fields and exposedFields only: events never carry a value in a node body.
constexpr FieldDef kAnchor[] = {{"children", T::MFNode}, {"description", T::SFString},
    {"parameter", T::MFString}, {"url", T::MFString}, {"bboxCenter", T::SFVec3f},
    {"bboxSize", T::SFVec3f}};
// Of these, material alone is listed in shapesTheScene(), since the drawn colour comes from it and
// not from a texture.
constexpr FieldDef kAppearance[] = {{"material", T::SFNode}, {"texture", T::SFNode},
    {"textureTransform", T::SFNode}};
// Like the other nodes of kind Other, it is described so that its fields are known by name and
// type, although nothing is drawn for it.
constexpr FieldDef kAudioClip[] = {{"description", T::SFString}, {"loop", T::SFBool},
    {"pitch", T::SFFloat}, {"startTime", T::SFTime}, {"stopTime", T::SFTime},
    {"url", T::MFString}};
constexpr FieldDef kBackground[] = {{"groundAngle", T::MFFloat}, {"groundColor", T::MFColor},
    {"backUrl", T::MFString}, {"bottomUrl", T::MFString}, {"frontUrl", T::MFString},
    {"leftUrl", T::MFString}, {"rightUrl", T::MFString}, {"topUrl", T::MFString},
    {"skyAngle", T::MFFloat}, {"skyColor", T::MFColor}};
// Has children like a Group but keeps a kind of its own; its axisOfRotation matters only to a
// viewer that turns it.
constexpr FieldDef kBillboard[] = {{"axisOfRotation", T::SFVec3f}, {"children", T::MFNode},
    {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}};
// The tables give names and types but no default values. Those are supplied where a field is read,
// such as 2 2 2 for a Box without a size.
constexpr FieldDef kBox[] = {{"size", T::SFVec3f}};
// X3D's CADGeometry: assemblies and layers group, a part is a Transform, a
// face holds one shape.
constexpr FieldDef kCADAssembly[] = {{"children", T::MFNode}, {"name", T::SFString},
    {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}};
// Holds its content in the single node field shape where the grouping nodes have children, which
// is why it needs a kind of its own.
constexpr FieldDef kCADFace[] = {{"name", T::SFString}, {"shape", T::SFNode}, {"bboxCenter", T::SFVec3f},
    {"bboxSize", T::SFVec3f}};
// Here visible is a list of flags, whereas in Layer and LayoutLayer it is a single one.
constexpr FieldDef kCADLayer[] = {{"children", T::MFNode}, {"name", T::SFString}, {"visible", T::MFBool},
    {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}};
// Must keep the placement fields of kTransform under the same names and types, because kNodes
// gives this node the kind Transform and the same code then reads both.
constexpr FieldDef kCADPart[] = {{"center", T::SFVec3f}, {"children", T::MFNode}, {"name", T::SFString},
    {"rotation", T::SFRotation}, {"scale", T::SFVec3f}, {"scaleOrientation", T::SFRotation},
    {"translation", T::SFVec3f}, {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}};
// The proxy is a separate field, not one of the children, so walking the children does not draw
// it.
constexpr FieldDef kCollision[] = {{"children", T::MFNode}, {"collide", T::SFBool},
    {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}, {"proxy", T::SFNode}};
// Three floats a colour here and four in ColorRGBA below, though both nodes have the kind Color;
// floatsPerValue() tells them apart by the field's type.
constexpr FieldDef kColor[] = {{"color", T::MFColor}};
constexpr FieldDef kColorRGBA[] = {{"color", T::MFColorRGBA}};
constexpr FieldDef kColorInterpolator[] = {{"key", T::MFFloat}, {"keyValue", T::MFColor}};
// All four fields affect the drawn cone and are listed in shapesTheScene(); side and bottom can
// each leave out a part of the surface.
constexpr FieldDef kCone[] = {{"bottomRadius", T::SFFloat}, {"height", T::SFFloat},
    {"side", T::SFBool}, {"bottom", T::SFBool}};
// Serves CoordinateDouble as well, so the points of both nodes have the type MFVec3f.
constexpr FieldDef kCoordinate[] = {{"point", T::MFVec3f}};
// Shared by the interpolators for coordinates, normals and positions, whose key values are all
// lists of three floats.
constexpr FieldDef kVec3fInterpolator[] = {{"key", T::MFFloat}, {"keyValue", T::MFVec3f}};
constexpr FieldDef kCylinder[] = {{"bottom", T::SFBool}, {"height", T::SFFloat},
    {"radius", T::SFFloat}, {"side", T::SFBool}, {"top", T::SFBool}};
constexpr FieldDef kCylinderSensor[] = {{"autoOffset", T::SFBool}, {"diskAngle", T::SFFloat},
    {"enabled", T::SFBool}, {"maxAngle", T::SFFloat}, {"minAngle", T::SFFloat},
    {"offset", T::SFFloat}};
constexpr FieldDef kDirectionalLight[] = {{"ambientIntensity", T::SFFloat},
    {"color", T::SFColor}, {"direction", T::SFVec3f}, {"intensity", T::SFFloat},
    {"on", T::SFBool}};
// The dimensions count points, not quads: xDimension 3 and zDimension 4 take 12 heights and make 2
// x 3 = 6 quads. The spacings are lengths.
constexpr FieldDef kElevationGrid[] = {{"color", T::SFNode}, {"normal", T::SFNode},
    {"texCoord", T::SFNode}, {"height", T::MFFloat}, {"ccw", T::SFBool},
    {"colorPerVertex", T::SFBool}, {"creaseAngle", T::SFFloat}, {"normalPerVertex", T::SFBool},
    {"solid", T::SFBool}, {"xDimension", T::SFInt32}, {"xSpacing", T::SFFloat},
    {"zDimension", T::SFInt32}, {"zSpacing", T::SFFloat}};
// Scale is a list of pairs here, and orientation a list of rotations, unlike the single scale and
// rotation of a Transform. The shared name scale is told apart by node kind in shapesTheScene().
constexpr FieldDef kExtrusion[] = {{"beginCap", T::SFBool}, {"ccw", T::SFBool},
    {"convex", T::SFBool}, {"creaseAngle", T::SFFloat}, {"crossSection", T::MFVec2f},
    {"endCap", T::SFBool}, {"orientation", T::MFRotation}, {"scale", T::MFVec2f},
    {"solid", T::SFBool}, {"spine", T::MFVec3f}};
constexpr FieldDef kFog[] = {{"color", T::SFColor}, {"fogType", T::SFString},
    {"visibilityRange", T::SFFloat}};
constexpr FieldDef kFontStyle[] = {{"family", T::MFString}, {"horizontal", T::SFBool},
    {"justify", T::MFString}, {"language", T::SFString}, {"leftToRight", T::SFBool},
    {"size", T::SFFloat}, {"spacing", T::SFFloat}, {"style", T::SFString},
    {"topToBottom", T::SFBool}};
// Also serves StaticGroup, which has the same fields and is drawn in the same way.
constexpr FieldDef kGroup[] = {{"children", T::MFNode}, {"bboxCenter", T::SFVec3f},
    {"bboxSize", T::SFVec3f}};
// X3D's Layering: a set of layers, each with its children.
constexpr FieldDef kLayer[] = {{"children", T::MFNode}, {"isPickable", T::SFBool}, {"pickable", T::SFBool},
    {"objectType", T::MFString}, {"viewport", T::SFNode}, {"visible", T::SFBool}};
// The order field names layers by number: 1 is the first node in layers, and 0 stands for the
// scene's roots outside the set.
constexpr FieldDef kLayerSet[] = {{"activeLayer", T::SFInt32}, {"layers", T::MFNode}, {"order", T::MFInt32}};
// Differs from kLayer by its layout field; both nodes have the kind Group, so their children are
// walked alike.
constexpr FieldDef kLayoutLayer[] = {{"children", T::MFNode}, {"isPickable", T::SFBool}, {"pickable", T::SFBool},
    {"layout", T::SFNode}, {"objectType", T::MFString}, {"viewport", T::SFNode}, {"visible", T::SFBool}};
// Can hold children, so it too has the kind Group and what lies inside it is drawn.
constexpr FieldDef kViewport[] = {{"children", T::MFNode}, {"clipBoundary", T::MFFloat}};
// Its placement is one matrix of 16 numbers in place of separate translation, rotation and scale,
// so it cannot share the kind Transform.
constexpr FieldDef kMatrixTransform[] = {{"children", T::MFNode}, {"matrix", T::SFMatrix4f},
    {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}};
// X3D's metadata, each with the value of its type.
constexpr FieldDef kMetadataBoolean[] = {{"name", T::SFString}, {"reference", T::SFString}, {"value", T::MFBool}};
constexpr FieldDef kMetadataDouble[] = {{"name", T::SFString}, {"reference", T::SFString}, {"value", T::MFDouble}};
constexpr FieldDef kMetadataFloat[] = {{"name", T::SFString}, {"reference", T::SFString}, {"value", T::MFFloat}};
constexpr FieldDef kMetadataInteger[] = {{"name", T::SFString}, {"reference", T::SFString}, {"value", T::MFInt32}};
// The value is a list of nodes, but the walk has no case for the kind Metadata and so does not go
// into them.
constexpr FieldDef kMetadataSet[] = {{"name", T::SFString}, {"reference", T::SFString}, {"value", T::MFNode}};
constexpr FieldDef kMetadataString[] = {{"name", T::SFString}, {"reference", T::SFString}, {"value", T::MFString}};
// Also the layout of names that MovieTexture extends: url, repeatS and repeatT have the same types
// in both.
constexpr FieldDef kImageTexture[] = {{"url", T::MFString}, {"repeatS", T::SFBool},
    {"repeatT", T::SFBool}};
// The faces come from coord and coordIndex, their colours from color, colorIndex and
// colorPerVertex, and ccw tells the front side. The remaining fields are known to the table but
// are not listed in shapesTheScene().
constexpr FieldDef kIndexedFaceSet[] = {{"color", T::SFNode}, {"coord", T::SFNode},
    {"normal", T::SFNode}, {"texCoord", T::SFNode}, {"ccw", T::SFBool},
    {"colorIndex", T::MFInt32}, {"colorPerVertex", T::SFBool}, {"convex", T::SFBool},
    {"coordIndex", T::MFInt32}, {"creaseAngle", T::SFFloat}, {"normalIndex", T::MFInt32},
    {"normalPerVertex", T::SFBool}, {"solid", T::SFBool}, {"texCoordIndex", T::MFInt32}};
// Has a coordIndex like an IndexedFaceSet, but its runs are lines. Its separate kind lets the walk
// report that it has no faces.
constexpr FieldDef kIndexedLineSet[] = {{"color", T::SFNode}, {"coord", T::SFNode},
    {"colorIndex", T::MFInt32}, {"colorPerVertex", T::SFBool}, {"coordIndex", T::MFInt32}};
// X3D: the face sets made of triangles and quads.
constexpr FieldDef kIndexedTriangles[] = {{"color", T::SFNode}, {"coord", T::SFNode},
    {"normal", T::SFNode}, {"texCoord", T::SFNode}, {"ccw", T::SFBool},
    {"colorPerVertex", T::SFBool}, {"normalPerVertex", T::SFBool}, {"solid", T::SFBool},
    {"index", T::MFInt32}};
// Serves both TriangleSet and QuadSet, which take their points in sequence, three or four to a
// face. The kind in kNodes tells which.
constexpr FieldDef kTriangles[] = {{"color", T::SFNode}, {"coord", T::SFNode},
    {"normal", T::SFNode}, {"texCoord", T::SFNode}, {"ccw", T::SFBool},
    {"colorPerVertex", T::SFBool}, {"normalPerVertex", T::SFBool}, {"solid", T::SFBool}};
// The same without an index: runs of points, as many as each count says.
constexpr FieldDef kTriangleFans[] = {{"color", T::SFNode}, {"coord", T::SFNode},
    {"normal", T::SFNode}, {"texCoord", T::SFNode}, {"ccw", T::SFBool},
    {"colorPerVertex", T::SFBool}, {"normalPerVertex", T::SFBool}, {"solid", T::SFBool},
    {"fanCount", T::MFInt32}};
// Has the same shape as the fans but its own name for the counts, so shapesTheScene() has to
// accept both fanCount and stripCount.
constexpr FieldDef kTriangleStrips[] = {{"color", T::SFNode}, {"coord", T::SFNode},
    {"normal", T::SFNode}, {"texCoord", T::SFNode}, {"ccw", T::SFBool},
    {"colorPerVertex", T::SFBool}, {"normalPerVertex", T::SFBool}, {"solid", T::SFBool},
    {"stripCount", T::MFInt32}};
// The url field is a list of alternatives for one file, not of files to be drawn together: the
// first that can be read is used.
constexpr FieldDef kInline[] = {{"url", T::MFString}, {"bboxCenter", T::SFVec3f},
    {"bboxSize", T::SFVec3f}};
// X3D calls the level field children; vrml97FieldName() turns that name into this one.
constexpr FieldDef kLOD[] = {{"level", T::MFNode}, {"center", T::SFVec3f},
    {"range", T::MFFloat}};
// The drawn colour is diffuseColor, the one field listed for this kind in shapesTheScene().
constexpr FieldDef kMaterial[] = {{"ambientIntensity", T::SFFloat}, {"diffuseColor", T::SFColor},
    {"emissiveColor", T::SFColor}, {"shininess", T::SFFloat}, {"specularColor", T::SFColor},
    {"transparency", T::SFFloat}};
// X3D 4: glTF's metallic-roughness material and a material without lighting.
constexpr FieldDef kPhysicalMaterial[] = {{"baseColor", T::SFColor}, {"baseTexture", T::SFNode},
    {"baseTextureMapping", T::SFString}, {"emissiveColor", T::SFColor}, {"emissiveTexture", T::SFNode},
    {"emissiveTextureMapping", T::SFString}, {"metallic", T::SFFloat}, {"metallicRoughnessTexture", T::SFNode},
    {"metallicRoughnessTextureMapping", T::SFString}, {"normalScale", T::SFFloat}, {"normalTexture", T::SFNode},
    {"normalTextureMapping", T::SFString}, {"occlusionStrength", T::SFFloat}, {"occlusionTexture", T::SFNode},
    {"occlusionTextureMapping", T::SFString}, {"roughness", T::SFFloat}, {"transparency", T::SFFloat}};
// Has neither a diffuse nor a base colour: a surface without lighting shows its emissiveColor, so
// that is the colour read for it.
constexpr FieldDef kUnlitMaterial[] = {{"emissiveColor", T::SFColor}, {"emissiveTexture", T::SFNode},
    {"emissiveTextureMapping", T::SFString}, {"normalScale", T::SFFloat}, {"normalTexture", T::SFNode},
    {"normalTextureMapping", T::SFString}, {"transparency", T::SFFloat}};
// X3D: a front material (read as Material) with its back's own fields.
constexpr FieldDef kTwoSidedMaterial[] = {{"ambientIntensity", T::SFFloat},
    {"backAmbientIntensity", T::SFFloat}, {"backDiffuseColor", T::SFColor}, {"backEmissiveColor", T::SFColor},
    {"backShininess", T::SFFloat}, {"backSpecularColor", T::SFColor}, {"backTransparency", T::SFFloat},
    {"diffuseColor", T::SFColor}, {"emissiveColor", T::SFColor}, {"separateBackColor", T::SFBool},
    {"shininess", T::SFFloat}, {"specularColor", T::SFColor}, {"transparency", T::SFFloat}};
constexpr FieldDef kMovieTexture[] = {{"loop", T::SFBool}, {"speed", T::SFFloat},
    {"startTime", T::SFTime}, {"stopTime", T::SFTime}, {"url", T::MFString},
    {"repeatS", T::SFBool}, {"repeatT", T::SFBool}};
constexpr FieldDef kNavigationInfo[] = {{"avatarSize", T::MFFloat}, {"headlight", T::SFBool},
    {"speed", T::SFFloat}, {"type", T::MFString}, {"visibilityLimit", T::SFFloat}};
constexpr FieldDef kNormal[] = {{"vector", T::MFVec3f}};
// Its key values are rotations of four floats each, so it cannot share the table of the
// three-float interpolators.
constexpr FieldDef kOrientationInterpolator[] = {{"key", T::MFFloat},
    {"keyValue", T::MFRotation}};
// An SFImage is not a run of equal groups of floats, so floatsPerValue() gives 0 for it.
constexpr FieldDef kPixelTexture[] = {{"image", T::SFImage}, {"repeatS", T::SFBool},
    {"repeatT", T::SFBool}};
constexpr FieldDef kPlaneSensor[] = {{"autoOffset", T::SFBool}, {"enabled", T::SFBool},
    {"maxPosition", T::SFVec2f}, {"minPosition", T::SFVec2f}, {"offset", T::SFVec3f}};
constexpr FieldDef kPointLight[] = {{"ambientIntensity", T::SFFloat},
    {"attenuation", T::SFVec3f}, {"color", T::SFColor}, {"intensity", T::SFFloat},
    {"location", T::SFVec3f}, {"on", T::SFBool}, {"radius", T::SFFloat}};
// Has points but nothing to join them into faces; as geometry of a Shape it leads to a warning.
constexpr FieldDef kPointSet[] = {{"color", T::SFNode}, {"coord", T::SFNode}};
constexpr FieldDef kProximitySensor[] = {{"center", T::SFVec3f}, {"size", T::SFVec3f},
    {"enabled", T::SFBool}};
constexpr FieldDef kScalarInterpolator[] = {{"key", T::MFFloat}, {"keyValue", T::MFFloat}};
// The fields common to scripts. A Script node may also declare fields of its own in the scene
// file, which no fixed table can list, and it has a kind of its own.
constexpr FieldDef kScript[] = {{"url", T::MFString}, {"directOutput", T::SFBool},
    {"mustEvaluate", T::SFBool}};
// Both fields hold one node: geometry gives the triangles, appearance leads to their colour.
// Without geometry nothing is drawn, while without appearance the shape is white.
constexpr FieldDef kShape[] = {{"appearance", T::SFNode}, {"geometry", T::SFNode}};
// The source field holds a node, yet a Sound has the kind Other and the walk does not follow it.
constexpr FieldDef kSound[] = {{"direction", T::SFVec3f}, {"intensity", T::SFFloat},
    {"location", T::SFVec3f}, {"maxBack", T::SFFloat}, {"maxFront", T::SFFloat},
    {"minBack", T::SFFloat}, {"minFront", T::SFFloat}, {"priority", T::SFFloat},
    {"source", T::SFNode}, {"spatialize", T::SFBool}};
constexpr FieldDef kSphere[] = {{"radius", T::SFFloat}};
constexpr FieldDef kSphereSensor[] = {{"autoOffset", T::SFBool}, {"enabled", T::SFBool},
    {"offset", T::SFRotation}};
constexpr FieldDef kSpotLight[] = {{"ambientIntensity", T::SFFloat},
    {"attenuation", T::SFVec3f}, {"beamWidth", T::SFFloat}, {"color", T::SFColor},
    {"cutOffAngle", T::SFFloat}, {"direction", T::SFVec3f}, {"intensity", T::SFFloat},
    {"location", T::SFVec3f}, {"on", T::SFBool}, {"radius", T::SFFloat}};
// Under X3D the nodes to choose from are called children, which vrml97FieldName() maps to choice.
// whichChoice counts from 0, and a negative number selects none.
constexpr FieldDef kSwitch[] = {{"choice", T::MFNode}, {"whichChoice", T::SFInt32}};
constexpr FieldDef kText[] = {{"string", T::MFString}, {"fontStyle", T::SFNode},
    {"length", T::MFFloat}, {"maxExtent", T::SFFloat}};
// Its point field has the same name as that of Coordinate but holds pairs, one reason why
// shapesTheScene() compares the kind as well as the name.
constexpr FieldDef kTextureCoordinate[] = {{"point", T::MFVec2f}};
// Center, rotation, scale and translation share their names with a Transform's fields but act on a
// texture in two dimensions, so rotation is a single angle.
constexpr FieldDef kTextureTransform[] = {{"center", T::SFVec2f}, {"rotation", T::SFFloat},
    {"scale", T::SFVec2f}, {"translation", T::SFVec2f}};
constexpr FieldDef kTimeSensor[] = {{"cycleInterval", T::SFTime}, {"enabled", T::SFBool},
    {"loop", T::SFBool}, {"startTime", T::SFTime}, {"stopTime", T::SFTime}};
constexpr FieldDef kTouchSensor[] = {{"enabled", T::SFBool}};
// The five placement fields and children affect the drawn scene; the bounding box fields are hints
// and are not listed in shapesTheScene().
constexpr FieldDef kTransform[] = {{"center", T::SFVec3f}, {"children", T::MFNode},
    {"rotation", T::SFRotation}, {"scale", T::SFVec3f}, {"scaleOrientation", T::SFRotation},
    {"translation", T::SFVec3f}, {"bboxCenter", T::SFVec3f}, {"bboxSize", T::SFVec3f}};
constexpr FieldDef kViewpoint[] = {{"fieldOfView", T::SFFloat}, {"jump", T::SFBool},
    {"orientation", T::SFRotation}, {"position", T::SFVec3f}, {"description", T::SFString},
    // X3D's, which its exporters write
    {"centerOfRotation", T::SFVec3f}, {"retainUserOffsets", T::SFBool}};
constexpr FieldDef kVisibilitySensor[] = {{"center", T::SFVec3f}, {"enabled", T::SFBool},
    {"size", T::SFVec3f}};
constexpr FieldDef kWorldInfo[] = {{"info", T::MFString}, {"title", T::SFString}};

using K = NodeKind;

// Sorted by name for binary search.
constexpr NodeDef kNodes[] = {
    {"Anchor", K::Anchor, kAnchor},
    {"Appearance", K::Appearance, kAppearance},
    {"AudioClip", K::Other, kAudioClip},
    {"Background", K::Other, kBackground},
    {"Billboard", K::Billboard, kBillboard},
    {"Box", K::Box, kBox},
    {"CADAssembly", K::Group, kCADAssembly},
    {"CADFace", K::CADFace, kCADFace},
    {"CADLayer", K::Group, kCADLayer},
    {"CADPart", K::Transform, kCADPart},
    {"Collision", K::Collision, kCollision},
    {"Color", K::Color, kColor},
    {"ColorInterpolator", K::Other, kColorInterpolator},
    {"ColorRGBA", K::Color, kColorRGBA},
    {"Cone", K::Cone, kCone},
    {"Coordinate", K::Coordinate, kCoordinate},
    {"CoordinateDouble", K::Coordinate, kCoordinate},
    {"CoordinateInterpolator", K::Other, kVec3fInterpolator},
    {"Cylinder", K::Cylinder, kCylinder},
    {"CylinderSensor", K::Other, kCylinderSensor},
    {"DirectionalLight", K::Other, kDirectionalLight},
    {"ElevationGrid", K::ElevationGrid, kElevationGrid},
    {"Extrusion", K::Extrusion, kExtrusion},
    {"Fog", K::Other, kFog},
    {"FontStyle", K::Other, kFontStyle},
    {"Group", K::Group, kGroup},
    {"ImageTexture", K::Other, kImageTexture},
    {"IndexedFaceSet", K::IndexedFaceSet, kIndexedFaceSet},
    {"IndexedLineSet", K::IndexedLineSet, kIndexedLineSet},
    {"IndexedQuadSet", K::IndexedQuadSet, kIndexedTriangles},
    {"IndexedTriangleFanSet", K::IndexedTriangleFanSet, kIndexedTriangles},
    {"IndexedTriangleSet", K::IndexedTriangleSet, kIndexedTriangles},
    {"IndexedTriangleStripSet", K::IndexedTriangleStripSet, kIndexedTriangles},
    {"Inline", K::Inline, kInline},
    {"LOD", K::LOD, kLOD},
    {"Layer", K::Group, kLayer},
    {"LayerSet", K::LayerSet, kLayerSet},
    {"LayoutLayer", K::Group, kLayoutLayer},
    {"Material", K::Material, kMaterial},
    {"MatrixTransform", K::MatrixTransform, kMatrixTransform},
    {"MetadataBoolean", K::Metadata, kMetadataBoolean},
    {"MetadataDouble", K::Metadata, kMetadataDouble},
    {"MetadataFloat", K::Metadata, kMetadataFloat},
    {"MetadataInteger", K::Metadata, kMetadataInteger},
    {"MetadataSet", K::Metadata, kMetadataSet},
    {"MetadataString", K::Metadata, kMetadataString},
    {"MovieTexture", K::Other, kMovieTexture},
    {"NavigationInfo", K::Other, kNavigationInfo},
    {"Normal", K::Other, kNormal},
    {"NormalInterpolator", K::Other, kVec3fInterpolator},
    {"OrientationInterpolator", K::Other, kOrientationInterpolator},
    {"PhysicalMaterial", K::PhysicalMaterial, kPhysicalMaterial},
    {"PixelTexture", K::Other, kPixelTexture},
    {"PlaneSensor", K::Other, kPlaneSensor},
    {"PointLight", K::Other, kPointLight},
    {"PointSet", K::PointSet, kPointSet},
    {"PositionInterpolator", K::Other, kVec3fInterpolator},
    {"ProximitySensor", K::Other, kProximitySensor},
    {"QuadSet", K::QuadSet, kTriangles},
    {"ScalarInterpolator", K::Other, kScalarInterpolator},
    {"Script", K::Script, kScript},
    {"Shape", K::Shape, kShape},
    {"Sound", K::Other, kSound},
    {"Sphere", K::Sphere, kSphere},
    {"SphereSensor", K::Other, kSphereSensor},
    {"SpotLight", K::Other, kSpotLight},
    {"StaticGroup", K::Group, kGroup},
    {"Switch", K::Switch, kSwitch},
    {"Text", K::Text, kText},
    {"TextureCoordinate", K::Other, kTextureCoordinate},
    {"TextureTransform", K::Other, kTextureTransform},
    {"TimeSensor", K::Other, kTimeSensor},
    {"TouchSensor", K::Other, kTouchSensor},
    {"Transform", K::Transform, kTransform},
    {"TriangleFanSet", K::TriangleFanSet, kTriangleFans},
    {"TriangleSet", K::TriangleSet, kTriangles},
    {"TriangleStripSet", K::TriangleStripSet, kTriangleStrips},
    {"TwoSidedMaterial", K::Material, kTwoSidedMaterial},
    {"UnlitMaterial", K::UnlitMaterial, kUnlitMaterial},
    {"Viewpoint", K::Other, kViewpoint},
    {"Viewport", K::Group, kViewport},
    {"VisibilitySensor", K::Other, kVisibilitySensor},
    {"WorldInfo", K::Other, kWorldInfo},
};

// A name out of order would make the binary search miss nodes that are in the table, so this stops
// the build. The order goes by character code, capitals before small letters: LOD stands before
// Layer because O comes before a.
static_assert(sortedByName(kNodes));

// Pairs the spelling of a type, as written in a scene file's field declarations, with its enum
// value.
struct TypeName {
    std::string_view name;
    FieldType type;
};
// Searched from front to back, so unlike kNodes the order is free and a new type can be added
// anywhere.
constexpr TypeName kTypeNames[] = {
    {"SFBool", T::SFBool}, {"SFColor", T::SFColor}, {"SFColorRGBA", T::SFColorRGBA}, {"SFFloat", T::SFFloat},
    {"SFImage", T::SFImage}, {"SFInt32", T::SFInt32}, {"SFNode", T::SFNode},
    {"SFRotation", T::SFRotation}, {"SFString", T::SFString}, {"SFTime", T::SFTime},
    {"SFVec2f", T::SFVec2f}, {"SFVec3f", T::SFVec3f}, {"MFColor", T::MFColor}, {"MFColorRGBA", T::MFColorRGBA},
    {"MFFloat", T::MFFloat}, {"MFInt32", T::MFInt32}, {"MFNode", T::MFNode},
    {"MFRotation", T::MFRotation}, {"MFString", T::MFString}, {"MFTime", T::MFTime},
    {"MFVec2f", T::MFVec2f}, {"MFVec3f", T::MFVec3f},
    // X3D's
    {"SFDouble", T::SFDouble}, {"SFVec2d", T::SFVec2d}, {"SFVec3d", T::SFVec3d}, {"SFVec4f", T::SFVec4f},
    {"SFVec4d", T::SFVec4d}, {"SFMatrix3f", T::SFMatrix3f}, {"SFMatrix3d", T::SFMatrix3d},
    {"SFMatrix4f", T::SFMatrix4f}, {"SFMatrix4d", T::SFMatrix4d}, {"MFBool", T::MFBool}, {"MFDouble", T::MFDouble},
    {"MFVec2d", T::MFVec2d}, {"MFVec3d", T::MFVec3d}, {"MFVec4f", T::MFVec4f}, {"MFVec4d", T::MFVec4d},
    {"MFMatrix3f", T::MFMatrix3f}, {"MFMatrix3d", T::MFMatrix3d}, {"MFMatrix4f", T::MFMatrix4f},
    {"MFMatrix4d", T::MFMatrix4d}};

} // namespace

// Knows the built-in nodes alone; a name defined by a PROTO is not in kNodes. The result points
// into a constant table, so it stays valid for the whole run and must not be freed.
const NodeDef* findNodeDef(std::string_view name) { return namedIn(kNodes, name); }

// Compares the full name, case included. When the name is unknown the function returns false and
// leaves `type` as it was, so the caller must test the result before using it.
bool fieldTypeFromName(std::string_view name, FieldType& type) {
    for (const auto& t : kTypeNames) {
        if (t.name == name) {
            type = t.type;
            return true;
        }
    }
    return false;
}

// Gives the size of one value, the same for a single field and for a list of that type. Twelve
// floats in an MFVec3f are thus 12 / 3 = 4 points.
int floatsPerValue(FieldType type) {
    switch (type) {
    // Types in double precision give the same number as their float counterparts, because numbers
    // are counted here and not bytes. A time counts as one number.
    case T::SFFloat: case T::SFTime: case T::MFFloat: case T::MFTime: case T::SFDouble: case T::MFDouble: return 1;
    case T::SFVec2f: case T::MFVec2f: case T::SFVec2d: case T::MFVec2d: return 2;
    case T::SFVec3f: case T::SFColor: case T::MFVec3f: case T::MFColor: case T::SFVec3d: case T::MFVec3d: return 3;
    // A rotation is an axis and an angle, 3 + 1 numbers, and a colour with alpha likewise takes
    // four.
    case T::SFRotation: case T::MFRotation: case T::SFColorRGBA: case T::MFColorRGBA: case T::SFVec4f:
    case T::MFVec4f: case T::SFVec4d: case T::MFVec4d: return 4;
    case T::SFMatrix3f: case T::SFMatrix3d: case T::MFMatrix3f: case T::MFMatrix3d: return 9;
    case T::SFMatrix4f: case T::SFMatrix4d: case T::MFMatrix4f: case T::MFMatrix4d: return 16;
    // Booleans, integers, strings, nodes and images are not made of floats. A caller that divides
    // by the result must rule out 0 first.
    default: return 0;
    }
}

// Lets the rest of the reader know one name for the field: children of a Switch becomes choice and
// children of an LOD becomes level, while a Group keeps children. Other names come back as the
// same view that was passed in, which lives no longer than the caller's text.
std::string_view vrml97FieldName(const NodeDef& def, std::string_view name) {
    if (name == "children") {
        if (def.kind == NodeKind::Switch) return "choice";
        if (def.kind == NodeKind::LOD) return "level";
    }
    return name;
}

namespace {

// The version that added field `name` to `def`, or 0 for none.
int x3dFieldSince(const NodeDef& def, std::string_view name) {
    // The tests go by node name and not by kind, so the additions to Material do not extend to
    // TwoSidedMaterial, which shares its kind.
    const std::string_view node = def.name;
    const bool light = node == "DirectionalLight" || node == "PointLight" || node == "SpotLight";
    // The results are versions times ten, so that 30 means X3D 3.0 and 40 means 4.0, and they can
    // be compared as whole numbers.
    if (light && name == "global") return 30;
    if (light && (name == "shadows" || name == "shadowIntensity")) return 40;
    if (node == "Shape" && name == "castShadow") return 40;
    // X3D 4's Material takes a texture (and its mapping) for each of its colours.
    if (node == "Material" &&
        (name.ends_with("Texture") || name.ends_with("TextureMapping") || name == "normalScale" ||
         name == "occlusionStrength"))
        return 40;
    return 0;
}

} // namespace

// Tells whether a field absent from the tables is one that X3D added by the file's version.
// Versions below 30 count as 30: global on a PointLight is accepted at any version, whereas
// shadows needs 40 and is refused at 33. A field that x3dFieldSince() does not know gives 0 and so
// false.
bool isLaterX3dField(const NodeDef& def, std::string_view name, int x3dVersion) {
    const int since = x3dFieldSince(def, name);
    return since > 0 && std::max(x3dVersion, 30) >= since;
}

// Tells whether a field can change the triangles or colours that come out. The list mirrors what
// the flattener reads, so a field newly read there needs an entry here as well. Names are the
// VRML97 ones, choice and level, not X3D's children.
bool shapesTheScene(const NodeDef& def, std::string_view field) {
    struct Read {
        NodeKind kind;
        std::string_view field;
    };
    // Entries go by kind and so cover all nodes that share it: the one for a Group's children also
    // holds for CADAssembly, CADLayer, Layer, LayoutLayer, StaticGroup and Viewport.
    static constexpr Read kRead[] = {
        {NodeKind::Transform, "translation"}, {NodeKind::Transform, "center"}, {NodeKind::Transform, "rotation"},
        {NodeKind::Transform, "scaleOrientation"}, {NodeKind::Transform, "scale"},
        {NodeKind::Transform, "children"}, {NodeKind::Group, "children"}, {NodeKind::Anchor, "children"},
        {NodeKind::Billboard, "children"}, {NodeKind::Collision, "children"}, {NodeKind::Switch, "choice"},
        {NodeKind::CADFace, "shape"}, {NodeKind::LayerSet, "layers"}, {NodeKind::LayerSet, "order"},
        {NodeKind::MatrixTransform, "children"}, {NodeKind::MatrixTransform, "matrix"},
        {NodeKind::Switch, "whichChoice"}, {NodeKind::LOD, "level"}, {NodeKind::Inline, "url"},
        {NodeKind::Shape, "appearance"}, {NodeKind::Shape, "geometry"}, {NodeKind::Appearance, "material"},
        {NodeKind::Material, "diffuseColor"}, {NodeKind::PhysicalMaterial, "baseColor"},
        {NodeKind::UnlitMaterial, "emissiveColor"}, {NodeKind::Coordinate, "point"}, {NodeKind::Color, "color"},
        {NodeKind::IndexedFaceSet, "coord"}, {NodeKind::IndexedFaceSet, "coordIndex"},
        {NodeKind::IndexedFaceSet, "color"}, {NodeKind::IndexedFaceSet, "colorIndex"},
        {NodeKind::IndexedFaceSet, "colorPerVertex"}, {NodeKind::IndexedFaceSet, "ccw"},
        {NodeKind::Box, "size"}, {NodeKind::Sphere, "radius"}, {NodeKind::Cone, "bottomRadius"},
        {NodeKind::Cone, "height"}, {NodeKind::Cone, "side"}, {NodeKind::Cone, "bottom"},
        {NodeKind::Cylinder, "radius"}, {NodeKind::Cylinder, "height"}, {NodeKind::Cylinder, "side"},
        {NodeKind::Cylinder, "top"}, {NodeKind::Cylinder, "bottom"}, {NodeKind::ElevationGrid, "color"},
        {NodeKind::ElevationGrid, "height"}, {NodeKind::ElevationGrid, "ccw"},
        {NodeKind::ElevationGrid, "colorPerVertex"}, {NodeKind::ElevationGrid, "xDimension"},
        {NodeKind::ElevationGrid, "xSpacing"}, {NodeKind::ElevationGrid, "zDimension"},
        {NodeKind::ElevationGrid, "zSpacing"}, {NodeKind::Extrusion, "beginCap"}, {NodeKind::Extrusion, "ccw"},
        {NodeKind::Extrusion, "crossSection"}, {NodeKind::Extrusion, "endCap"},
        {NodeKind::Extrusion, "orientation"}, {NodeKind::Extrusion, "scale"}, {NodeKind::Extrusion, "spine"},
    };
    // The sets of triangles and quads are answered together, without a row for each kind. The
    // field name alone is tested, so fanCount gives true for a QuadSet too, although that node has
    // no such field.
    if (isTriangleSet(def.kind))
        return field == "coord" || field == "index" || field == "fanCount" || field == "stripCount" ||
               field == "color" || field == "colorPerVertex" || field == "ccw";
    // Kind and name must both match: color counts on an IndexedFaceSet but not on a Fog, whose
    // kind Other has no entry in the list.
    return std::any_of(std::begin(kRead), std::end(kRead),
                       [&](const Read& r) { return r.kind == def.kind && r.field == field; });
}

} // namespace wrml::scene
