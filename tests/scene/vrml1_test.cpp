// The VRML 1.0 reader through readScene: traversal state, bindings, winding,
// the errors that stop it and the warnings it gives on the way.
#include "formats/vrml/scene_context.h"
#include "scene_objects.h"
#include "engine/scene_reader.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wrml::scene {
namespace {

using test::Object;
using test::readBoth;
using test::SceneRead;
using test::TempFolder;

constexpr const char* kHeader = "#VRML V1.0 ascii\n";

// Puts the header before the body and gives the text to readBoth. The folder is where WWWInline
// names are looked up; without one, an inline that names a file is skipped with a warning. A
// SceneError is not caught here and reaches the test.
SceneRead read(const std::string& body, const std::optional<std::filesystem::path>& folder = std::nullopt) {
    return readBoth(kHeader + body, folder);
}

// Turns the SceneError of a failed read into its message, so that tables can compare text. A body
// that reads well gives "(no error)", which matches no expected message and so fails its case.
// Exceptions of other types pass through.
std::string errorOf(const std::string& body) {
    try {
        read(body);
    } catch (const SceneError& e) {
        return e.what();
    }
    return "(no error)";
}

// Each warning gets its own newline, so the expected strings end with one too, and no warnings
// give an empty string. Comparing the joined text checks count, order and wording at once.
std::string joined(const std::vector<std::string>& warnings) {
    std::string out;
    for (const auto& w : warnings) out += w + "\n";
    return out;
}

using Colour = std::array<float, 3>;

std::vector<Colour> coloursOf(const std::vector<Object>& objects) {
    std::vector<Colour> out;
    for (const auto& o : objects) out.push_back(o.colour);
    return out;
}

// The ASSERT keeps the loop within both vectors, but it leaves just this function: the calling
// test goes on. The tolerance is there because averages such as 2/3 are not exact in float.
void expectColours(const std::vector<Object>& objects, const std::vector<Colour>& expected) {
    const auto got = coloursOf(objects);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[i][c], expected[i][c], 1e-6) << "object " << i;
    }
}

// --- winding ---------------------------------------------------------------------------

// A unit cube written face by face, counter-clockwise seen from outside.
const std::string kCubeFaces =
    "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }\n"
    "IndexedFaceSet { coordIndex [ 0 3 2 1 -1  4 5 6 7 -1  0 1 5 4 -1  2 3 7 6 -1  1 2 6 5 -1  0 4 7 3 -1 ] }\n";
// The same cube with every face written the other way round.
const std::string kCubeFacesClockwise =
    "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }\n"
    "IndexedFaceSet { coordIndex [ 1 2 3 0 -1  7 6 5 4 -1  4 5 1 0 -1  6 7 3 2 -1  5 6 2 1 -1  3 7 4 0 -1 ] }\n";

// Looks at the sign of the signed volume: it is positive when the triangles turn counter-clockwise
// seen from outside and negative when they are all turned round. That keeps the test independent
// of how a shape is cut into triangles.
TEST(Vrml1Reader, ClosedShapesWindCounterClockwiseSeenFromOutside) {
    struct Case {
        const char* name;
        std::string body;
    };
    // Two things can turn a face round: a CLOCKWISE hint, which concerns faces written in the file
    // and leaves a Cube alone, and a transform that mirrors. Scale -1 1 1 and the matrix with -1
    // in its second row both have determinant -1. In the last case the two cancel: clockwise faces
    // mirrored in z already run counter-clockwise.
    const Case cases[] = {
        {"Cube", "Cube { width 1 height 2 depth 3 }"},
        {"Sphere", "Sphere { radius 2 }"},
        {"Cone", "Cone { bottomRadius 1 height 3 }"},
        {"Cylinder", "Cylinder { radius 1 height 3 }"},
        {"Cube after CLOCKWISE ShapeHints", "ShapeHints { vertexOrdering CLOCKWISE } Cube { }"},
        {"Cube mirrored by Scale", "Scale { scaleFactor -1 1 1 } Cube { }"},
        {"Cylinder mirrored by MatrixTransform",
         "MatrixTransform { matrix 1 0 0 0  0 -1 0 0  0 0 1 0  0 0 0 1 } Cylinder { }"},
        {"faces written counter-clockwise", kCubeFaces},
        {"faces as written under UNKNOWN_ORDERING", "ShapeHints { vertexOrdering UNKNOWN_ORDERING } " + kCubeFaces},
        {"faces written clockwise under CLOCKWISE",
         "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID } " + kCubeFacesClockwise},
        {"clockwise faces mirrored", "ShapeHints { vertexOrdering CLOCKWISE } Scale { scaleFactor 1 1 -1 } " +
                                         kCubeFacesClockwise},
    };
    for (const Case& c : cases) {
        const SceneRead r = read("Separator { " + c.body + " }");
        ASSERT_EQ(r.objects.size(), 1u) << c.name;
        EXPECT_GT(test::signedVolume6(r.objects[0]), 0) << c.name;
        EXPECT_TRUE(r.warnings.empty()) << c.name << ": " << joined(r.warnings);
    }
}

TEST(Vrml1Reader, ShapeHintsEndWithTheirSeparator) {
    // The cube after the Separator is written counter-clockwise. Were CLOCKWISE still in force
    // there, its faces would be turned round and the volume would come out negative.
    const SceneRead r = read("Separator { ShapeHints { vertexOrdering CLOCKWISE } } " + kCubeFaces);
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_GT(test::signedVolume6(r.objects[0]), 0);
}

TEST(Vrml1Reader, SphereAndCylinderTakeTheirSizes) {
    const SceneRead sphere = read("Sphere { radius 2.5 }");
    ASSERT_EQ(sphere.objects.size(), 1u);
    for (const auto& p : sphere.objects[0].points) {
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.5, 1e-5);
    }
    const SceneRead cylinder = read("Cylinder { radius 2 height 6 }");
    ASSERT_EQ(cylinder.objects.size(), 1u);
    // Height 6 is centred on the origin, so each point has y = 3 or y = -3 and lies on the rim, 2
    // from the y axis. A point in the middle of a cap would be at distance 0 and fail.
    for (const auto& p : cylinder.objects[0].points) {
        EXPECT_NEAR(std::hypot(p[0], p[2]), 2, 1e-5);
        EXPECT_NEAR(std::abs(p[1]), 3, 1e-6);
    }
}

TEST(Vrml1Reader, PartsChooseWhatIsDrawn) {
    // A disc of 32 corners without a middle point takes 32 - 2 = 30 triangles. The whole cone thus
    // has 32 + 30 = 62, the cylinder's two caps 60, and its side with one cap 64 + 30 = 94.
    struct Case {
        std::string node;
        std::size_t triangles;
    };
    // 32 segments around: a side of 32 (cone) or 64 (cylinder) triangles, a disc of 30.
    const Case cases[] = {
        {"Cone { }", 62},
        {"Cone { parts ALL }", 62},
        {"Cone { parts SIDES }", 32},
        {"Cone { parts (SIDES|BOTTOM) }", 62},
        {"Cone { parts ( BOTTOM ) }", 30},
        {"Cylinder { parts ( TOP | BOTTOM ) }", 60},
        {"Cylinder { parts SIDES }", 64},
        {"Cylinder { parts (SIDES | TOP) }", 94},
    };
    for (const Case& c : cases) {
        const SceneRead r = read(c.node);
        ASSERT_EQ(r.objects.size(), 1u) << c.node;
        EXPECT_EQ(r.objects[0].triangles.size(), c.triangles) << c.node;
        EXPECT_TRUE(r.warnings.empty()) << c.node << ": " << joined(r.warnings);
    }
}

// --- materials -------------------------------------------------------------------------

TEST(Vrml1Reader, FacesTakeTheirColoursAsTheBindingSays) {
    const Colour red{1, 0, 0}, blue{0, 0, 1}, grey{0.8f, 0.8f, 0.8f};
    // The mean of the corners red, blue, red has (1 + 0 + 1) / 3 = 2/3 red and 1/3 blue. A face is
    // drawn in one colour, so differing corner colours are averaged.
    const Colour moreRed{2.0f / 3, 0, 1.0f / 3}, moreBlue{1.0f / 3, 0, 2.0f / 3};
    struct Case {
        std::string binding;
        std::string materialIndex;
        std::vector<Colour> colours; // one object each, in first-use order
    };
    // Faces of the same colour share an object, and a material number beyond the list wraps round:
    // PER_FACE takes 0, 1 and 2 % 2 = 0, red again. [ 1 1 0 ] meets blue first, so the blue object
    // comes first. With PER_VERTEX_INDEXED and no materialIndex, the face 1 3 2 takes colours 1, 3
    // % 2 = 1 and 0: blue, blue, red, which is moreBlue.
    const Case cases[] = {
        {"DEFAULT", "", {red}},
        {"OVERALL", "[ 1 1 1 ]", {red}},
        // The third face comes round to the first colour again.
        {"PER_FACE", "", {red, blue}},
        {"PER_PART", "", {red, blue}},
        {"PER_FACE_INDEXED", "[ 1 1 0 ]", {blue, red}},
        {"PER_PART_INDEXED", "[ 1 0 1 ]", {blue, red}},
        {"PER_FACE_INDEXED", "", {red, blue}},
        // Corners 0..8 in turn: red blue red | blue red blue | red blue red.
        {"PER_VERTEX", "", {moreRed, moreBlue}},
        {"PER_VERTEX_INDEXED", "[ 1 1 1 -1 0 0 0 -1 1 1 1 -1 ]", {blue, red}},
        // Without materialIndex the coordinate indices pick the colours.
        {"PER_VERTEX_INDEXED", "", {moreRed, moreBlue}},
    };
    for (const Case& c : cases) {
        const std::string body =
            "Separator { Material { diffuseColor [ 1 0 0, 0 0 1 ] } MaterialBinding { value " + c.binding + " }\n"
            "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
            "IndexedFaceSet { coordIndex [ 0 1 2 -1 1 3 2 -1 0 1 3 -1 ] " +
            (c.materialIndex.empty() ? "" : "materialIndex " + c.materialIndex) + " } }";
        // The checks fail inside expectColours, so this trace is what tells which binding was
        // being read.
        SCOPED_TRACE(c.binding + " " + c.materialIndex);
        const SceneRead r = read(body);
        expectColours(r.objects, c.colours);
        EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
    }
    SCOPED_TRACE("no Material");
    expectColours(read(kCubeFaces).objects, {grey});
    // The second Material replaces the first as a whole: its absent diffuseColor means the default
    // grey, not the blue set before it.
    expectColours(read("Material { diffuseColor 0 0 1 } Material { } Cube { }").objects, {grey});
}

TEST(Vrml1Reader, PrimitivePartsTakeTheirOwnMaterials) {
    const Colour red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    const std::string materials = "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] } ";
    struct Case {
        std::string body;
        std::vector<Colour> colours;
    };
    // The cylinder's parts are numbered sides 0, top 1, bottom 2, the cone's sides 0, bottom 1. A
    // part keeps its number when others are left out, so a lone BOTTOM still takes colour 2, blue.
    // PER_FACE gives a cone the first colour all over.
    const Case cases[] = {
        {"MaterialBinding { value PER_PART } Cylinder { }", {red, green, blue}},
        {"MaterialBinding { value PER_PART_INDEXED } Cylinder { parts BOTTOM }", {blue}},
        {"MaterialBinding { value PER_PART } Cone { }", {red, green}},
        {"MaterialBinding { value PER_FACE } Cone { }", {red}},
        {"MaterialBinding { value PER_PART } Sphere { }", {red}},
        // Six faces, three colours: the last three faces come round again.
        {"MaterialBinding { value PER_FACE_INDEXED } Cube { }", {red, green, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        expectColours(read(materials + c.body).objects, c.colours);
    }
}

TEST(Vrml1Reader, MissingMaterialIndicesAreWarnedAndShownInTheFirst) {
    // Three faces but one index: face 0 takes colour 1, blue, and the other two fall back to
    // colour 0, red, counted in a single warning. Leaving materialIndex out altogether is another
    // case: the colours are then taken in turn, without a warning.
    const SceneRead r = read(
        "Material { diffuseColor [ 1 0 0, 0 0 1 ] } MaterialBinding { value PER_FACE_INDEXED }\n"
        "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
        "IndexedFaceSet { coordIndex [ 0 1 2 -1 0 1 2 -1 0 1 2 -1 ] materialIndex [ 1 ] }");
    expectColours(r.objects, {{0, 0, 1}, {1, 0, 0}});
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "line 4, column 1: IndexedFaceSet: 2 faces have no material index; "
                             "shown in the first material");
}

// --- state -----------------------------------------------------------------------------

TEST(Vrml1Reader, TransformsFollowTheirOrderInTheFile) {
    // Traced for (1, 0, 0): minus the center (1, 0, -1), scaled (2, 0, -2), turned (0, 2, -2),
    // plus the center (0, 2, -1), plus the translation (1, 4, 2). The third point is the center
    // itself, so the translation alone moves it. The face has no closing -1; the end of the list
    // ends it.
    const SceneRead r = read(
        "Coordinate3 { point [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
        "Transform { translation 1 2 3 rotation 0 0 1 1.5707963268 scaleFactor 2 2 2 center 0 0 1 }\n"
        "IndexedFaceSet { coordIndex [ 0 1 2 ] }");
    ASSERT_EQ(r.objects.size(), 1u);
    // Each point: minus the center, scaled by 2, turned a quarter about z, plus the center and the translation.
    const std::array<float, 3> expected[] = {{1, 4, 2}, {-1, 2, 2}, {1, 2, 4}};
    ASSERT_EQ(r.objects[0].points.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.objects[0].points[i][c], expected[i][c], 1e-5) << i;
    }
}

// --- warnings --------------------------------------------------------------------------

TEST(Vrml1Reader, UnknownNodesAndFieldsAreWarnedAndSkipped) {
    // The unknown node is skipped as a balanced whole: braces inside its strings are text and do
    // not close it, and the Cube within it is not drawn. An unknown field is skipped together with
    // its value, so the width and height after it still count.
    const SceneRead r = read(
        "Separator {\n"
        "  NewThing { fields [ SFFloat size, MFString names ] size 2 names [ \"a } b\", \"{\" ] Cube { } }\n"
        "  Cube { fields [ SFFloat width ] colour 1 0 0 width 4 }\n"
        "  Cube { shading ( FLAT | SMOOTH ) style SMOOTH height 6 }\n"
        "  USE Nothing\n"
        "}");
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_NEAR(r.objects[0].points[0][0], -2, 1e-6);
    EXPECT_NEAR(r.objects[1].points[0][1], -3, 1e-6);
    EXPECT_EQ(joined(r.warnings), "line 3, column 3: unknown node type NewThing; skipped\n"
                                  "line 4, column 35: Cube has no field colour; skipped\n"
                                  "line 5, column 10: Cube has no field shading; skipped\n"
                                  "line 5, column 36: Cube has no field style; skipped\n"
                                  "line 6, column 7: USE Nothing names no node defined before; skipped\n");
}

TEST(Vrml1Reader, NodesThatDrawNothingAreReadQuietlyButFacelessGeometryWarns) {
    // The image 2 1 3 has 2 x 1 pixels, so two more numbers belong to it before wrapS is a field
    // name again. A boolean may be written as 1. Line and point sets differ from the other nodes
    // here: they are geometry with nothing to show, and that is worth a warning.
    const SceneRead r = read(
        "Separator {\n"
        "  Normal { vector [ 0 0 1, 0 1 0 ] } NormalBinding { value PER_VERTEX }\n"
        "  Texture2 { filename \"wood.png\" image 2 1 3 0xFF0000 0x00FF00 wrapS CLAMP }\n"
        "  Texture2Transform { rotation 0.5 } TextureCoordinate2 { point [ 0 0, 1 0 ] }\n"
        "  PerspectiveCamera { position 0 0 10 heightAngle 0.78 } OrthographicCamera { height 3 }\n"
        "  DirectionalLight { on FALSE } PointLight { on 1 location 0 1 0 } SpotLight { cutOffAngle 0.5 }\n"
        "  Info { string \"by hand\" } FontStyle { style ( BOLD | ITALIC ) family SANS }\n"
        "  AsciiText { string [ \"one\", \"two\" ] justification CENTER }\n"
        "  WWWAnchor { name \"http://example.org/\" }\n"
        "  Coordinate3 { point [ 0 0 0, 1 0 0 ] }\n"
        "  IndexedLineSet { coordIndex [ 0 1 -1 ] }\n"
        "  PointSet { numPoints 2 }\n"
        "}");
    EXPECT_TRUE(r.objects.empty());
    EXPECT_EQ(joined(r.warnings), "line 12, column 3: IndexedLineSet has no faces; skipped\n"
                                  "line 13, column 3: PointSet has no faces; skipped\n");
}

TEST(Vrml1Reader, FacesThatCannotBeDrawnAreWarned) {
    struct Case {
        std::string body;
        std::string warnings;
        std::size_t triangles;
    };
    // With 3 points the valid indices are 0 to 2, so the face 0 1 5 is dropped and 0 1 2 stays.
    // Two corners make no face. Ten numbers are three points with the 7 left over. An unknown part
    // or binding does not stop the shape: the cone still gets its 32 side triangles.
    const Case cases[] = {
        {"IndexedFaceSet { coordIndex [ 0 1 2 ] }",
         "line 2, column 1: IndexedFaceSet has no Coordinate3 before it; skipped\n", 0},
        {"Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0 1 2 -1 0 1 5 ] }",
         "line 2, column 47: IndexedFaceSet: 1 face uses a coordinate index outside the 3 points of its "
         "Coordinate3; dropped\n",
         1},
        {"Coordinate3 { point [ 0 0 0, 1 0 0 ] } IndexedFaceSet { coordIndex [ 0 1 -1 ] }",
         "line 2, column 40: IndexedFaceSet has no faces; skipped\n", 0},
        {"MaterialBinding { value PER_SIDE } Cube { }",
         "line 2, column 1: MaterialBinding value PER_SIDE is unknown; DEFAULT used\n", 12},
        {"Cone { parts ( SIDES | TOP ) }", "line 2, column 1: Cone has no part TOP; ignored\n", 32},
        {"Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 7 ] } IndexedFaceSet { coordIndex [ 0 1 2 ] }",
         "line 2, column 23: 10 numbers do not make whole values of 3; the last value is dropped\n", 1},
    };
    for (const Case& c : cases) {
        const SceneRead r = read(c.body);
        EXPECT_EQ(joined(r.warnings), c.warnings) << c.body;
        std::size_t triangles = 0;
        for (const auto& o : r.objects) triangles += o.triangles.size();
        EXPECT_EQ(triangles, c.triangles) << c.body;
    }
}

// --- errors ----------------------------------------------------------------------------

TEST(Vrml1Reader, TextThatCannotBeReadNamesItsPlace) {
    struct Case {
        std::string body;
        std::string error;
    };
    // Columns count from 1. The end of the file is placed one past the last character, so 20
    // characters give column 21, while an open string is placed at its opening mark. Even in an
    // unknown node the brackets have to match: the "}" inside the open "[" does not close
    // NewThing.
    const Case cases[] = {
        {"Cube { width x }", "line 2, column 14: \"x\" where a number was expected"},
        {"Cube { width [ 2 ] }", "line 2, column 14: \"[\" where a number was expected"},
        {"Cube width 2", "line 2, column 6: \"width\" where \"{\" after the node type was expected"},
        {"Separator { Cube { }", "line 2, column 21: the end of the file where a field name or a node was expected"},
        {"Cube { } 5", "line 2, column 10: \"5\" where a node was expected"},
        {"Separator { [ ] }", "line 2, column 13: \"[\" where a field name or a node was expected"},
        {"Cube { ] }", "line 2, column 8: \"]\" where a field name was expected"},
        {"Cone { parts ( SIDES | BOTTOM }", "line 2, column 31: \"}\" where a name, \"|\" or \")\" was expected"},
        {"Cone { parts 3 }", "line 2, column 14: \"3\" where a name or \"(\" was expected"},
        {"PointLight { on maybe }", "line 2, column 17: \"maybe\" where TRUE or FALSE was expected"},
        {"MatrixTransform { matrix 1 0 0 0 }", "line 2, column 34: \"}\" where a number was expected"},
        {"Coordinate3 { point [ 0 0 0, 1 }", "line 2, column 32: \"}\" where a number or \"]\" was expected"},
        {"IndexedFaceSet { coordIndex [ 0 1.5 ] }", "line 2, column 33: \"1.5\" is not an integer"},
        {"MaterialBinding { value 3 }", "line 2, column 25: \"3\" where a name was expected"},
        {"Info { string }", "line 2, column 15: \"}\" where a string was expected"},
        {"DEF A { }", "line 2, column 7: \"{\" where a node type after DEF A was expected"},
        {"Texture2 { image 1 1 }", "line 2, column 22: \"}\" where the width, height and components of an "
                                   "image was expected"},
        {"Texture2 { image 100000 100000 1 }", "line 2, column 34: \"}\" where an image size that fits the file was expected"},
        {"NewThing { a [ 1 2 }", "line 2, column 21: the end of the file where \"}\" closing the node was expected"},
        {"Info { string \"open }", "line 2, column 15: string without its closing quotation mark"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.body), c.error) << c.body;
}

TEST(Vrml1Reader, NestingBeyondTheLimitIsAnError) {
    std::string deep;
    // This writes kMaxNesting + 1 groups, one to a line. Group i stands on line i + 2, after the
    // header, so the one too many, i = kMaxNesting, is on line kMaxNesting + 2.
    for (int i = 0; i <= kMaxNesting; ++i) deep += "Group {\n";
    deep += std::string(static_cast<std::size_t>(kMaxNesting) + 1, '}');
    EXPECT_EQ(errorOf(deep), "line " + std::to_string(kMaxNesting + 2) +
                                 ", column 1: nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    std::string fits;
    // One group fewer than the limit, and the Cube as the innermost level: exactly kMaxNesting
    // deep, which still has to be read.
    for (int i = 0; i < kMaxNesting - 1; ++i) fits += "Group {\n";
    fits += "Cube { }" + std::string(static_cast<std::size_t>(kMaxNesting) - 1, '}');
    EXPECT_EQ(read(fits).objects.size(), 1u);
}

// --- WWWInline -------------------------------------------------------------------------

TEST(Vrml1Reader, InlinesThatCannotBeDrawnAreWarnedAndSkipped) {
    TempFolder dir;
    dir.write("a.wrl", std::string(kHeader) + "Cube { } WWWInline { name \"b.wrl\" }");
    dir.write("b.wrl", std::string(kHeader) + "Sphere { } WWWInline { name \"a.wrl\" }");
    dir.write("new.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }");
    const SceneRead r = read(
        "WWWInline { name \"a.wrl\" }\n"
        "WWWInline { name \"missing.wrl\" }\n"
        "WWWInline { name \"new.wrl\" }\n"
        "WWWInline { name \"http://example.org/x.wrl\" }\n"
        "WWWInline { name \"\" }\n",
        dir.path());
    // a.wrl's cube and b.wrl's sphere once each; b.wrl's way back into a.wrl
    // is cut. new.wrl is VRML97, which its own reader reads.
    ASSERT_EQ(r.objects.size(), 3u);
    // Objects come in reading order: Cube, Sphere, Box. The first and the last have two triangles
    // to each of their six sides.
    EXPECT_EQ(r.objects[0].triangles.size(), 12u);
    EXPECT_EQ(r.objects[2].triangles.size(), 12u);
    // The empty name is passed over without a warning, and new.wrl gives none.
    ASSERT_EQ(r.warnings.size(), 3u) << joined(r.warnings);
    // A warning from an inlined file starts with that file's name, and its line and column count
    // within that file.
    EXPECT_EQ(r.warnings[0], "b.wrl: line 2, column 12: WWWInline \"a.wrl\" includes itself "
                             "(a.wrl -> b.wrl -> a.wrl); skipped");
    EXPECT_TRUE(r.warnings[1].starts_with("line 3, column 1: WWWInline skipped: ")) << r.warnings[1];
    EXPECT_NE(r.warnings[1].find("missing.wrl"), std::string::npos) << r.warnings[1];
    EXPECT_EQ(r.warnings[2], "line 5, column 1: WWWInline skipped: \"http://example.org/x.wrl\" is not a "
                             "relative local url");
}

TEST(Vrml1Reader, InlinedFileErrorsNameTheFile) {
    TempFolder dir;
    dir.write("bad.wrl", std::string(kHeader) + "Cube { width }");
    try {
        // Broken text in an inlined file ends the whole read, where a missing file is just skipped
        // with a warning. The place is the one inside bad.wrl, not that of the WWWInline.
        read("Separator { WWWInline { name \"bad.wrl\" } }", dir.path());
        // Without this, the test would pass when nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
        EXPECT_STREQ(e.what(), "bad.wrl: line 2, column 14: \"}\" where a number was expected");
    }
}

TEST(Vrml1Reader, TextWithoutAFolderHasNoInlines) {
    // With no folder there is nothing to look a relative name up from. The Cube after the inline
    // is still drawn.
    const SceneRead r = read("WWWInline { name \"part.wrl\" } Cube { }");
    EXPECT_EQ(r.objects.size(), 1u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_TRUE(r.warnings[0].starts_with("line 2, column 1: WWWInline skipped: text that was not opened"))
        << r.warnings[0];
}

} // namespace
} // namespace wrml::scene
