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

TEST(TriangleSetFaces, FansAndStripsWithoutAnIndexTakeTheirCountsOfPoints) {
    // The counts stand where an index would: fans of 4 and 3 points, then a count past the points.
    EXPECT_EQ(facesOf(NodeKind::TriangleFanSet, {4, 3, 5}, 8),
              (List{7, -1, 0, 1, 2, -1, 0, 2, 3, -1, 4, 5, 6, -1}));
    EXPECT_EQ(facesOf(NodeKind::TriangleStripSet, {5, 2, 3}, 10),
              (List{7, -1, 0, 1, 2, -1, 2, 1, 3, -1, 2, 3, 4, -1, 7, 8, 9, -1}));
    // Counts of nothing or less take no points.
    EXPECT_EQ(facesOf(NodeKind::TriangleFanSet, {0, -3, 3}, 3), (List{7, -1, 0, 1, 2, -1}));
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
