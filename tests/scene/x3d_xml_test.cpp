// X3D's XML encoding: what it writes its own way (containerField, field
// values in attributes, protos as elements), X3D 4's materials in both
// encodings, Inlines across encodings, and XML that is broken or hostile.
#include "scene_objects.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrml::scene {
namespace {

using test::joined;
using test::readBoth;
using test::SceneRead;
using test::TempFolder;

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Interchange\" version=\"3.3\">\n";

std::string x3d(const std::string& scene) { return kXmlHead + "<Scene>\n" + scene + "</Scene>\n</X3D>\n"; }

// Wraps the text in the head and the Scene before reading it, so callers pass only what goes
// inside <Scene>. A folder is needed only where urls name files a test has written; the other
// tests leave it out.
SceneRead readXml(const std::string& scene, const std::optional<std::filesystem::path>& folder = std::nullopt) {
    return readBoth(x3d(scene), folder);
}

// Unlike readXml() this takes a whole document and adds nothing around it. That lets it be given
// text with a broken root or prolog, and means a caller with only a scene must wrap it in x3d()
// itself.
std::string errorOfXml(const std::string& text) { return test::errorOf(text); }

// A triangle at x = `at` in a Shape of its own, so that which are drawn shows.
std::string triangleAt(int at, const std::string& appearance = "") {
    // The number is an int so that it prints without decimals. All three corners share it as their
    // x, so a translation along x shows directly in firstXs(). The line break after </Shape>
    // counts too: whatever follows a triangle is one line further down in the expected positions.
    const std::string x = std::to_string(at);
    return "<Shape>" + appearance + "<IndexedFaceSet coordIndex=\"0 1 2\"><Coordinate point=\"" + x + " 0 0, " + x +
           " 1 0, " + x + " 0 1\"/></IndexedFaceSet></Shape>\n";
}

// One number for each object, in the order the reader gave them, so a comparison checks which
// shapes were drawn, how often and in what order. at() throws on an object without points instead
// of reading past its end.
std::vector<float> firstXs(const SceneRead& r) {
    std::vector<float> xs;
    for (const auto& o : r.objects) xs.push_back(o.points.at(0)[0]);
    return xs;
}

// Four drawn shapes are expected: T itself, T again through the USE as a child, the set whose
// containerFields spell out the defaults, and the Box. The proxy and the Box put in a field that
// Shape lacks must add nothing.
TEST(X3dXml, ContainerFieldsByDefaultByAttributeAndOnAUse) {
    const auto r = readXml("<Transform DEF=\"T\" translation=\"0 0 1\">" + triangleAt(1) + "</Transform>\n"
                           // A proxy collides and is never drawn; the same node USEd as a child is.
                           "<Collision><Transform USE=\"T\" containerField=\"proxy\"/>\n"
                           "  <Transform translation=\"10 0 0\"><Transform USE=\"T\" containerField=\"children\"/></Transform>\n"
                           "</Collision>\n"
                           "<Shape><IndexedFaceSet containerField=\"geometry\" coordIndex=\"0 1 2\">"
                           "<Coordinate containerField=\"coord\" point=\"3 0 0, 3 1 0, 3 0 1\"/></IndexedFaceSet></Shape>\n"
                           // A second geometry is warned of where it starts, the lines after it counted on.
                           "<Shape><Box/>\n<IndexedFaceSet coordIndex=\"0 1 2\">\n"
                           "<Coordinate point=\"0 0 0, 1 0 0, 0 1 0\"/></IndexedFaceSet></Shape>\n"
                           "<Shape><Box containerField=\"shape\"/></Shape>\n");
    // 11 is the triangle at 1 moved by the outer translation of 10, and -1 is the first corner of
    // a Box of the default size 2. A proxy wrongly drawn would put another 1 in the list.
    EXPECT_EQ(firstXs(r), (std::vector<float>{1, 11, 3, -1}));
    EXPECT_EQ(joined(r.warnings), "line 11, column 2: Shape geometry holds one node; <IndexedFaceSet> after the first skipped\n"
                                  "line 13, column 9: Shape has no field shape for <Box>; skipped\n");
}

// Holder gets its fields in three ways: by an attribute value, by child nodes inside fieldValue,
// and through Outer, whose body connects its own field to Holder's. The Shape in Holder's body has
// an appearance and no geometry, so it draws nothing and serves only to bind a node field and to
// connect one that does not exist.
TEST(X3dXml, ProtosTakeFieldValuesByValueAndByNodesAndBindThemWithIs) {
    const auto r = readXml(
        "<ProtoDeclare name=\"Holder\">\n"
        " <ProtoInterface>\n"
        "  <field name=\"at\" type=\"SFVec3f\" accessType=\"initializeOnly\" value=\"0 0 0\"/>\n"
        "  <field name=\"parts\" type=\"MFNode\" accessType=\"inputOutput\"/>\n"
        "  <field name=\"look\" type=\"SFNode\" accessType=\"initializeOnly\">"
        "<Appearance><Material diffuseColor=\"0 0 1\"/></Appearance></field>\n"
        "  <field name=\"moved\" type=\"SFTime\" accessType=\"outputOnly\"/>\n"
        " </ProtoInterface>\n"
        " <ProtoBody>\n"
        "  <Transform><IS><connect nodeField=\"translation\" protoField=\"at\"/>"
        "<connect nodeField=\"children\" protoField=\"parts\"/></IS></Transform>\n"
        "  <Shape><IS><connect nodeField=\"appearance\" protoField=\"look\"/>"
        "<connect nodeField=\"appearance\" protoField=\"nothing\"/></IS></Shape>\n"
        " </ProtoBody>\n"
        "</ProtoDeclare>\n"
        // A PROTO whose body instantiates the first, passing its own field on.
        "<ProtoDeclare name=\"Outer\">\n"
        " <ProtoInterface><field name=\"where\" type=\"SFVec3f\" accessType=\"initializeOnly\" value=\"5 0 0\"/></ProtoInterface>\n"
        " <ProtoBody><ProtoInstance name=\"Holder\"><IS><connect nodeField=\"at\" protoField=\"where\"/></IS>\n"
        "   <fieldValue name=\"parts\">" + triangleAt(1) + "</fieldValue></ProtoInstance></ProtoBody>\n"
        "</ProtoDeclare>\n"
        "<ProtoInstance name=\"Holder\">\n"
        "  <fieldValue name=\"at\" value=\"20 0 0\"/>\n"
        "  <fieldValue name=\"parts\">" + triangleAt(1) + triangleAt(2, "<Appearance><Material diffuseColor=\"1 0 0\"/></Appearance>") +
        "</fieldValue>\n"
        "  <fieldValue name=\"size\" value=\"3\"/>\n"
        "</ProtoInstance>\n"
        "<Group><ProtoInstance name=\"Outer\"/></Group>\n"
        "<ProtoInstance name=\"Missing\"/>\n");
    // The translation given for "at" is added to each part: 20 + 1 and 20 + 2 from the direct
    // instance, then 5 + 1 from Outer, where the default of "where" reaches Holder through IS.
    EXPECT_EQ(firstXs(r), (std::vector<float>{21, 22, 6}));
    ASSERT_EQ(r.objects.size(), 3u);
    // White is what a shape without an Appearance gets. The blue of "look" belongs to the Shape in
    // the proto's body and must not leak onto the parts; the second part keeps the red it brought
    // along.
    EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(r.objects[1].colour, (std::array<float, 3>{1, 0, 0}));
    // Holder is instantiated twice, once directly and once through Outer, yet the faulty connect
    // in its body is expected to be reported once, at its place in the declaration. The unknown
    // field and the missing proto are reported where they are used.
    EXPECT_EQ(joined(r.warnings),
              "line 13, column 66: PROTO Holder has no field nothing; ignored\n"
              "line 27, column 4: PROTO Holder has no field size; skipped\n"
              "line 30, column 2: ProtoInstance of Missing, which no ProtoDeclare or ExternProtoDeclare before it "
              "declares; skipped\n");
}

// Each declaration tries another way to the proto: a classic file, an XML file listed after one
// that does not exist, and an address on the web alone. The instances take the name of the local
// declaration, while the part after "#" picks the proto inside the file.
TEST(X3dXml, ExternProtosFindTheirProtoInEitherEncoding) {
    TempFolder dir;
    dir.write("lib.wrl", "#VRML V2.0 utf8\nPROTO Tri [ field SFFloat x 0 ] { Shape { geometry IndexedFaceSet {\n"
                         "  coord Coordinate { point [ 7 0 0, 7 1 0, 7 0 1 ] } coordIndex [ 0 1 2 ] } } }\n");
    dir.write("lib.x3d", x3d("<ProtoDeclare name=\"Tri\"><ProtoInterface>"
                             "<field name=\"at\" type=\"SFVec3f\" accessType=\"initializeOnly\" value=\"0 0 0\"/>"
                             "</ProtoInterface><ProtoBody><Transform><IS><connect nodeField=\"translation\" "
                             "protoField=\"at\"/></IS>" + triangleAt(8) + "</Transform></ProtoBody></ProtoDeclare>\n"));
    const auto r = readXml(
        "<ExternProtoDeclare name=\"Classic\" url='\"lib.wrl#Tri\" \"https://example.org/lib.wrl#Tri\"'>"
        "<field name=\"x\" type=\"SFFloat\" accessType=\"initializeOnly\"/></ExternProtoDeclare>\n"
        "<ExternProtoDeclare name=\"Xml\" url='\"missing.x3d#Tri\" \"lib.x3d#Tri\"'>"
        "<field name=\"at\" type=\"SFVec3f\" accessType=\"initializeOnly\"/></ExternProtoDeclare>\n"
        "<ExternProtoDeclare name=\"Web\" url='\"https://example.org/lib.x3d#Tri\"'/>\n"
        "<ProtoInstance name=\"Classic\"/>\n"
        "<ProtoInstance name=\"Xml\"><fieldValue name=\"at\" value=\"0 0 3\"/></ProtoInstance>\n"
        "<ProtoInstance name=\"Web\"/>\n",
        dir.path());
    // 7 comes from lib.wrl and 8 from lib.x3d, so the missing first url did not end the search.
    ASSERT_EQ(firstXs(r), (std::vector<float>{7, 8}));
    // The z of 3 is the "at" value given in this document, which has to reach the Transform inside
    // the other file's proto body.
    EXPECT_EQ(r.objects[1].points[0][2], 3.0f);
    // Only Web warns. A url that fails is passed over in silence as long as a later one in the
    // list works.
    ASSERT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.warnings[0], "line 9, column 2: Web skipped: EXTERNPROTO Web has no local file (none of its urls "
                             "names a local file)");
}

// The numbers of a Coordinate's point, written as `attribute` is.
struct ValueCase {
    // Put between the quotation marks as it stands, so it must already be escaped for XML: &#32;
    // and &amp; reach the reader as references.
    const char* attribute;
    std::vector<float> points; // the triangle's nine numbers, or empty where `message` is an error
    const char* message;       // the warning, or the error; "" for none
};

// The accepted spellings all have to give the same nine numbers, whether commas, line breaks,
// character references or the brackets of the classic encoding stand between or around them. A
// surplus number costs a warning, while one that cannot be read is an error, since the shape
// depends on it.
TEST(X3dXml, FieldValuesInAttributes) {
    const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const ValueCase cases[] = {
        {"0 0 0, 1 0 0, 0 1 0", tri, ""},
        {"0,0,0,1,0,0,0,1,0", tri, ""},
        {"0 0 0\n\t1 0 0\r\n  0 1 0", tri, ""},
        {"0&#32;0 0, 1 0 0,&#10;0 1 0", tri, ""},
        {"[ 0 0 0, 1 0 0, 0 1 0 ]", tri, ""},
        {"0 0 0, 1 0 0, 0 1 0, 5", tri, "line 6, column 22: 10 numbers do not make whole values of 3; the last value is dropped"},
        {"0 0 0, 1 x 0, 0 1 0", {}, "line 6, column 31: \"x\" where a number was expected"},
        {"0 0 0\n1 0 0\n0 1 e", {}, "line 8, column 5: \"e\" where a number was expected"},
        {"0 0 0, 1 0 0, 0 1 0 # a comment?", {}, "line 6, column 42: \"# a comment?\" where a number was expected"},
        {"0 0 0\n1 0 0 # a comment?\n0 1 0", {}, "line 7, column 7: \"# a comment?\n0 1 0\" where a number was expected"},
        {"0 0 0, 1 0 0, 0 1 0&amp;", {}, "line 6, column 22: \"0&\" is not a number"},
        {"[ 0 0 0", {}, "line 6, column 22: \"[ 0 0 0\" has a \"[\" without its \"]\""},
    };
    for (const ValueCase& c : cases) {
        const std::string scene = "<Shape>\n <IndexedFaceSet coordIndex=\"0 1 2\">\n  <Coordinate point=\"" +
                                  std::string(c.attribute) + "\"/></IndexedFaceSet></Shape>\n";
        // The value begins at line 6, column 22.
        if (c.points.empty()) {
            // Expected errors end their case here, because there are no objects to compare
            // afterwards.
            EXPECT_EQ(errorOfXml(x3d(scene)), c.message) << c.attribute;
            continue;
        }
        const auto r = readXml(scene);
        ASSERT_EQ(r.objects.size(), 1u) << c.attribute;
        std::vector<float> got;
        for (const auto& p : r.objects[0].points) got.insert(got.end(), p.begin(), p.end());
        EXPECT_EQ(got, c.points) << c.attribute;
        // joined() ends each warning with a line break, so one is added to an expected message,
        // but not to the empty string that stands for no warning.
        EXPECT_EQ(joined(r.warnings), *c.message ? std::string(c.message) + "\n" : "") << c.attribute;
    }
}

// How a bad value is treated depends on what it affects. A wrong ccw or translation would change
// the drawn result and is an error, while a wrong Viewpoint position is dropped with a warning and
// reading goes on.
TEST(X3dXml, BooleansStringsAndSingleValues) {
    // ccw false turns the triangle: its winding shows the value was read.
    const auto flipped = readXml("<Shape><IndexedFaceSet ccw=\"false\" coordIndex=\"0 1 2\">"
                                 "<Coordinate point=\"0 0 0, 1 0 0, 0 1 0\"/></IndexedFaceSet></Shape>\n");
    ASSERT_EQ(flipped.objects.size(), 1u);
    // The points run counter-clockwise seen from +Z, which would give a positive area. A negative
    // one shows that the triangle was turned round.
    EXPECT_LT(test::signedAreaXY2(flipped.objects[0]), 0);
    EXPECT_EQ(errorOfXml(x3d("<Shape><IndexedFaceSet ccw=\"no\"/></Shape>\n")),
              "line 4, column 29: \"no\" where true or false was expected");
    EXPECT_EQ(errorOfXml(x3d("<Transform translation=\"1 2\"/>\n")),
              "line 4, column 25: \"1 2\" holds 2 numbers where 3 were expected");
    // Where nothing drawn depends on a value, it is skipped with a word.
    const auto r = readXml("<Viewpoint position=\"a b c\" description='a \"quoted\" view'/>\n"
                           "<Transform speed=\"2\">" + triangleAt(1) + "</Transform>\n"
                           "<Anchor url=\"lone.wrl\" parameter='\"target=_blank\" \"x\"'>" + triangleAt(2) + "</Anchor>\n");
    EXPECT_EQ(firstXs(r), (std::vector<float>{1, 2}));
    // Positions differ by kind: a skipped field is placed at the attribute's name, as with column
    // 12 for "position", and a remark on a string at the start of its value, as with column 14 for
    // url. The Anchors' children are drawn whatever their url holds.
    EXPECT_EQ(joined(r.warnings),
              "line 4, column 12: Viewpoint position skipped: \"a\" where a number was expected\n"
              "line 5, column 12: Transform has no field speed; skipped\n"
              "line 7, column 14: MFString value \"lone.wrl\" is not in quotation marks; read as one string\n");
    // A last string left open ends with the value, as a browser reads it.
    const auto open = readXml("<Anchor url='\"a.wrl\" \"b.wrl' />\n" + triangleAt(3));
    EXPECT_EQ(firstXs(open), (std::vector<float>{3}));
    EXPECT_EQ(joined(open.warnings), "line 4, column 14: MFString value \"\"b.wrl\" has no closing quotation mark; "
                                     "the string ends with the value\n");
}

// The classic text declares X3D 4.0, while the XML head says 3.3; the new materials have to be
// accepted there too without a warning. Each pair must also give the same script, so the colour
// needs checking on the XML side only.
TEST(X3dXml, X3d4MaterialsGiveTheColourInBothEncodings) {
    const char* shapes[][2] = {
        {"<PhysicalMaterial baseColor=\"0 0.5 1\" metallic=\"0\"/>", "PhysicalMaterial { baseColor 0 0.5 1 metallic 0 }"},
        {"<UnlitMaterial emissiveColor=\"1 0.5 0\"/>", "UnlitMaterial { emissiveColor 1 0.5 0 }"},
        {"<PhysicalMaterial/>", "PhysicalMaterial { }"},
        {"<TwoSidedMaterial diffuseColor=\"0.25 0.25 0.25\" backDiffuseColor=\"1 0 0\"/>",
         "TwoSidedMaterial { diffuseColor 0.25 0.25 0.25 backDiffuseColor 1 0 0 }"},
    };
    // Runs parallel to the pairs above: entry i is the colour expected of pair i, so a new
    // material needs an entry in both. The bare PhysicalMaterial comes out white by default, and
    // the two-sided one takes its front colour, not backDiffuseColor.
    const std::array<float, 3> colours[] = {{0, 0.5f, 1}, {1, 0.5f, 0}, {1, 1, 1}, {0.25f, 0.25f, 0.25f}};
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        const auto xml = readXml("<Shape><Appearance>" + std::string(shapes[i][0]) + "</Appearance><Box/></Shape>\n");
        const auto classic = readBoth("#X3D V4.0 utf8\nPROFILE Interchange\nShape { appearance Appearance { material " +
                                      std::string(shapes[i][1]) + " } geometry Box { } }\n");
        ASSERT_EQ(xml.objects.size(), 1u) << shapes[i][0];
        EXPECT_EQ(xml.objects[0].colour, colours[i]) << shapes[i][0];
        EXPECT_EQ(classic.script, xml.script) << shapes[i][1];
        EXPECT_EQ(joined(xml.warnings) + joined(classic.warnings), "") << shapes[i][0];
    }
}

// Four points give two triangles either way. The fan shares its first point: 0 1 2 and 0 2 3. In
// the strip the second triangle, taken as written, would run 1 2 3 from (1,0) over (0,1) to (1,1),
// which is clockwise, so its order must be changed to face the same way as the first.
TEST(X3dXml, FanAndStripSetsWithoutAnIndexInBothEncodings) {
    const auto xml = readXml("<Shape><TriangleFanSet fanCount=\"4\"><Coordinate point=\"0 0 0, 1 0 0, 1 1 0, 0 1 0\"/>"
                             "</TriangleFanSet></Shape>\n<Shape><TriangleStripSet stripCount=\"4\">"
                             "<Coordinate point=\"0 0 1, 1 0 1, 0 1 1, 1 1 1\"/></TriangleStripSet></Shape>\n");
    const auto classic = readBoth("#X3D V3.3 utf8\nPROFILE Interchange\n"
                                  "Shape { geometry TriangleFanSet { fanCount 4 coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } } }\n"
                                  "Shape { geometry TriangleStripSet { stripCount [ 4 ] coord Coordinate { point [ 0 0 1, 1 0 1, 0 1 1, 1 1 1 ] } } }\n");
    ASSERT_EQ(xml.objects.size(), 2u) << joined(xml.warnings);
    for (const auto& o : xml.objects) {
        EXPECT_EQ(o.triangles.size(), 2u);
        EXPECT_GT(test::signedAreaXY2(o), 0); // both wound counter-clockwise seen from +Z
    }
    // The classic text writes fanCount without brackets and stripCount with them. Both are legal
    // for a field of many values, and both must match the XML attributes.
    EXPECT_EQ(classic.script, xml.script);
    EXPECT_EQ(joined(xml.warnings) + joined(classic.warnings), "");
}

// Colours are given per face, and each of the two faces becomes an object of its own, because an
// object carries one colour. The fourth number of each colour is the alpha, which must be stepped
// over: read in threes, the second colour would begin at 0.5.
TEST(X3dXml, ColoursWithAlphaColourFacesInBothEncodings) {
    const auto xml = readXml("<Shape><IndexedFaceSet colorPerVertex=\"false\" coordIndex=\"0 1 2 -1 0 2 3 -1\" "
                             "colorIndex=\"1 0\"><Coordinate point=\"0 0 0, 1 0 0, 1 1 0, 0 1 0\"/>"
                             "<ColorRGBA color=\"1 0 0 0.5, 0 0 1 1\"/></IndexedFaceSet></Shape>\n");
    const auto classic = readBoth("#X3D V3.3 utf8\nPROFILE Interchange\nShape { geometry IndexedFaceSet {\n"
                                  "  colorPerVertex FALSE coordIndex [ 0 1 2 -1 0 2 3 -1 ] colorIndex [ 1 0 ]\n"
                                  "  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                                  "  color ColorRGBA { color [ 1 0 0 0.5, 0 0 1 1 ] } } }\n");
    ASSERT_EQ(xml.objects.size(), 2u) << joined(xml.warnings);
    // colorIndex is "1 0", so the first face takes the second colour, blue, and the second face
    // takes red. Were the index ignored, the two would be swapped.
    EXPECT_EQ(xml.objects[0].colour, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(xml.objects[1].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(classic.script, xml.script);
    EXPECT_EQ(joined(xml.warnings) + joined(classic.warnings), "");
}

// The three parts hold the same kind of triangle at x = 1, 2 and 3, one in each encoding, so the
// numbers tell which file was reached. The main files then nest them, going from XML to classic
// and back.
TEST(X3dXml, InlinesReachAcrossEncodingsAndTheirLoopsAreCut) {
    TempFolder dir;
    dir.write("part.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 1 0 0, 1 1 0, 1 0 1 ] } coordIndex [ 0 1 2 ] } }\n");
    dir.write("part.x3dv", "#X3D V3.3 utf8\nPROFILE Interchange\nSwitch { whichChoice 0 children [ Shape { geometry IndexedFaceSet {\n"
                           "  coord Coordinate { point [ 2 0 0, 2 1 0, 2 0 1 ] } coordIndex [ 0 1 2 ] } } ] }\n");
    dir.write("part.x3d", x3d(triangleAt(3)));
    dir.write("main.x3d", x3d("<Inline url='\"part.wrl\"'/><Inline url='\"part.x3dv\"'/><Inline url='\"part.x3d\"'/>\n"));
    dir.write("main.wrl", "#VRML V2.0 utf8\nInline { url \"part.x3d\" }\nInline { url \"main.x3d\" }\n");
    // a.x3d -> b.wrl -> a.x3d
    dir.write("a.x3d", x3d(triangleAt(4) + "<Inline url='\"b.wrl\"'/>\n"));
    dir.write("b.wrl", "#VRML V2.0 utf8\nInline { url \"a.x3d\" }\n");
    // The document read here is not one of the files: it only inlines main.x3d, which in turn
    // pulls in the three parts in the order written.
    EXPECT_EQ(firstXs(readBoth(x3d("<Inline url='\"main.x3d\"'/>"), dir.path())), (std::vector<float>{1, 2, 3}));
    // part.x3d is reached twice, directly and through main.x3d, and is drawn both times. Repeating
    // a file is allowed; only a file that is still being read further up the chain counts as a
    // loop.
    EXPECT_EQ(firstXs(readBoth("#VRML V2.0 utf8\nInline { url \"main.wrl\" }\n", dir.path())),
              (std::vector<float>{3, 1, 2, 3}));
    // a.x3d is read once and gives its triangle, b.wrl is opened from it, and the Inline leading
    // back to a.x3d is skipped. The warning has to name b.wrl, the file holding the skipped
    // Inline, and a.x3d, which it asked for.
    const auto loop = readBoth(x3d("<Inline url='\"a.x3d\"'/>"), dir.path());
    EXPECT_EQ(firstXs(loop), (std::vector<float>{4}));
    ASSERT_EQ(loop.warnings.size(), 1u) << joined(loop.warnings);
    EXPECT_NE(loop.warnings[0].find("b.wrl: line 2, column 1: Inline skipped: "), std::string::npos) << loop.warnings[0];
    EXPECT_NE(loop.warnings[0].find("a.x3d"), std::string::npos) << loop.warnings[0];
}

// Each case either stops with the exact error or is read to the end with one object left and the
// given first warning. Later warnings are not compared, as in the case of the misplaced field
// elements, where the fieldValue after the field goes unchecked.
TEST(X3dXml, BrokenAndHostileXmlGivesAPlacedErrorOrWarning) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;   // "" when it reads
        const char* warning; // the first warning, "" for none
    };
    // Each entity stands for ten of the one before: lol1 is ten times lol, so lol9 would unfold to
    // 10^9 copies, three thousand million characters. The test can only finish if the reader
    // leaves them unexpanded.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE X3D [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        laughs += " <!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<X3D><Scene><WorldInfo title=\"&lol9;\"/>" + triangleAt(1) + "</Scene></X3D>\n";
    // All of it stands on one line, so the column tells how deep the reader got. "<X3D><Scene>"
    // takes 12 characters and each <Group> takes 7; after 1000 groups the next name begins at 12 +
    // 7000 + 2 = 7014, the column expected below.
    const std::string deep = "<X3D><Scene>" + [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "<Group>";
        for (int i = 0; i < 100000; ++i) s += "</Group>";
        return s;
    }() + "</Scene></X3D>";
    // An undeclared expansion is an error where the value shapes the geometry, as in the Box size,
    // and is let pass in a WorldInfo title, leaving only the DOCTYPE's warning. In the case that
    // is not UTF-8, columns count bytes: the lone \xE9 takes up one, and the name with \xFF is
    // repeated unchanged in the warning.
    const Case cases[] = {
        {"tags that do not match", x3d("<Shape><Box></Shape>\n"), "line 4, column 15: not well-formed XML: start-end tags mismatch", ""},
        {"a cut attribute", x3d("<Box size=\"1 2 3/>\n"), "line 4, column 12: not well-formed XML: error parsing element attribute", ""},
        {"no element", "<?xml version=\"1.0\"?>\n", "line 1, column 1: no X3D element in the text", ""},
        {"another root", "<?xml version=\"1.0\"?>\n<COLLADA><Scene/></COLLADA>\n",
         "line 2, column 2: <COLLADA> where the root element <X3D> was expected", ""},
        {"an external entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE X3D [ <!ENTITY secret SYSTEM \"/etc/hostname\"> ]>\n"
                               "<X3D><Scene><Shape><Box size=\"&secret;\"/></Shape></Scene></X3D>\n",
         "line 3, column 31: entity &secret; is not expanded (only XML's own and character references are)", ""},
        {"an external entity in a string", "<?xml version=\"1.0\"?>\n<!DOCTYPE X3D [ <!ENTITY secret SYSTEM \"/etc/hostname\"> ]>\n"
                               "<X3D><Scene><WorldInfo title=\"&secret;\"/>" + triangleAt(1) + "</Scene></X3D>\n",
         "", "line 2, column 17: the DOCTYPE declares entities, which are not expanded and open no file"},
        {"a billion laughs", laughs, "", "line 3, column 2: the DOCTYPE declares entities, which are not expanded and open no file"},
        {"nesting 100 000 deep", deep, "line 1, column 7014: nesting deeper than 1000 levels", ""},
        {"bytes that are not UTF-8", x3d("<WorldInfo title=\"caf\xE9\"/><Shape\xFF><Box/></Shape\xFF>\n" + triangleAt(1)), "",
         "line 4, column 27: unknown node type Shape\xFF; skipped"},
        {"a lone element after the root", x3d(triangleAt(1)) + "<X3D/>\n", "", "line 7, column 2: <X3D> after <X3D>; skipped"},
        {"an element X3D has no place for", kXmlHead + "<Scene>" + triangleAt(1) + "</Scene><Scene/></X3D>", "",
         "line 4, column 10: <Scene> in <X3D>, where only <head> and one <Scene> belong; skipped"},
        {"field elements out of place", x3d("<Group><field name=\"x\"/><fieldValue/></Group>" + triangleAt(1)), "",
         "line 4, column 9: <field> out of place; skipped"},
    };
    for (const Case& c : cases) {
        // A case with an error text never reaches the checks on objects and warnings, so its
        // warning is left empty.
        if (*c.error) {
            EXPECT_EQ(errorOfXml(c.text), c.error) << c.name;
            continue;
        }
        const auto r = readBoth(c.text);
        EXPECT_EQ(r.objects.size(), 1u) << c.name;
        ASSERT_FALSE(r.warnings.empty()) << c.name;
        EXPECT_EQ(r.warnings[0], c.warning) << c.name;
    }
}

// Whatever draws nothing (head, sensor, metadata, ROUTE and Script) must leave no trace. The CDATA
// section holds a bare "<" and "&&", which would not be well-formed anywhere else in the element.
TEST(X3dXml, HeadAndEventsAreReadPastAsTheClassicReaderReadsThem) {
    // The same scene in both encodings, with what each passes over, gives one script and no warning.
    const auto xml = readBoth(kXmlHead +
                              "<head><component name=\"Geometry3D\" level=\"2\"/><meta name=\"a\" content=\"b\"/>"
                              "<unit category=\"length\" name=\"inch\" conversionFactor=\"0.0254\"/></head>\n"
                              "<Scene><TimeSensor DEF=\"Clock\" loop=\"true\"/>\n"
                              "<Transform DEF=\"Spin\"><MetadataFloat name=\"m\" value=\"1\"/>" + triangleAt(1) +
                              "</Transform>\n<ROUTE fromNode=\"Clock\" fromField=\"fraction_changed\" toNode=\"Spin\" "
                              "toField=\"set_rotation\"/>\n"
                              "<Script DEF=\"S\" url='\"ecmascript: function f() { }\"'><field name=\"a\" type=\"SFFloat\" "
                              "accessType=\"inputOnly\"/><![CDATA[ecmascript: if (a < b && \"x\") { }]]></Script>\n"
                              "</Scene></X3D>\n");
    // No Script appears on this side. Equal scripts therefore also show that the XML one, with its
    // field and its code, added nothing to the output.
    const auto classic = readBoth("#X3D V3.3 utf8\nPROFILE Interchange\nCOMPONENT Geometry3D:2\nMETA \"a\" \"b\"\n"
                                  "UNIT length inch 0.0254\nDEF Clock TimeSensor { loop TRUE }\n"
                                  "DEF Spin Transform { metadata MetadataFloat { name \"m\" value 1 } children [\n"
                                  "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 0 0, 1 1 0, 1 0 1 ] } "
                                  "coordIndex [ 0 1 2 ] } } ] }\nROUTE Clock.fraction_changed TO Spin.set_rotation\n");
    EXPECT_EQ(joined(xml.warnings), "");
    EXPECT_EQ(joined(classic.warnings), "");
    EXPECT_EQ(xml.script, classic.script);
    EXPECT_EQ(xml.objects.size(), 1u);
}

} // namespace
} // namespace wrml::scene
