/*
 * Finds the parent field that an X3D element fills by default, by binary search in a constant
 * table sorted by node type. The table lists the exceptions, and a type it lacks gets "children",
 * so an unknown type needs no handling of its own. A compile-time check guards the sorting that
 * the search depends on.
 */
#include "formats/x3d_xml/container_fields.h"

#include <algorithm>
#include <iterator>

namespace wrml::scene {

namespace {

struct Container {
    std::string_view type, field;
};

// Every node type whose default is not "children", sorted by type.
constexpr Container kContainers[] = {
    {"AcousticProperties", "acousticProperties"},
    {"Appearance", "appearance"},
    {"Arc2D", "geometry"},
    {"ArcClose2D", "geometry"},
    {"AudioClip", "source"},
    {"Box", "geometry"},
    {"Circle2D", "geometry"},
    {"Color", "color"},
    {"ColorRGBA", "color"},
    {"ComposedShader", "shaders"},
    {"Cone", "geometry"},
    {"Coordinate", "coord"},
    {"CoordinateDouble", "coord"},
    {"Cylinder", "geometry"},
    {"Disk2D", "geometry"},
    {"ElevationGrid", "geometry"},
    {"Extrusion", "geometry"},
    {"FillProperties", "fillProperties"},
    {"FogCoordinate", "fogCoord"},
    {"FontStyle", "fontStyle"},
    {"GeoElevationGrid", "geometry"},
    {"ImageTexture", "texture"},
    {"IndexedFaceSet", "geometry"},
    {"IndexedLineSet", "geometry"},
    {"IndexedQuadSet", "geometry"},
    {"IndexedTriangleFanSet", "geometry"},
    {"IndexedTriangleSet", "geometry"},
    {"IndexedTriangleStripSet", "geometry"},
    {"Layer", "layers"},
    {"LayoutLayer", "layers"},
    {"LineProperties", "lineProperties"},
    {"LineSet", "geometry"},
    {"Material", "material"},
    {"MetadataBoolean", "metadata"},
    {"MetadataDouble", "metadata"},
    {"MetadataFloat", "metadata"},
    {"MetadataInteger", "metadata"},
    {"MetadataSet", "metadata"},
    {"MetadataString", "metadata"},
    {"MovieTexture", "texture"},
    {"MultiTexture", "texture"},
    {"MultiTextureCoordinate", "texCoord"},
    {"MultiTextureTransform", "textureTransform"},
    {"Normal", "normal"},
    {"PackagedShader", "shaders"},
    {"PhysicalMaterial", "material"},
    {"PixelTexture", "texture"},
    {"PointProperties", "pointProperties"},
    {"PointSet", "geometry"},
    {"Polyline2D", "geometry"},
    {"Polypoint2D", "geometry"},
    {"ProgramShader", "shaders"},
    {"QuadSet", "geometry"},
    {"Rectangle2D", "geometry"},
    {"ShaderPart", "parts"},
    {"ShaderProgram", "programs"},
    {"Sphere", "geometry"},
    {"Text", "geometry"},
    {"TextureCoordinate", "texCoord"},
    {"TextureCoordinateGenerator", "texCoord"},
    {"TextureProperties", "textureProperties"},
    {"TextureTransform", "textureTransform"},
    {"TriangleFanSet", "geometry"},
    {"TriangleSet", "geometry"},
    {"TriangleSet2D", "geometry"},
    {"TriangleStripSet", "geometry"},
    {"TwoSidedMaterial", "material"},
    {"UnlitMaterial", "material"},
};

// The order must be strictly ascending, so a type listed twice fails as well as one out of place.
// A name that begins another comes first, as Color before ColorRGBA.
constexpr bool sorted() {
    for (std::size_t i = 1; i < std::size(kContainers); ++i)
        if (!(kContainers[i - 1].type < kContainers[i].type)) return false;
    return true;
}
// An entry put in the wrong place stops the build here rather than being missed by the search at
// run time.
static_assert(sorted());

} // namespace

std::string_view defaultContainerField(std::string_view type) {
    // Gives the first entry not less than `type`: "Group" lands on "ImageTexture", and "Viewpoint"
    // runs off the end.
    const auto it = std::lower_bound(std::begin(kContainers), std::end(kContainers), type,
                                     [](const Container& c, std::string_view t) { return c.type < t; });
    // The end is tested before the entry is looked at, and the name is compared because the search
    // gives a neighbour for a type that is not listed.
    return it != std::end(kContainers) && it->type == type ? it->field : "children";
}

} // namespace wrml::scene
