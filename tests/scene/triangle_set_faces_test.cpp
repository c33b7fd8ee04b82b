// The face lists X3D's triangle and quad sets make, which the flattening
// draws and the triangle count counts.
#include "formats/vrml97/vrml97_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace wrml::scene {
namespace {

using List = std::vector<std::int32_t>;

List facesOf(NodeKind kind, const List& index, std::size_t pointCount) {
    List faces = {7, -1}; // what was there stays
    appendTriangleSetFaces(kind, index, pointCount, faces);
    return faces;
}

TEST(TriangleSetFaces, FansAndStripsEndAtMinusOneAndStripsAlternate) {
    EXPECT_EQ(facesOf(NodeKind::IndexedTriangleFanSet, {0, 1, 2, 3, -1, 4, 5, 6}, 7),
              (List{7, -1, 0, 1, 2, -1, 0, 2, 3, -1, 4, 5, 6, -1}));
    EXPECT_EQ(facesOf(NodeKind::IndexedTriangleStripSet, {0, 1, 2, 3, 4}, 5),
              (List{7, -1, 0, 1, 2, -1, 2, 1, 3, -1, 2, 3, 4, -1}));
    // A run too short for a triangle makes none; the next starts afresh.
    EXPECT_EQ(facesOf(NodeKind::IndexedTriangleStripSet, {0, 1, -1, 2, 3, 4, 5}, 6),
              (List{7, -1, 2, 3, 4, -1, 4, 3, 5, -1}));
}

TEST(TriangleSetFaces, TrianglesAndQuadsTakeWholeGroupsOfCorners) {
    EXPECT_EQ(facesOf(NodeKind::IndexedQuadSet, {0, 1, 2, 3, 4, 5}, 6), (List{7, -1, 0, 1, 2, 3, -1}));
    EXPECT_EQ(facesOf(NodeKind::IndexedTriangleSet, {5, 4, 3, 2}, 6), (List{7, -1, 5, 4, 3, -1}));
    // Sets without an index take their points in turn, whatever index is given.
    EXPECT_EQ(facesOf(NodeKind::TriangleSet, {}, 7), (List{7, -1, 0, 1, 2, -1, 3, 4, 5, -1}));
    EXPECT_EQ(facesOf(NodeKind::QuadSet, {9, 9, 9, 9}, 5), (List{7, -1, 0, 1, 2, 3, -1}));
}

} // namespace
} // namespace wrml::scene
