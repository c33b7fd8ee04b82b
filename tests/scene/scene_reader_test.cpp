#include "same_text.h"
#include "scene_objects.h"
#include "engine/scene_reader.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace wrml::scene {
namespace {

namespace fs = std::filesystem;
using namespace test;

// --- the layout and the Convert action ------------------------------------------------

TEST(SceneReader, LayoutConvertsToOneStatementPerVertexAndTriangle) {
    // The quad 0 1 2 3 is cut into 0 1 2 and 0 2 3, which the script numbers from 1, hence f 1 2 3
    // and f 1 3 4. Numbering starts again in the second object, which is white because its shape
    // has no appearance.
    const auto r = read(
        "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\r\n"
        "  geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }\r\n"
        "    coordIndex [0 1 2 3 -1] } }\r\n" + kTriangle);
    const auto& objects = r.objects;
    ASSERT_EQ(objects.size(), 2u);
    const std::string& script = r.script;
    EXPECT_SAME_TEXT("sz\xC3\xADn(#FF0000)\r\nobj.start(2) DEF FACE_1\r\n"
                     "v 0 0 0 \r\nv 1 0 0 \r\nv 1 1 0 \r\nv 0 1 0 \r\nf 1 2 3 \r\nf 1 3 4 \r\nobj.end\r\n\r\n"
                     "sz\xC3\xADn(#FFFFFF)\r\nobj.start(2) DEF FACE_2\r\n"
                     "v 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 3 \r\nobj.end\r\n\r\n"
                     "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n csoport.add(FACE_1)\r\n csoport.add(FACE_2)\r\n"
                     "csoport.v\xC3\xA9ge\r\n",
                     script);
}

TEST(SceneReader, WritesOnlyUsedPointsInFirstUseOrderAsShortestFloats) {
    // coordIndex 3 1 2 makes point 3 the first vertex, then 1 and 2; points 0 and 4 are not named
    // and must not be written. 1e6 comes out as 1e+06, and -0 as plain 0.
    const auto r = read(
        "Shape { geometry IndexedFaceSet { coord Coordinate {\r\n"
        "  point [9 9 9, 0.1 0.2 0.3, 1e-7 -0 5, 2.5 -1 1e6, 7 7 7] } coordIndex [3 1 2] } }");
    EXPECT_NE(r.script.find("\r\nv 2.5 -1 1e+06 \r\nv 0.1 0.2 0.3 \r\nv 1e-07 0 5 \r\nf 1 2 3 \r\nobj.end\r\n"),
              std::string::npos)
        << r.script;
}

// --- DEF / USE and PROTO --------------------------------------------------------------

TEST(SceneReader, DefAndUseShareAnyNode) {
    // T is drawn again under another Transform, so its first point moves from 1 0 0 to 1 5 0. C is
    // read with the reversed index 2 1 0, so point 2 comes first. G is drawn without T's
    // translation and starts at 0 0 0. The material is reached through M or through A, which holds
    // M, so the objects are all blue.
    const auto objects = objectsOf(
        "DEF T Transform { translation 1 0 0 children Shape {\r\n"
        "  appearance DEF A Appearance { material DEF M Material { diffuseColor 0 0 1 } }\r\n"
        "  geometry DEF G IndexedFaceSet { coord DEF C Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\r\n"
        "    coordIndex [0 1 2 -1] } } }\r\n"
        "Transform { translation 0 5 0 children USE T }\r\n"
        "Shape { appearance Appearance { material USE M } geometry IndexedFaceSet { coord USE C coordIndex [2 1 0] } }\r\n"
        "Shape { appearance USE A geometry USE G }\r\n");
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].points[0], (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(objects[1].points[0], (std::array<float, 3>{1, 5, 0}));
    EXPECT_EQ(objects[2].points[0], (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(objects[3].points[0], (std::array<float, 3>{0, 0, 0}));
    for (const auto& o : objects) EXPECT_EQ(o.colour, (std::array<float, 3>{0, 0, 1}));
}

TEST(SceneReader, UseOfAnUnknownNameIsSkippedWithAWarning) {
    // The column is that of the name, not of USE. G does not count as defined while its own braces
    // are open, so a node cannot contain itself.
    const auto r = read("Group { children [ USE Nothing ] }\r\nDEF G Group { children USE G }\r\n" + kTriangle);
    EXPECT_EQ(r.objects.size(), 1u);
    EXPECT_TRUE(hasWarning(r, "line 2, column 24: USE Nothing names no node defined before; skipped"))
        << joined(r.warnings);
    EXPECT_TRUE(hasWarning(r, "line 3, column 28: USE G names no node defined before; skipped")) << joined(r.warnings);
}

TEST(SceneReader, ProtoInstancesTakeTheirValuesOrTheDefaults) {
    // Values belong to one instance: the first keeps the defaults, the second replaces all three.
    // Its faces 2 1 0 start with point 0 1 0, which the translation 5 0 0 moves to 5 1 0.
    const auto objects = objectsOf(
        "PROTO Tri [ field SFColor colour 0 1 0  field SFVec3f at 0 0 0  field MFInt32 faces [0 1 2] ] {\r\n"
        "  Transform { translation IS at children Shape {\r\n"
        "    appearance Appearance { material Material { diffuseColor IS colour } }\r\n"
        "    geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex IS faces } } }\r\n"
        "  Shape { geometry Box {} }  # not the first node: never drawn\r\n"
        "}\r\n"
        "Tri { }\r\n"
        "Tri { colour 1 0 0 at 5 0 0 faces [2 1 0] }\r\n");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].colour, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(objects[0].points[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(objects[1].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(objects[1].points[0], (std::array<float, 3>{5, 1, 0}));
}

TEST(SceneReader, NestedProtosPassValuesThroughIs) {
    // The IS inside the Box refers to Outer's interface, although the Box is handed on to Inner,
    // which has a size of its own with another type. The corners show which value arrived: 4 6 8
    // gives -2 -3 4, and the default 2 2 2 gives -1 -1 1.
    const auto objects = objectsOf(
        "PROTO Inner [ field SFNode geometry NULL field SFFloat size 1 ] {\r\n"
        "  Transform { scale 1 1 1 children Shape { geometry IS geometry } } }\r\n"
        "PROTO Outer [ field SFVec3f boxSize 2 2 2 ] {\r\n"
        "  Inner { geometry Box { size IS boxSize } } }\r\n"
        "Outer { boxSize 4 6 8 }\r\n"
        "Outer { }\r\n");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].points[0], (std::array<float, 3>{-2, -3, 4})); // Box corner -x -y +z comes first
    EXPECT_EQ(objects[1].points[0], (std::array<float, 3>{-1, -1, 1}));
}

TEST(SceneReader, ExternProtoIsReadFromALocalFileOnly) {
    TempFolder dir;
    // Plate is the second prototype in the file, so the name after # has to choose it; the first
    // would draw an empty Group.
    dir.write("lib/shapes.wrl", std::string(kHeader) +
                                    "PROTO Other [] { Group {} }\r\n"
                                    "PROTO Plate [ field SFVec3f size 1 1 1 ] { Shape { geometry Box { size IS size } } }\r\n");
    const std::string text = std::string(kHeader) +
        "EXTERNPROTO Plate [ field SFVec3f size ] [ \"http://example.org/x.wrl#Plate\" \"lib/shapes.wrl#Plate\" ]\r\n"
        "EXTERNPROTO Gone [ ] \"urn:web3d:none\"\r\n"
        "Plate { size 2 2 2 }\r\nPlate { }\r\nGone { }\r\n";
    // The http url is passed over without a warning because the next one works. The second Plate
    // takes the default 1 1 1 from the library file, since an EXTERNPROTO declares its fields
    // without values; hence the corner at half a unit. Gone has only a urn and leaves the one
    // warning.
    const auto r = readBoth(text, dir.path());
    const auto& objects = r.objects;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].points[0], (std::array<float, 3>{-1, -1, 1}));
    EXPECT_EQ(objects[1].points[0], (std::array<float, 3>{-0.5f, -0.5f, 0.5f}));
    EXPECT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_TRUE(hasWarning(r, "line 6, column 1: Gone skipped: EXTERNPROTO Gone has no local file"));

    // Typed text has no folder: the same instances are skipped, with a warning each.
    const auto typed = readBoth(text, std::nullopt);
    EXPECT_TRUE(typed.objects.empty());
    EXPECT_EQ(typed.warnings.size(), 3u) << joined(typed.warnings);
}

// --- Inline ---------------------------------------------------------------------------

TEST(SceneReader, InlineReadsLocalFilesRelativeToTheirParent) {
    // b.wrl is named relative to parts/a.wrl, so it is looked for in parts, not in the scene's
    // folder. The translations add up across the files, 0 2 0 from the scene and 1 0 0 from a.wrl,
    // to 1 2 0. A missing file gives no warning when a later url in the list can be read.
    TempFolder dir;
    dir.write("parts/a.wrl", std::string(kHeader) + "Transform { translation 1 0 0 children Inline { url \"b.wrl\" } }");
    dir.write("parts/b.wrl", std::string(kHeader) + kTriangle);
    const auto r = readBoth(std::string(kHeader) +
                                 "Transform { translation 0 2 0 children Inline { url [\"missing.wrl\" \"parts/a.wrl\"] } }\r\n"
                                 "Inline { url \"parts/b.wrl\" }\r\n",
                             dir.path());
    const auto& objects = r.objects;
    ASSERT_EQ(objects.size(), 2u) << joined(r.warnings);
    EXPECT_EQ(objects[0].points[0], (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(objects[1].points[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
}

TEST(SceneReader, InlineThatCannotBeReadIsSkippedWithAWarning) {
    TempFolder dir;
    // The same text is read with a folder and without. With one, the two urls fail for different
    // reasons, a missing file and an address that is not local. Without one, even the relative url
    // has nothing to be relative to. The triangle after them shows that reading goes on.
    const std::string text = std::string(kHeader) + "Inline { url \"none.wrl\" }\r\nInline { url \"http://example.org/a.wrl\" }\r\n" + kTriangle;
    const auto opened = readBoth(text, dir.path());
    EXPECT_EQ(opened.objects.size(), 1u);
    ASSERT_EQ(opened.warnings.size(), 2u) << joined(opened.warnings);
    EXPECT_TRUE(opened.warnings[0].starts_with("line 2, column 1: Inline skipped: ")) << opened.warnings[0];
    EXPECT_TRUE(hasWarning(opened, "\"http://example.org/a.wrl\" is not a relative local url"));

    const auto typed = readBoth(text, std::nullopt);
    EXPECT_TRUE(hasWarning(typed, "line 2, column 1: Inline skipped: text that was not opened from a file has no folder"))
        << joined(typed.warnings);
}

TEST(SceneReader, InlineUrlsInWindowsSpellingAreFoundInTheModelsFolder) {
    // Backslashes, and the drive letters of the machine a model was made on:
    // the longest tail of the path that is in the model's folder, or the
    // file of its name; nothing outside the folder.
    TempFolder dir;
    dir.write("parts/wheel.wrl", std::string(kHeader) + kTriangle);
    dir.write("door.wrl", std::string(kHeader) + "Transform { translation 5 0 0 children [ " + kTriangle + " ] }");
    // Two levels of escapes apply: four backslashes here are two in the scene text, where a string
    // escapes a backslash with another, and so one in the url.
    const auto r = readBoth(std::string(kHeader) + "Inline { url \"parts\\\\wheel.wrl\" }\r\n"
                                                   "Inline { url \"C:\\\\Users\\\\me\\\\car\\\\parts\\\\wheel.wrl\" }\r\n"
                                                   "Inline { url \"file:///D:/car/door.wrl\" }\r\n"
                                                   "Inline { url \"E:/car/missing.wrl\" }\r\n",
                            dir.path());
    ASSERT_EQ(r.objects.size(), 3u) << joined(r.warnings);
    // Only door.wrl moves its triangle by 5, so this shows which file the third url found.
    EXPECT_EQ(r.objects[2].points[0][0], 5);
    ASSERT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_TRUE(r.warnings[0].starts_with("line 5, column 1: Inline skipped: Unable to open file")) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find("missing.wrl"), std::string::npos) << r.warnings[0];
}

TEST(SceneReader, InlineLoopIsSkippedWhereItCloses) {
    TempFolder dir;
    dir.write("a.wrl", std::string(kHeader) + "Group { children [ Inline { url \"b.wrl\" } " + kTriangle + " ] }");
    dir.write("b.wrl", std::string(kHeader) + "\r\n  Inline { url \"a.wrl\" }\r\n" + kTriangle);
    const SceneRead r = readBoth(std::string(kHeader) + "Inline { url \"a.wrl\" }", dir.path());
    // a's and b's own triangles are drawn; the url back to a is not followed.
    EXPECT_EQ(r.objects.size(), 2u);
    ASSERT_EQ(r.warnings.size(), 1u);
    // The position is the one in b.wrl, where the Inline stands after a blank line and two spaces,
    // so the file name goes in front of it.
    EXPECT_EQ(r.warnings[0], "b.wrl: line 3, column 3: Inline skipped: \"a.wrl\" includes itself "
                             "(the scene -> a.wrl -> b.wrl -> a.wrl)");
}

// --- grouping -------------------------------------------------------------------------

TEST(SceneReader, TransformFieldsMayStandAfterChildren) {
    // Fields after children must still count, so the transform can be applied only when the whole
    // node is known. Point 1 0 0 is doubled by the inner node to 2 0 0, turned half a circle to -2
    // 0 0 and lifted to z 3. x and y are compared loosely because the angle is only close to pi.
    const auto objects = objectsOf(
        "Transform { children Transform { children [" + kTriangle + "] scale 2 2 2 } translation 0 0 3\r\n"
        "  rotation 0 0 1 3.14159265 center 0 0 0 }");
    ASSERT_EQ(objects.size(), 1u);
    const auto& p = objects[0].points;
    EXPECT_NEAR(p[1][0], -2, 1e-5);
    EXPECT_NEAR(p[1][1], 0, 1e-5);
    EXPECT_EQ(p[1][2], 3);
}

TEST(SceneReader, TransformWithCenterAndScaleOrientation) {
    // Point (2,0,0): minus center (1,0,0) -> (1,0,0); scaleOrientation 90 deg about z
    // turns the x scale onto world y, so scale 3 1 1 leaves it; rotation 90 deg
    // about z -> (0,1,0); plus center -> (1,1,0); plus translation -> (1,1,5).
    const auto objects = objectsOf(
        "Transform { translation 0 0 5 center 1 0 0 rotation 0 0 1 1.5707963 scaleOrientation 0 0 1 1.5707963\r\n"
        "  scale 3 1 1 children Shape { geometry IndexedFaceSet { coord Coordinate { point [2 0 0, 1 1 0, 1 0 1] }\r\n"
        "  coordIndex [0 1 2] } } }");
    ASSERT_EQ(objects.size(), 1u);
    const auto& p = objects[0].points;
    // The third point, 1 0 1, lies on the axis through the center, so only the translation moves
    // it, to 1 0 6.
    const std::array<float, 3> expected[] = {{1, 1, 5}, {-2, 0, 5}, {1, 0, 6}};
    // (1,1,0): minus center -> (0,1,0), stretched along y by 3 -> (0,3,0),
    // rotated -> (-3,0,0), plus center -> (-2,0,0).
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[i][c], expected[i][c], 1e-5) << i << " " << c;
    }
}

TEST(SceneReader, GroupingNodesShowTheirStaticChildren) {
    struct Case {
        std::string node;
        std::size_t objects;
    };
    const std::string t = kTriangle;
    // A Collision draws its children and not the proxy. A Switch draws the choice that whichChoice
    // names, counted from 0, and nothing for the default or an index past the end. An LOD draws
    // its first level. Lights and sensors have nothing to draw, but must not warn either.
    const Case cases[] = {
        {"Group { children [" + t + t + "] }", 2},
        {"Anchor { url \"x.html\" children " + t + " }", 1},
        {"Billboard { axisOfRotation 0 1 0 children " + t + " }", 1},
        {"Collision { proxy " + t + " children [" + t + "] }", 1},
        {"Switch { choice [" + t + "Group { children [" + t + t + "] }] whichChoice 1 }", 2},
        {"Switch { choice [" + t + "] }", 0},
        {"Switch { choice [" + t + "] whichChoice 5 }", 0},
        {"LOD { range [10] level [ Group { children [" + t + t + "] } " + t + "] }", 2},
        {"Transform { children [ DirectionalLight {} TouchSensor {} TimeSensor { loop TRUE } ] }", 0},
    };
    for (const Case& c : cases) {
        const auto r = read(c.node);
        EXPECT_EQ(r.objects.size(), c.objects) << c.node;
        EXPECT_TRUE(r.warnings.empty()) << c.node << "\n" << joined(r.warnings);
    }
}

// --- faces ----------------------------------------------------------------------------

TEST(SceneReader, CcwFalseAndMirroringKeepTrianglesCounterClockwise) {
    // The points run clockwise seen from +Z, so the plain quad has a doubled area of -2, and ccw
    // FALSE turns it to +2.
    const std::string quad = "coord Coordinate { point [0 0 0, 0 1 0, 1 1 0, 1 0 0] } coordIndex [0 1 2 3]";
    struct Case {
        std::string scene;
        double sign; // of the area seen from +Z
    };
    // A mirroring scale reverses the winding, so the reader has to swap it back. In the last case
    // z is 0 and no point moves, but the side that faced -Z now faces +Z, so the sign changes from
    // -1 to 1.
    const Case cases[] = {
        {"Shape { geometry IndexedFaceSet { " + quad + " } }", -1},
        {"Shape { geometry IndexedFaceSet { ccw FALSE " + quad + " } }", 1},
        // The front (+Z here) stays +Z under an x mirror; the winding seen from it must not.
        {"Transform { scale -1 1 1 children Shape { geometry IndexedFaceSet { ccw FALSE " + quad + " } } }", 1},
        {"Transform { scale 1 1 -1 children Shape { geometry IndexedFaceSet { " + quad + " } } }", 1},
    };
    for (const Case& c : cases) {
        const auto objects = objectsOf(c.scene);
        ASSERT_EQ(objects.size(), 1u) << c.scene;
        EXPECT_EQ(objects[0].triangles.size(), 2u);
        EXPECT_NEAR(test::signedAreaXY2(objects[0]), 2 * c.sign, 1e-6) << c.scene;
    }
}

TEST(SceneReader, ConcaveFacesAreCutIntoEarsEvenWhenCalledConvex) {
    // An arrow-head whose first corner is reflex: a fan from it would cover
    // area outside the outline.
    const auto objects = objectsOf(
        "Shape { geometry IndexedFaceSet { convex TRUE coord Coordinate {\r\n"
        "  point [1 1 0, 0 2 0, 0 0 0, 2 0 0, 2 2 0] } coordIndex [0 1 2 3 4 -1] } }");
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0].triangles.size(), 3u);
    double absolute = 0;
    // Each triangle is measured alone, with the points kept so that its indices still hold. In one
    // sum a folded triangle would subtract and could hide an overlap.
    for (const auto& t : objects[0].triangles) {
        Object one = objects[0];
        one.triangles = {t};
        const double a = test::signedAreaXY2(one);
        EXPECT_GE(a, 0) << "triangle folds over";
        absolute += std::fabs(a);
    }
    // The outline is a 2 by 2 square less a notch of area 1, which leaves 3, and signedAreaXY2
    // gives twice that.
    EXPECT_NEAR(absolute, 6, 1e-6) << "triangles must cover the outline's area exactly once";
}

TEST(SceneReader, BadAndDegenerateFacesAreDropped) {
    // Faces with fewer than three different points, here 0 1, 2 2 2 and 0 0 1 1, vanish without a
    // warning. The faces with 9 and -5 share one warning that counts them. Only -1 ends a face, so
    // -5 is a bad index and not a separator.
    const auto r = read(
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 1 1 0] }\r\n"
        "  coordIndex [0 1 -1  2 2 2 -1  0 0 1 1 -1  0 1 9 -1  0 -5 1 -1  0x1 0x3 0x2 -1  0 1 2 0 -1  3 2 1] } }");
    const auto& objects = r.objects;
    ASSERT_EQ(objects.size(), 1u);
    // Kept: the hexadecimal face, the closed "0 1 2 0" and the last face without -1.
    EXPECT_EQ(objects[0].triangles.size(), 3u);
    ASSERT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.warnings[0], "line 2, column 18: IndexedFaceSet: 2 faces use a coordinate index outside its 4 points; dropped");
}

TEST(SceneReader, ShapesWithoutFacesAreSkippedWithAWarning) {
    // The fourth shape has its Coordinate, but its only face repeats one point and is dropped; a
    // shape left with no face at all is reported, unlike a degenerate face among good ones. Column
    // 18 is where the geometry's type name stands.
    const auto r = read(
        "Shape { geometry IndexedLineSet { coord Coordinate { point [0 0 0, 1 0 0] } coordIndex [0 1] } }\r\n"
        "Shape { geometry PointSet { coord Coordinate { point [0 0 0] } } }\r\n"
        "Shape { geometry Text { string \"hello\" } }\r\n"
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0] } coordIndex [0 0 0] } }\r\n"
        "Shape { geometry IndexedFaceSet { coordIndex [0 1 2] } }\r\n");
    EXPECT_TRUE(r.objects.empty());
    const std::vector<std::string> expected = {
        "line 2, column 18: IndexedLineSet has no faces; skipped",
        "line 3, column 18: PointSet has no faces; skipped",
        "line 4, column 18: Text has no faces; skipped",
        "line 5, column 18: IndexedFaceSet has no faces; skipped",
        "line 6, column 18: IndexedFaceSet has no Coordinate node; skipped"};
    EXPECT_EQ(r.warnings, expected);
}

// --- colour ---------------------------------------------------------------------------

TEST(SceneReader, ColourComesFromTheMaterial) {
    struct Case {
        std::string appearance;
        std::array<float, 3> colour;
    };
    // No Material means white, but a Material without a diffuseColor gives the default grey of
    // 0.8, so the two cases must stay apart. Components are clamped to 0 to 1: 2 -1 0.25 becomes 1
    // 0 0.25.
    const Case cases[] = {
        {"", {1, 1, 1}},
        {"appearance Appearance { }", {1, 1, 1}},
        {"appearance Appearance { material Material { } }", {0.8f, 0.8f, 0.8f}},
        {"appearance Appearance { material Material { diffuseColor .5 1e-1 0 } }", {0.5f, 0.1f, 0}},
        {"appearance Appearance { material Material { diffuseColor 2 -1 0.25 } }", {1, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        const auto objects = objectsOf("Shape { " + c.appearance + " geometry Box { } }");
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].colour, c.colour) << c.appearance;
    }
}

TEST(SceneReader, ColourPerFaceAndPerVertexSplitTheShape) {
    const std::string faces =
        "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0] }\r\n"
        "coordIndex [0 1 2 -1  0 2 3 -1  1 4 2 -1]\r\n";
    {
        const auto objects = objectsOf("Shape { geometry IndexedFaceSet { " + faces +
                                       " colorPerVertex FALSE color Color { color [1 0 0, 0 0 1, 1 0 0] } } }");
        // Colours are matched by value, not by index: faces 0 and 2 use entries 0 and 2, both red,
        // and join into one object, while face 1 stands alone. The colour met first gives the
        // first object.
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0].colour, (std::array<float, 3>{1, 0, 0}));
        EXPECT_EQ(objects[0].triangles.size(), 2u);
        EXPECT_EQ(objects[0].points.size(), 4u); // 0 1 2 and 4
        EXPECT_EQ(objects[1].colour, (std::array<float, 3>{0, 0, 1}));
        EXPECT_EQ(objects[1].triangles.size(), 1u);
    }
    {
        const auto objects = objectsOf("Shape { geometry IndexedFaceSet { " + faces +
                                       " colorPerVertex FALSE colorIndex [1 1 0] color Color { color [1 0 0, 0 1 0] } } }");
        // colorIndex has one entry per face here: 1 1 0 makes the first two faces green and the
        // last one red.
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0].colour, (std::array<float, 3>{0, 1, 0}));
        EXPECT_EQ(objects[0].triangles.size(), 2u);
    }
    {
        // Per vertex: each face takes the mean of its corners' colours.
        const auto objects = objectsOf("Shape { geometry IndexedFaceSet { " + faces +
                                       " color Color { color [0 0 0, 0 0 0, 0 0 0, 0.75 0 0, 0 0 0] } } }");
        // Face 0 2 3 averages 0, 0 and 0.75 to 0.25, which a float holds exactly, so equality can
        // be tested. The other two faces average to black and join.
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0].colour, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(objects[0].triangles.size(), 2u);
        EXPECT_EQ(objects[1].colour, (std::array<float, 3>{0.25f, 0, 0}));
    }
}

// --- geometry nodes -------------------------------------------------------------------

TEST(SceneReader, PrimitivesAreClosedOutwardFacingMeshes) {
    constexpr double kPi = 3.14159265358979;
    struct Case {
        std::string geometry;
        std::size_t triangles;
        double volume;    // exact for Box, a lower bound for the rounded ones
        double maxExtent; // largest |coordinate|
        bool closed;
    };
    // The round shapes have 32 steps around: the sphere has two caps of 32 triangles and 14 bands
    // of 32 quads, a 32-sided disc is cut into 30 triangles, and a cylinder's side is 32 quads. An
    // extrusion of the square section has 8 triangles per spine step, so 16 for three spine
    // points, plus 2 per cap. The factor 0.95 leaves room for flat facets, which enclose less than
    // the round solid.
    const Case cases[] = {
        {"Box { size 2 4 6 }", 12, 48, 3, true},
        {"Box { }", 12, 8, 1, true},
        {"Sphere { radius 2 }", 32 * 2 + 32 * 14 * 2, 4.0 / 3 * kPi * 8 * 0.95, 2, true},
        {"Cone { bottomRadius 1 height 3 }", 32 + 30, kPi * 3 / 3 * 0.95, 1.5, true},
        {"Cone { bottom FALSE }", 32, 0, 1, false},
        {"Cylinder { radius 1 height 2 }", 64 + 60, 2 * kPi * 0.95, 1, true},
        {"Cylinder { top FALSE bottom FALSE }", 64, 0, 1, false},
        {"Cylinder { side FALSE }", 60, 0, 1, false},
        {"Extrusion { }", 8 + 4, 4, 1, true},
        {"Extrusion { spine [0 0 0, 0 1 0, 0 2 0] scale [1 1, 2 2, 1 1] }", 16 + 4, 0, 2, true},
        {"Extrusion { beginCap FALSE endCap FALSE spine [0 0 0, 1 0 0, 1 1 0] }", 16, 0, 2, false},
        {"ElevationGrid { xDimension 3 zDimension 2 xSpacing 1 zSpacing 2 height [0 1 0, 0 1 0] }", 4, 0, 2, false},
    };
    for (const Case& c : cases) {
        const auto r = read("Shape { geometry " + c.geometry + " }");
        const auto& objects = r.objects;
        ASSERT_EQ(objects.size(), 1u) << c.geometry << joined(r.warnings);
        const auto& o = objects[0];
        EXPECT_EQ(o.triangles.size(), c.triangles) << c.geometry;
        double extent = 0;
        for (const auto& p : o.points) {
            for (float v : p) extent = std::max(extent, double{std::fabs(v)});
        }
        EXPECT_NEAR(extent, c.maxExtent, 1e-5) << c.geometry;
        // The sum is a volume only for a closed mesh; for an open one it depends on where the
        // origin lies, so it is not checked there.
        const double volume = test::signedVolume6(o) / 6;
        if (c.closed) {
            EXPECT_GT(volume, 0) << c.geometry << ": triangles face inwards";
            // A volume of 0 in the table means that only the sign is checked. The tiny factor lets
            // Box, whose volume is exact, pass despite rounding.
            if (c.volume > 0) {
                EXPECT_GE(volume * 1.0000001, c.volume) << c.geometry;
            }
        }
    }
}

TEST(SceneReader, ElevationGridFacesUpAndTakesColours) {
    // Three by two heights make two cells, coloured one by one, so there is one object of 2
    // triangles per cell. With the heights at 0 the grid is flat, and the sign of the normal's y
    // tells which way it faces. The second cell starts at x 1.
    const auto objects = objectsOf(
        "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 height [0 0 0, 0 0 0]\r\n"
        "  colorPerVertex FALSE color Color { color [1 0 0, 0 1 0] } } }");
    ASSERT_EQ(objects.size(), 2u);
    for (const auto& o : objects) {
        ASSERT_EQ(o.triangles.size(), 2u);
        for (const auto& t : o.triangles) {
            const auto& a = o.points[t[0]];
            const auto& b = o.points[t[1]];
            const auto& c = o.points[t[2]];
            // y of the normal: (b - a) x (c - a), seen in the XZ plane.
            const double ny = (double{b[2]} - a[2]) * (double{c[0]} - a[0]) - (double{b[0]} - a[0]) * (double{c[2]} - a[2]);
            EXPECT_GT(ny, 0);
        }
    }
    EXPECT_EQ(objects[0].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(objects[1].points[0][0], 1);
}

// --- what is read and ignored ---------------------------------------------------------

TEST(SceneReader, UnknownNodesAndFieldsAreSkippedWithWarnings) {
    // Skipping has to find the end of a value without knowing its type: numbers, a bracketed list,
    // TRUE, a node, USE, DEF and strings are covered. That children is still read after them shows
    // that nothing more was swallowed. The unknown node goes together with the Box inside it, and
    // USE X gets no warning of its own.
    const auto r = read(
        "NurbsSurface { controlPoint [0 0 0] knot [0 1] child Shape { geometry Box {} } }\r\n"
        "Transform { bogus 1 2 3 other [ 1 2 ] flag TRUE thing Group { } link USE X named DEF Y Group {}\r\n"
        "  text \"a\" \"b\" children [" + kTriangle + "] }\r\n");
    EXPECT_EQ(r.objects.size(), 1u);
    const std::vector<std::string> expected = {
        "line 2, column 1: unknown node type NurbsSurface; skipped",
        "line 3, column 13: Transform has no field bogus; skipped",
        "line 3, column 25: Transform has no field other; skipped",
        "line 3, column 39: Transform has no field flag; skipped",
        "line 3, column 49: Transform has no field thing; skipped",
        "line 3, column 65: Transform has no field link; skipped",
        "line 3, column 76: Transform has no field named; skipped",
        "line 4, column 3: Transform has no field text; skipped"};
    EXPECT_EQ(r.warnings, expected);
}

TEST(SceneReader, ValuesCutShortLoseTheirLastValueOrTheirField) {
    // The first image claims 100000 x 100000 pixels that do not follow, so the field is skipped
    // and the shape kept. The 11 numbers hold 3 whole points and 2 left over. The second shape's
    // image is 1 by 2 with both pixels present, so it must not warn.
    const auto r = read(
        "Shape { appearance Appearance { texture PixelTexture { image 100000 100000 1 } } geometry IndexedFaceSet {\r\n"
        "  coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 5 5] } coordIndex [0 1 2] } }\r\n"
        "Shape { appearance Appearance { texture PixelTexture { image 1 2 1 0xFF 0 } } geometry Box { } }\r\n");
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0].points.size(), 3u);
    const std::vector<std::string> expected = {
        "line 2, column 56: PixelTexture image skipped: \"}\" where an image size that fits the file was expected",
        "line 3, column 29: 11 numbers do not make whole values of 3; the last value is dropped"};
    EXPECT_EQ(r.warnings, expected);
}

TEST(SceneReader, ScriptsRoutesSensorsAndInterpolatorsPlayNoPart) {
    // A Script declares fields of its own, so names such as target and path must be accepted there
    // instead of being reported as unknown. The escaped quotes in its url must not end the string
    // early. The ROUTE statements are accepted without a warning.
    const auto r = read(
        "DEF T Transform { children [" + kTriangle + "DEF K TouchSensor { }\r\n"
        "  DEF S Script { eventIn SFFloat set_f field SFNode target USE K field MFVec3f path [0 0 0]\r\n"
        "    eventOut SFVec3f out url \"javascript: function set_f(v) { out = \\\"x\\\"; }\" }\r\n"
        "  DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 1 1] }\r\n"
        "  DEF C TimeSensor { cycleInterval 2 loop TRUE } ] }\r\n"
        "ROUTE C.fraction_changed TO P.set_fraction\r\nROUTE P.value_changed TO T.set_translation\r\n");
    EXPECT_EQ(r.objects.size(), 1u);
    EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
}

TEST(SceneReader, ReadsAnyLineBreaksReplacementCharactersAndNoFinalBreak) {
    for (const std::string breaks : {"\n", "\r\n"}) {
        // EF BF BD is U+FFFD in UTF-8; it stands once in a comment and once in a string. The text
        // ends right after the last brace, so the reader cannot count on a closing line break.
        const std::string text = "#VRML V2.0 utf8" + breaks + "# caf\xEF\xBF\xBD" + breaks +
                                 "WorldInfo { title \"\xEF\xBF\xBD\" }" + breaks +
                                 "Shape { geometry Box { } }";
        const auto r = readBoth(text, std::nullopt);
        EXPECT_EQ(r.objects.size(), 1u);
        EXPECT_TRUE(r.warnings.empty());
    }
}

// --- errors ---------------------------------------------------------------------------

TEST(SceneReader, ErrorsNameLineAndColumn) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The position is that of the unexpected token, or one past the last character when the text
    // ends, as in column 4 for Box. A single value that lacks a number, such as size 1 2, is an
    // error, whereas a list of points only loses its incomplete last value. The empty Shape in the
    // third case is allowed; the error comes from the shape after it.
    const Case cases[] = {
        {"Transform {\r\n  translation 1 2 3\r\n  } }", "line 4, column 5: \"}\" where a node was expected"},
        {"Shape { 12 }", "line 2, column 9: \"12\" where a field name was expected"},
        {"Shape {\r\n      }\r\nShape { geometry Box { size 1 2 } }",
         "line 4, column 33: \"}\" where a number was expected"},
        {"Transform { translation 1 x 3 }", "line 2, column 27: \"x\" where a number was expected"},
        {"Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2.5 ] } }",
         "line 2, column 52: \"2.5\" is not an integer"},
        {"Group { children [ Shape { } ", "line 2, column 30: the end of the file where a node or \"]\" was expected"},
        {"Group { children [ 1 ] }", "line 2, column 20: \"1\" where a node or \"]\" was expected"},
        {"Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box { } ",
         "line 2, column 93: the end of the file where a field name was expected"},
        {"Box", "line 2, column 4: the end of the file where \"{\" after the node type was expected"},
        {"Switch { whichChoice TRUE }", "line 2, column 22: \"TRUE\" where an integer was expected"},
        {"Cone { side 1 }", "line 2, column 13: \"1\" where TRUE or FALSE was expected"},
        {"Inline { url foo }", "line 2, column 14: \"foo\" where a string was expected"},
        {"PROTO P [ field SFFoo x 1 ] { Group {} }",
         "line 2, column 17: \"SFFoo\" where a field type (SFBool, MFVec3f...) was expected"},
        {"Transform { translation IS t }", "line 2, column 25: \"IS\" where a field value (IS outside a PROTO) was expected"},
        {"ROUTE a.b FROM c.d", "line 2, column 11: \"FROM\" where TO was expected"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(kHeader + c.text), c.message) << c.text;
}

TEST(SceneReader, DeepNestingIsAnErrorNotAStackOverflow) {
    auto nested = [](int levels) {
        std::string text = kHeader;
        for (int i = 0; i < levels; ++i) text += "Group { children ";
        text += "Box { }";
        return text;
    };
    // 999 groups and the Box make 1000 levels: still read (closing braces left
    // out, so the error, if any, would come from nesting first).
    EXPECT_EQ(errorOf(nested(999)), "line 2, column 16991: the end of the file where a field name was expected");
    // With 1000 groups the Box is level 1001, at column 1000 x 17 + 1. With 100000 groups the
    // error stands at the same place, so reading stops at the first node that is too deep.
    EXPECT_EQ(errorOf(nested(1000)), "line 2, column 17001: nesting deeper than 1000 levels");
    EXPECT_EQ(errorOf(nested(100000)), "line 2, column 17001: nesting deeper than 1000 levels");

    // USE can stack levels without nesting in the text.
    std::string chain = std::string(kHeader) + "DEF L0 Group { children Shape { geometry Box {} } }\r\n";
    // Each name wraps the one before it, so L1200 is 1201 groups deep although its own statement
    // opens only one. The limit must therefore also count through USE.
    for (int i = 1; i <= 1200; ++i) {
        chain += "DEF L" + std::to_string(i) + " Group { children USE L" + std::to_string(i - 1) + " }\r\n";
    }
    // Only the ending is compared, which leaves open where in the chain the limit is met.
    EXPECT_TRUE(errorOf(chain).ends_with(": nesting deeper than 1000 levels")) << errorOf(chain);
}

} // namespace
} // namespace wrml::scene

namespace wrml::scene {
namespace {

using namespace test;

// --- X3D in its classic encoding --------------------------------------------------------

TEST(SceneReader, X3dStatementsArePassedOver) {
    const std::string x3d = "#X3D V3.3 utf8\r\nPROFILE Immersive\r\nCOMPONENT NURBS:1\r\nMETA \"a\" \"b\"\r\n"
                            "UNIT angle degree 0.017453292\r\n";
    const auto r = readBoth(x3d + "IMPORT Part.Wheel AS W\r\nIMPORT Part.Axle\r\nDEF T Transform { children " +
                            kTriangle + " }\r\nEXPORT T\r\nEXPORT T AS Whole\r\n");
    EXPECT_EQ(r.objects.size(), 1u);
    EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
    EXPECT_EQ(errorOf(x3d + "META \"only one\" Shape { }"), "line 6, column 17: \"Shape\" where a string after META was expected");
    // In a VRML97 file they are no statements.
    EXPECT_EQ(errorOf(std::string(kHeader) + "PROFILE Immersive"),
              "line 2, column 9: \"Immersive\" where \"{\" after the node type was expected");
}

} // namespace
} // namespace wrml::scene
