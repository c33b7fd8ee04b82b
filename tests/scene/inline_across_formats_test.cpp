// An Inline naming a file of the other VRML version: read by that version's
// reader, placed by the transforms above it, and loops between the two cut.
#include "scene_objects.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace wrml::scene {
namespace {

using test::Object;
using test::readBoth;
using test::SceneRead;
using test::TempFolder;

constexpr const char* kVrml97 = "#VRML V2.0 utf8\n";
constexpr const char* kVrml1 = "#VRML V1.0 ascii\n";

// One red unit cube, counter-clockwise seen from outside, and a lone
// triangle (open, so only its winding tells its front), in each version.
const std::string kPoints = "0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1";
// Six quads, each wound so that its normal points out of the cube. The first, 0 3 2 1, lies in the
// plane z = 0 and its normal is (0, 0, -1).
const std::string kCubeFaces = "0 3 2 1 -1  4 5 6 7 -1  0 1 5 4 -1  2 3 7 6 -1  1 2 6 5 -1  0 4 7 3 -1";
const std::string kTriangle = "0.5 0 2, 2 0 2, 0.5 3 2";

// Built from the strings above, which must stay defined before it: globals of one file are
// initialised in the order they are written. The second shape has no Appearance, which VRML97
// draws in plain white.
const std::string kShapes97 =
    "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
    "  geometry IndexedFaceSet { coord Coordinate { point [ " + kPoints + " ] } coordIndex [ " + kCubeFaces + " ] } }\n"
    "Shape { geometry IndexedFaceSet { solid FALSE coord Coordinate { point [ " + kTriangle + " ] } coordIndex [ 0 1 2 -1 ] } }\n";
// Each Separator keeps its hints, material and coordinates from reaching the next shape. White is
// written out for the triangle to match the VRML97 shape without an Appearance, since the default
// material of VRML 1.0 is grey. Leaving out shapeType corresponds to solid FALSE there.
const std::string kShapes1 =
    "Separator { ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID } Material { diffuseColor 1 0 0 }\n"
    "  Coordinate3 { point [ " + kPoints + " ] } IndexedFaceSet { coordIndex [ " + kCubeFaces + " ] } }\n"
    "Separator { ShapeHints { vertexOrdering COUNTERCLOCKWISE } Material { diffuseColor 1 1 1 }\n"
    "  Coordinate3 { point [ " + kTriangle + " ] } IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }\n";

// The same objects: colours, points in their order and triangles as wound.
void expectSameObjects(const std::vector<Object>& got, const std::vector<Object>& want, const std::string& name) {
    // An ASSERT here returns from this helper only, not from the test that called it, so callers
    // must still check for an empty list before they index into it.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].colour, want[i].colour) << name << ", object " << i;
        ASSERT_EQ(got[i].points.size(), want[i].points.size()) << name << ", object " << i;
        for (std::size_t p = 0; p < got[i].points.size(); ++p) {
            const auto& a = got[i].points[p];
            const auto& b = want[i].points[p];
            // The tolerance is on the sum of the three differences, because the two reads may
            // round a rotation differently. Colours and triangle indices are compared exactly.
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 1e-5f) {
                ADD_FAILURE() << name << ", object " << i << ", point " << p << ": " << a[0] << " " << a[1] << " "
                              << a[2] << " where " << b[0] << " " << b[1] << " " << b[2] << " was expected";
                break;
            }
        }
        EXPECT_EQ(got[i].triangles, want[i].triangles) << name << ", object " << i;
    }
}

// The same wrapper goes around the Inline and around the shapes written directly, so any
// difference comes from crossing between the versions. A scale with an odd number of negative
// factors mirrors the shapes and turns their winding over; 1 -2 -3 has the product 6, so there the
// winding must stay.
TEST(InlineAcrossFormats, AVrml1FileIsPlacedAndWoundAsTheSameShapesWrittenInPlace) {
    TempFolder dir;
    dir.write("part.wrl", kVrml1 + kShapes1);
    const struct {
        const char* name;
        std::string open, close; // around the Inline, or the shapes written in place
    } cases[] = {
        {"no transform", "", ""},
        {"moved and scaled", "Transform { translation 10 0 0 scale 2 3 4 children [ ", " ] }"},
        {"turned", "Transform { rotation 0 0 1 1.5707963 children [ ", " ] }"},
        {"mirrored", "Transform { scale -1 1 1 children [ ", " ] }"},
        {"mirrored twice", "Transform { scale 1 -2 -3 children [ ", " ] }"},
        {"mirrored by a parent", "Transform { scale 1 1 -1 children [ Transform { translation 0 5 0 children [ ",
         " ] } ] }"},
    };
    for (const auto& c : cases) {
        const SceneRead inlined = readBoth(kVrml97 + c.open + "Inline { url \"part.wrl\" }" + c.close, dir.path());
        const SceneRead inPlace = readBoth(kVrml97 + c.open + kShapes97 + c.close, dir.path());
        EXPECT_TRUE(inlined.warnings.empty()) << c.name << ": " << test::joined(inlined.warnings);
        expectSameObjects(inlined.objects, inPlace.objects, c.name);
        // Whatever the transform, the closed cube still faces outwards.
        ASSERT_FALSE(inlined.objects.empty()) << c.name;
        // Comparing the two reads would not notice a winding that is wrong in both, so the sign of
        // the volume is checked by itself. Only object 0, the cube, is closed; the triangle
        // encloses nothing.
        EXPECT_GT(test::signedVolume6(inlined.objects[0]), 0) << c.name;
    }
}

TEST(InlineAcrossFormats, AVrml97FileIsPlacedAndWoundAsTheSameShapesWrittenInPlace) {
    TempFolder dir;
    dir.write("part.wrl", kVrml97 + kShapes97);
    const struct {
        const char* name;
        // In VRML 1.0 a transform acts on the nodes after it in its Separator, so there is nothing
        // to close as in the test above. The last one written acts on the points first: with the
        // second case, corner (1, 1, 1) is scaled to (2, 3, 4) and then moved to (12, 3, 4). The
        // matrix keeps its translation in the last row and takes y to 3 - y, a mirror as well as a
        // move.
        std::string before; // the transforms in the Separator before the WWWInline or the shapes
    } cases[] = {
        {"no transform", ""},
        {"moved and scaled", "Translation { translation 10 0 0 } Scale { scaleFactor 2 3 4 }"},
        {"turned", "Rotation { rotation 0 0 1 1.5707963 }"},
        {"mirrored by Scale", "Scale { scaleFactor -1 1 1 }"},
        {"mirrored by MatrixTransform", "MatrixTransform { matrix 1 0 0 0  0 -1 0 0  0 0 1 0  0 3 0 1 }"},
        {"mirrored twice", "Scale { scaleFactor 1 -2 -3 }"},
    };
    for (const auto& c : cases) {
        const SceneRead inlined =
            readBoth(kVrml1 + ("Separator { " + c.before + " WWWInline { name \"part.wrl\" } }"), dir.path());
        // The outer Separator passes its transform down to both Separators inside kShapes1, just
        // as it does to the WWWInline.
        const SceneRead inPlace = readBoth(kVrml1 + ("Separator { " + c.before + " " + kShapes1 + " }"), dir.path());
        EXPECT_TRUE(inlined.warnings.empty()) << c.name << ": " << test::joined(inlined.warnings);
        expectSameObjects(inlined.objects, inPlace.objects, c.name);
        ASSERT_FALSE(inlined.objects.empty()) << c.name;
        EXPECT_GT(test::signedVolume6(inlined.objects[0]), 0) << c.name;
    }
}

TEST(InlineAcrossFormats, ALoopThroughBothVersionsIsCutWithAWarning) {
    // a.wrl (VRML97) inlines b.wrl (VRML 1.0), which inlines a.wrl again.
    TempFolder dir;
    dir.write("a.wrl", kVrml97 + std::string("Shape { geometry Box { } }\nInline { url \"b.wrl\" }\n"));
    dir.write("b.wrl", kVrml1 + std::string("Sphere { }\nWWWInline { name \"a.wrl\" }\n"));
    const struct {
        const char* name;
        std::string text;
        const char* cut;   // the warning's words
        const char* drawn; // each file once
    } cases[] = {
        {"into a.wrl from VRML 1.0", kVrml1 + std::string("WWWInline { name \"a.wrl\" }\n"),
         "WWWInline skipped: \"a.wrl\" includes itself (a.wrl -> b.wrl -> a.wrl)", "box sphere "},
        {"into b.wrl from VRML97", kVrml97 + std::string("Inline { url \"b.wrl\" }\n"),
         "Inline skipped: \"b.wrl\" includes itself (b.wrl -> a.wrl -> b.wrl)", "sphere box "},
    };
    for (const auto& c : cases) {
        SceneRead r;
        ASSERT_NO_THROW(r = readBoth(c.text, dir.path())) << c.name;
        ASSERT_EQ(r.warnings.size(), 1u) << c.name << ": " << test::joined(r.warnings);
        EXPECT_NE(r.warnings[0].find(c.cut), std::string::npos) << c.name << ": " << r.warnings[0];
        std::string drawn;
        // A box is 12 triangles, two for each side; any other count is taken for the sphere. The
        // string records the order of drawing as well as the number of objects.
        for (const Object& o : r.objects) drawn += o.triangles.size() == 12 ? "box " : "sphere ";
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

// What makes a loop is a file that is still being read, not one that has been read before. A check
// that remembered finished files would lose the second wheel, and the second car with it.
TEST(InlineAcrossFormats, AFileInlinedTwiceSideBySideIsNoLoop) {
    // Inside a file read across versions, as well as at the top.
    TempFolder dir;
    dir.write("wheel.wrl", kVrml97 + std::string("Shape { geometry Box { } }"));
    dir.write("car.wrl", kVrml1 + std::string("Separator { Translation { translation 5 0 0 } WWWInline { name \"wheel.wrl\" } }\n"
                                               "Separator { Translation { translation -5 0 0 } WWWInline { name \"wheel.wrl\" } }\n"));
    const struct {
        std::string text;
        std::size_t wheels;
    } cases[] = {
        {kVrml97 + std::string("Inline { url \"car.wrl\" }"), 2},
        {kVrml97 + std::string("Inline { url \"car.wrl\" } Inline { url \"car.wrl\" }"), 4},
    };
    for (const auto& c : cases) {
        const SceneRead r = readBoth(c.text, dir.path());
        EXPECT_TRUE(r.warnings.empty()) << c.text << ": " << test::joined(r.warnings);
        ASSERT_EQ(r.objects.size(), c.wheels) << c.text;
        // The wheels are the same box moved to x = 5 and x = -5, so their first points are 10
        // apart whichever corner comes first. With two cars, objects 0 and 1 are still both from
        // the first.
        EXPECT_NEAR(r.objects[0].points[0][0] - r.objects[1].points[0][0], 10, 1e-5) << c.text;
    }
}

TEST(InlineAcrossFormats, AnErrorInTheInlinedFileStopsTheReadAtItsPlace) {
    TempFolder dir;
    dir.write("bad1.wrl", kVrml1 + std::string("Cube { width }"));
    dir.write("bad97.wrl", kVrml97 + std::string("Shape { geometry Box { size 1 } }"));
    const struct {
        std::string text;
        const char* error; // how the message ends: the place in the inlined file
    } cases[] = {
        {kVrml97 + std::string("\n\nInline { url \"bad1.wrl\" }"), "line 2, column 14: \"}\" where a number was expected"},
        {kVrml1 + std::string("\n\nWWWInline { name \"bad97.wrl\" }"),
         "line 2, column 31: \"}\" where a number was expected"},
    };
    for (const auto& c : cases) {
        const std::string error = test::errorOf(c.text, dir.path());
        EXPECT_TRUE(error.ends_with(c.error)) << error;
    }
}

// A file opened through an Inline of its own version counts as being read
// for the other version's reader too, so the way back into it is cut at once.
TEST(InlineAcrossFormats, ALoopEnteredThroughTheSameVersionDrawsEachFileOnce) {
    TempFolder dir;
    dir.write("a.wrl", kVrml97 + std::string("Shape { geometry Box { } }\nInline { url \"b.wrl\" }\n"));
    dir.write("b.wrl", kVrml1 + std::string("Sphere { }\nWWWInline { name \"a.wrl\" }\n"));
    dir.write("c.wrl", kVrml1 + std::string("WWWInline { name \"b.wrl\" }\n"));
    // In the first case a.wrl is opened by the VRML97 reader itself, then b.wrl by the other one,
    // which must already know of a.wrl; otherwise a second box would be drawn before the loop was
    // noticed. The second case does the same from the VRML 1.0 side, with c.wrl as one more step
    // before b.wrl.
    const struct {
        std::string text;
        const char* drawn;
    } cases[] = {
        {kVrml97 + std::string("Inline { url \"a.wrl\" }\n"), "box sphere "},
        {kVrml1 + std::string("WWWInline { name \"c.wrl\" }\n"), "sphere box "},
    };
    for (const auto& c : cases) {
        const SceneRead r = readBoth(c.text, dir.path());
        std::string drawn;
        for (const Object& o : r.objects) drawn += o.triangles.size() == 12 ? "box " : "sphere ";
        EXPECT_EQ(drawn, c.drawn) << c.text;
        ASSERT_EQ(r.warnings.size(), 1u) << test::joined(r.warnings);
        EXPECT_NE(r.warnings[0].find("includes itself"), std::string::npos) << r.warnings[0];
    }
}

// The other version's reader gives its errors and warnings the file's name.
TEST(InlineAcrossFormats, ErrorsAndWarningsInTheInlinedFileNameIt) {
    TempFolder dir;
    dir.write("bad1.wrl", kVrml1 + std::string("Cube { width }"));
    dir.write("bad97.wrl", kVrml97 + std::string("Shape { geometry Box { size 1 } }"));
    dir.write("odd1.wrl", kVrml1 + std::string("Foo { }"));
    dir.write("odd97.wrl", kVrml97 + std::string("Foo { }"));
    EXPECT_EQ(test::errorOf(kVrml97 + std::string("Inline { url \"bad1.wrl\" }"), dir.path()),
              "bad1.wrl: line 2, column 14: \"}\" where a number was expected");
    EXPECT_EQ(test::errorOf(kVrml1 + std::string("WWWInline { name \"bad97.wrl\" }"), dir.path()),
              "bad97.wrl: line 2, column 31: \"}\" where a number was expected");
    // Each warning is joined with a line end after it, so equality also shows that there was just
    // this one. Unlike an error, an unknown node does not end the read.
    EXPECT_EQ(test::joined(readBoth(kVrml97 + std::string("Inline { url \"odd1.wrl\" }"), dir.path()).warnings),
              "odd1.wrl: line 2, column 1: unknown node type Foo; skipped\n");
    EXPECT_EQ(test::joined(readBoth(kVrml1 + std::string("WWWInline { name \"odd97.wrl\" }"), dir.path()).warnings),
              "odd97.wrl: line 2, column 1: unknown node type Foo; skipped\n");
}

} // namespace
} // namespace wrml::scene
