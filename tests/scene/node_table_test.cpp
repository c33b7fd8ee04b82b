// The node-table lookups both VRML versions share, and each version's table
// read through them.
#include "formats/vrml/node_table.h"
#include "formats/vrml1/vrml1_nodes.h"
#include "formats/vrml97/vrml97_nodes.h"

#include <gtest/gtest.h>

namespace wrml::scene {
namespace {

enum class Kind { A, B };
using Def = NodeDefOf<Kind, int>;

constexpr FieldDefOf<int> kFields[] = {{"size", 1}, {"colour", 2}, {"size", 3}};
constexpr Def kTable[] = {{"Box", Kind::A, kFields}, {"Cone", Kind::B, {}}, {"Sphere", Kind::A, {}}};
constexpr Def kUnsorted[] = {{"Cone", Kind::B, {}}, {"Box", Kind::A, {}}};
constexpr Def kTwice[] = {{"Box", Kind::A, {}}, {"Box", Kind::B, {}}};

TEST(NodeTable, FindsEveryEntryByItsExactNameAndNothingElse) {
    static_assert(sortedByName(kTable));
    static_assert(!sortedByName(kUnsorted));
    static_assert(!sortedByName(kTwice));
    for (const Def& d : kTable) EXPECT_EQ(namedIn(kTable, d.name), &d) << d.name;
    for (const std::string_view name : {"", "A", "Boxes", "Bo", "Cylinder", "Zebra", "box"})
        EXPECT_EQ(namedIn(kTable, name), nullptr) << name;
}

TEST(NodeTable, FieldsAreFoundByNameFirstOneFirst) {
    const Def& box = kTable[0];
    EXPECT_EQ(box.findField("size"), 0);
    EXPECT_EQ(box.findField("colour"), 1);
    EXPECT_EQ(box.findField("Size"), -1);
    EXPECT_EQ(kTable[1].findField("size"), -1);
}

TEST(NodeTable, EachVersionsTableIsReadThroughIt) {
    const NodeDef* transform = findNodeDef("Transform");
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->kind, NodeKind::Transform);
    EXPECT_EQ(transform->fields[static_cast<std::size_t>(transform->findField("scale"))].type, FieldType::SFVec3f);
    EXPECT_EQ(findNodeDef("Separator"), nullptr);

    const vrml1::NodeDef* anchor = vrml1::findNodeDef("WWWAnchor");
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(vrml1::holdsNodes(anchor->kind));
    const vrml1::NodeDef* scale = vrml1::findNodeDef("Scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_FALSE(vrml1::holdsNodes(scale->kind));
    EXPECT_EQ(scale->findField("scaleFactor"), 0);
    EXPECT_EQ(vrml1::findNodeDef("Transform")->findField("scale"), -1);
    EXPECT_EQ(vrml1::findNodeDef("Shape"), nullptr);
}

} // namespace
} // namespace wrml::scene
