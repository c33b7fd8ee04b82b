// The triangle count taken before the flattening: a scene past the limit is
// refused before any object is handed on, with the writer's own error, and
// a scene at the limit still converts whole.
#include "file_bytes.h"
#include "limited_read.h"
#include "scene_objects.h"
#include "engine/scene_reader.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace wrml::scene {
namespace {

namespace fs = std::filesystem;
using namespace test;

// L0 holds `leaf`; each next level uses the one before twice.
std::string doubling(int levels, const std::string& leaf) {
    std::string text = "DEF L0 Group { children [ " + leaf + " ] }\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string previous = "L" + std::to_string(i - 1);
        text += "DEF L" + std::to_string(i) + " Group { children [ USE " + previous + " USE " + previous + " ] }\n";
    }
    return text;
}

// The same through PROTOs, each level's body drawing the one before twice
// with the geometry handed down through IS.
std::string protoDoubling(int levels) {
    std::string text = "PROTO L0 [ field SFNode g NULL ] { Shape { geometry IS g } }\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string previous = "L" + std::to_string(i - 1);
        text += "PROTO L" + std::to_string(i) + " [ field SFNode g NULL ] { Group { children [ " + previous +
                " { g IS g } " + previous + " { g IS g } ] } }\n";
    }
    return text;
}

std::string doubling1(int levels, const std::string& leaf) {
    std::string text = "DEF L0 Separator { " + leaf + " }\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string previous = "L" + std::to_string(i - 1);
        text += "DEF L" + std::to_string(i) + " Separator { USE " + previous + " USE " + previous + " }\n";
    }
    return text;
}

const std::string kHeader97 = "#VRML V2.0 utf8\n";
const std::string kHeader1 = "#VRML V1.0 ascii\n";

TEST(TriangleCount, ADoublingFanOutIsRefusedBeforeAnyTriangleIsMade) {
    // 2^40 boxes: without the count before, minutes of writing.
    for (const std::string& text :
         {kHeader97 + doubling(40, "Shape { geometry Box {} }") + "USE L40\n",
          kHeader97 + protoDoubling(40) + "L40 { g Box {} }\n", kHeader1 + doubling1(40, "Cube { }")}) {
        Tally tally;
        try {
            readSceneObjects(text, std::nullopt, tally);
            ADD_FAILURE() << "converted";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.what(), tooMany(kMaxTriangles));
        }
        EXPECT_EQ(tally.objects, 0);
    }
}

TEST(TriangleCount, Vrml97ScenesAreCountedAsTheFlatteningDrawsThem) {
    const std::string triangle = "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
                                 "coordIndex [0 1 2] } }";
    std::string sharedMany = "DEF S Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }\n"
                             "  coordIndex [0 1 2 3 -1 0 0 1 2 0 -1 0 1 -1 0 1 9 -1 3 2 1] } }\n";
    for (int i = 0; i < 300; ++i) sharedMany += "Transform { translation " + std::to_string(i) + " 0 0 children USE S }\n";
    // The flattener looks a field up through at most 1001 instances: past
    // that the Box handed down is not found, and nothing is drawn.
    std::string longChain = "PROTO P0 [ field SFNode g NULL ] { Shape { geometry IS g } }\n";
    for (int i = 1; i <= 1001; ++i) {
        longChain += "PROTO P" + std::to_string(i) + " [ field SFNode g NULL ] { P" + std::to_string(i - 1) +
                     " { g IS g } }\n";
    }
    longChain += "P1001 { g Box {} }\nP1000 { g Box {} }\nP999 { g Sphere {} }\n";
    const struct Case {
        std::string body;
        bool exact;
    } cases[] = {
        // A fan-out of 12 x 2^14 triangles, and a shared DEF used 300 times
        // whose faces repeat corners, close on themselves or leave the points.
        {doubling(14, "Shape { geometry Box {} }") + "USE L14", true},
        {sharedMany, true},
        // Only the Switch's choice and LOD's first level are drawn.
        {"DEF B Shape { geometry Box {} }\nSwitch { whichChoice 1 choice [ USE B " + triangle + " USE B ] }\n"
         "Switch { whichChoice 3 choice [ USE B ] }\nSwitch { choice [ USE B ] }\nLOD { level [ " + triangle +
             " USE B ] }",
         true},
        // IS through a chain of instances, defaults, an instance whose body draws its field twice.
        {protoDoubling(12) + "L12 { g Sphere {} }\nL3 { g Box {} }\nL2 { }\n", true},
        {longChain, true},
        {"PROTO P [ field SFNode g Box {} field MFNode more [] field SFBool s TRUE ] {\n"
         "  Group { children [ Shape { geometry IS g } Shape { geometry Cone { side IS s } } Group { children IS more } ] } }\n"
         "P { }\nP { g Cylinder { top FALSE } s FALSE more [ P { } " + triangle + " ] }\nDEF Q P { g NULL }\nUSE Q\n",
         true},
        {"Shape { geometry Extrusion { } }\nShape { geometry Extrusion { beginCap FALSE crossSection [0 0, 1 0, 1 1, 0 1] "
         "spine [0 0 0, 0 1 0, 0 2 1] } }\nShape { geometry Extrusion { crossSection [0 0, 1 0, 0 0] } }\n"
         "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 height [0 1 2 3 4 5] } }\n"
         "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 height [0 1 2] } }\n"
         "Shape { geometry ElevationGrid { xDimension 2 zDimension 2 height [0 1 2 3] colorPerVertex FALSE "
         "color Color { color [1 0 0] } } }\nShape { geometry Cylinder { bottom FALSE side FALSE } }",
         true},
        {"Shape { geometry IndexedTriangleFanSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
         "index [0 1 2 3 -1 0 0 1 2] } }\n"
         "Shape { geometry IndexedTriangleStripSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
         "index [0 1 2 3 2 1] } }\n"
         "Shape { geometry IndexedQuadSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
         "index [0 1 2 -1 -1 1 2 3 0 1 2 3] } }\n"
         "Shape { geometry TriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } } }\n"
         "Shape { geometry QuadSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1] } } }",
         true},
        // Colours of its own under transforms that put it beyond float's
        // range: only its first colour (two faces here) is handed on.
        {"Transform { scale 1e30 1 1 children Transform { scale 1e30 1 1 children Shape { geometry IndexedFaceSet {\n"
         "  coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 1 1 0] } colorPerVertex FALSE\n"
         "  color Color { color [1 0 0, 0 1 0] } colorIndex [0 0 1] coordIndex [0 1 2 -1 1 3 2 -1 0 1 3] } } } }\n"
         "Transform { scale 1e30 1 1 children Shape { geometry Box {} } }\n"
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 1 1 0] }\n"
         "  color Color { color [1 0 0, 0 1 0, 0 0 1, 1 1 1] } coordIndex [0 1 2 -1 1 3 2] } }",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        expectRefusedAtTheLimit(kHeader97 + c.body, c.exact);
    }
}

TEST(TriangleCount, Vrml1ScenesAreCountedAsTheReaderDrawsThem) {
    const std::string square = "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }\n";
    const std::string faces = "IndexedFaceSet { coordIndex [0, 1, 2, 3, -1, 0, 1, 4, -1, 2, 2, 3, 0] }\n";
    std::string sharedMany = "DEF F Separator { " + faces + " }\n";
    for (int i = 0; i < 300; ++i) sharedMany += "Translation { translation 1 0 0 } USE F\n";
    const struct Case {
        std::string body;
        bool exact;
    } cases[] = {
        // The same faces drawn with the points before them, which a Group
        // leaves behind and a Separator does not.
        {square + sharedMany, true},
        {"DEF F Separator { " + faces + " }\nUSE F\nGroup { " + square + " }\nUSE F\n"
         "Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 5 5 5] } USE F }\nUSE F\n"
         "TransformSeparator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0] } }\nUSE F",
         true},
        {"DEF C Cube { }\nSwitch { whichChild 1 USE C Sphere { } USE C }\nSwitch { whichChild -3 USE C USE C }\n"
         "Switch { USE C }\nLOD { USE C Sphere { } }\n"
         "Cone { parts BOTTOM }\nCylinder { parts (SIDES | TOP) }\nSeparator { MaterialBinding { value PER_PART } Cylinder { } }",
         true},
        // Colours per face under a scale beyond float's range: only the
        // first colour's triangles are handed on.
        {square + "Separator { Material { diffuseColor [1 0 0, 0 1 0] } MaterialBinding { value PER_FACE_INDEXED } Scale { scaleFactor 1e30 1 1 }\n"
                  "Scale { scaleFactor 1e30 1 1 } IndexedFaceSet { coordIndex [0, 1, 2, -1, 0, 2, 3, -1, 1, 2, 3] "
                  "materialIndex [0, 0, 1] } }\nCube { }",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        expectRefusedAtTheLimit(kHeader1 + c.body, c.exact);
    }
}

TEST(TriangleCount, InlinedFilesAreLeftToTheWritersCount) {
    TempFolder dir;
    dir.write("part.wrl", kHeader97 + "Shape { geometry Box {} }");
    dir.write("part1.wrl", kHeader1 + "Cube { }");
    expectRefusedAtTheLimit(kHeader97 + "DEF I Inline { url \"part.wrl\" }\nUSE I\nShape { geometry Box {} }", false,
                            dir.path());
    expectRefusedAtTheLimit(kHeader1 + "DEF I WWWInline { name \"part1.wrl\" }\nUSE I\nCube { }", false, dir.path());
}

TEST(TriangleCount, NestingTooDeepBeforeTheLimitIsPassedStaysTheError) {
    // The flattening's first error wins: a chain of USE over 1000 levels
    // deep before the fan-out, or after it. Both are defined where they
    // draw nothing, and drawn by the USE at the end of each.
    const auto hidden = [](const std::string& defs) { return "Switch { choice [\n" + defs + "] }\n"; };
    std::string chain = "DEF C0 Group { children Shape { geometry Box {} } }\n";
    for (int i = 1; i <= 1000; ++i)
        chain += "DEF C" + std::to_string(i) + " Group { children USE C" + std::to_string(i - 1) + " }\n";
    const std::string deep = hidden(chain) + "USE C1000\n";
    const std::string fanOut = hidden(doubling(10, "Shape { geometry Box {} }")) + "USE L10\n";
    const Outcome deepFirst = readLimited(kHeader97 + deep + fanOut, 100);
    EXPECT_TRUE(deepFirst.error.ends_with(": nesting deeper than 1000 levels")) << deepFirst.error;
    const Outcome fanOutFirst = readLimited(kHeader97 + fanOut + deep, 100);
    EXPECT_EQ(fanOutFirst.error, tooMany(100));
    EXPECT_EQ(fanOutFirst.objects, 0);
    // VRML 1.0's roots start one level down.
    std::string chain1 = "DEF C0 Separator { Cube { } }\n";
    for (int i = 1; i <= 999; ++i)
        chain1 += "DEF C" + std::to_string(i) + " Separator { USE C" + std::to_string(i - 1) + " }\n";
    const std::string deep1 = "Switch { " + chain1 + "}\nUSE C999\n";
    const std::string fanOut1 = "Switch { " + doubling1(10, "Cube { }") + "}\nUSE L10\n";
    const Outcome deep1First = readLimited(kHeader1 + deep1 + fanOut1, 100);
    EXPECT_TRUE(deep1First.error.ends_with(": nesting deeper than 1000 levels")) << deep1First.error;
    const Outcome fanOut1First = readLimited(kHeader1 + fanOut1 + deep1, 100);
    EXPECT_EQ(fanOut1First.error, tooMany(100));
    EXPECT_EQ(fanOut1First.objects, 0);
    // One level less is no error: the fan-out is refused wherever it is.
    const std::string fits1 = "Switch { " + chain1 + "}\nUSE C998\n";
    const Outcome fits = readLimited(kHeader1 + fits1 + fanOut1, 100);
    EXPECT_EQ(fits.error, tooMany(100));
    EXPECT_EQ(fits.objects, 0);
}

TEST(TriangleCount, EveryFixtureIsCountedAsItIsDrawn) {
    const std::vector<fs::path> fixtures = test::modelFilesIn(WRML_SCENE_DATA);
    ASSERT_FALSE(fixtures.empty());
    for (const fs::path& fixture : fixtures) {
        SCOPED_TRACE(fixture.string());
        const std::string text = test_support::fileBytes(fixture);
        if (readLimited(text, kMaxTriangles, fixture.parent_path()).triangles == 0) continue;
        // What an Inline reads is counted only as it is drawn.
        expectRefusedAtTheLimit(text, text.find("Inline") == std::string::npos, fixture.parent_path());
    }
}

} // namespace
} // namespace wrml::scene
