// Triangle meshes for the VRML97 geometry nodes that are not face lists:
// Box, Sphere, Cone, Cylinder, ElevationGrid and Extrusion. All triangles are
// counter-clockwise seen from outside (from +Y for an ElevationGrid).
#pragma once

#include "geometry/mesh.h"
#include "geometry/triangulation.h"

#include <span>

namespace wrml::scene {

/// Segments around the axis of Sphere, Cone and Cylinder; Sphere has half as
/// many bands from pole to pole.
inline constexpr int kRoundSegments = 32;

void makeBox(const float* size, Mesh& mesh);
void makeSphere(float radius, Mesh& mesh);
void makeCone(float bottomRadius, float height, bool side, bool bottom, Mesh& mesh);
void makeCylinder(float radius, float height, bool side, bool top, bool bottom, Mesh& mesh);

/// Heights row by row (x fastest). Colours, when given, are r g b per quad or
/// per grid point; a quad coloured per point takes the mean of its corners.
void makeElevationGrid(int xDimension, int zDimension, float xSpacing, float zSpacing,
                       std::span<const float> height, std::span<const float> colours,
                       bool colourPerVertex, Mesh& mesh);

struct ExtrusionFields {
    std::span<const float> spine;        // x y z per point
    std::span<const float> crossSection; // x z per point
    std::span<const float> scale;        // x z per spine point, or one for all
    std::span<const float> orientation;  // axis + angle per spine point, or one for all
    bool beginCap = true;
    bool endCap = true;
};

void makeExtrusion(const ExtrusionFields& fields, Mesh& mesh, TriangulationScratch& scratch);

} // namespace wrml::scene
