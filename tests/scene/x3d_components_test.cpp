// X3D's components and rules beyond VRML97's nodes, each in both encodings:
// CAD geometry, layers, UNIT statements, MatrixTransform, metadata that
// holds DEFs, and the fields later versions added.
#include "scene_objects.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace wrml::scene {
namespace {

using test::joined;
using test::readBoth;
using test::SceneRead;
using test::TempFolder;

std::string classicFile(const std::string& version, const std::string& head, const std::string& scene) {
    return "#X3D V" + version + " utf8\nPROFILE Immersive\n" + head + scene;
}

std::string xmlFile(const std::string& version, const std::string& head, const std::string& scene) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Immersive\" version=\"" + version +
           "\">\n<head>" + head + "</head>\n<Scene>\n" + scene + "</Scene>\n</X3D>\n";
}

// A warning without its place, which differs between the encodings.
std::vector<std::string> messages(const SceneRead& r) {
    std::vector<std::string> out;
    for (const std::string& w : r.warnings) {
        const std::size_t colon = w.find(": ");
        out.push_back(w.starts_with("line ") && colon != std::string::npos ? w.substr(colon + 2) : w);
    }
    return out;
}

std::vector<float> firstXs(const SceneRead& r) {
    std::vector<float> xs;
    // The test triangles have the same x at all three points, so the first x tells which triangle
    // was drawn and how far it was moved along x. at(0) throws for an object without points, so
    // such an object fails the test instead of being read out of bounds.
    for (const auto& o : r.objects) xs.push_back(o.points.at(0)[0]);
    return xs;
}

// A triangle at x = `at`, in a Shape of its own, in each encoding.
std::string classicTriangle(int at) {
    const std::string x = std::to_string(at);
    return "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] coord Coordinate { point [ " + x + " 0 0, " + x +
           " 1 0, " + x + " 0 1 ] } } }\n";
}
// The text has to begin with "<Shape": the CAD test inserts an attribute right after those six
// characters.
std::string xmlTriangle(int at) {
    const std::string x = std::to_string(at);
    return "<Shape><IndexedFaceSet coordIndex=\"0 1 2\"><Coordinate point=\"" + x + " 0 0, " + x + " 1 0, " + x +
           " 0 1\"/></IndexedFaceSet></Shape>\n";
}

// One scene written in both encodings, with what reading it should give. The warnings are kept
// apart because the encodings can word or order them differently. The name is a bare pointer, so
// the text it points to has to outlive the case.
struct BothCase {
    const char* name;
    std::string version;
    std::string classic, xml; // the scenes
    std::vector<float> xs;    // the first x of each object drawn, in order
    std::vector<std::string> classicWarnings, xmlWarnings;
};

// Reads the scene in both encodings and checks each against the expected values, then the two
// scripts against each other: the same scene has to give the same script, whichever way it was
// written. The x values are compared exactly, so they should be numbers that float holds exactly,
// such as small integers.
void expectBoth(const BothCase& c, const std::string& classicHead = "", const std::string& xmlHead = "") {
    const SceneRead classic = readBoth(classicFile(c.version, classicHead, c.classic));
    const SceneRead xml = readBoth(xmlFile(c.version, xmlHead, c.xml));
    EXPECT_EQ(firstXs(classic), c.xs) << c.name << " (classic)\n" << joined(classic.warnings);
    EXPECT_EQ(firstXs(xml), c.xs) << c.name << " (XML)\n" << joined(xml.warnings);
    EXPECT_EQ(classic.script, xml.script) << c.name;
    EXPECT_EQ(messages(classic), c.classicWarnings) << c.name;
    EXPECT_EQ(messages(xml), c.xmlWarnings) << c.name;
}

TEST(X3dComponents, LayersAreDrawnAsTheirOrderSays) {
    // Layer 1 holds x = 1, layer 2 x = 2; the scene's root outside the set, layer 0, x = 9.
    const auto set = [](const std::string& order) {
        // An empty order leaves the field out of the text in both encodings, so that case tests
        // the field's default. The expected values are left empty here and filled in by the loop
        // below.
        return BothCase{order.c_str(), "3.3",
                        classicTriangle(9) + "LayerSet { " + (order.empty() ? "" : "order [ " + order + " ] ") +
                            "layers [ Layer { children [ " + classicTriangle(1) + " ] } LayoutLayer { children [ " +
                            classicTriangle(2) + " ] } ] }\n",
                        xmlTriangle(9) + "<LayerSet" + (order.empty() ? "" : " order=\"" + order + "\"") +
                            "><Layer>" + xmlTriangle(1) + "</Layer><LayoutLayer>" + xmlTriangle(2) +
                            "</LayoutLayer></LayerSet>\n",
                        {}, {}, {}};
    };
    struct Order {
        std::string order;
        std::vector<float> xs;
        std::vector<std::string> warnings;
    };
    // The order is both a choice and a sequence: layers not named are not drawn, and the objects
    // come in the order of the names. In [ 2 2 1 2 ] the repeats of 2 add nothing. Numbers without
    // a layer are warned of one by one, and the valid ones beside them still count.
    const Order orders[] = {
        {"", {9}, {}}, // the default, [ 0 ]: only what lies outside the layers
        {"1", {1}, {}},
        {"2 1", {2, 1}, {}},
        {"0 2", {9, 2}, {}},
        {"2 2 1 2", {2, 1}, {}}, // drawn once each, where first named
        {"1 5 -1", {1},
         {"LayerSet order names layer 5, which it does not have; ignored",
          "LayerSet order names layer -1, which it does not have; ignored"}},
    };
    for (const Order& o : orders) {
        BothCase c = set(o.order);
        c.name = o.order.c_str();
        c.xs = o.xs;
        c.classicWarnings = c.xmlWarnings = o.warnings;
        expectBoth(c);
    }
}

TEST(X3dComponents, CadFacesHoldAShapeAnLodOrATransform) {
    // The part moves everything by 10, so the first face gives 10 + 1 = 11. The LOD shows its
    // first child, 10 + 2 = 12; its second would have given 60. The Transform adds its own 1: 10 +
    // 1 + 2 = 13. The empty face draws nothing and gives no warning. In XML each child names the
    // shape field by containerField.
    const BothCase c{"CAD", "3.3",
                     "CADAssembly { children [ CADPart { translation 10 0 0 rotation 0 0 1 0 children [\n"
                     "  CADFace { shape " + classicTriangle(1) + " }\n"
                     "  CADFace { shape LOD { children [ " + classicTriangle(2) + classicTriangle(50) + " ] } }\n"
                     "  CADFace { shape Transform { translation 1 0 0 children [ " + classicTriangle(2) + " ] } }\n"
                     "  CADFace { } ] } ] }\n",
                     "<CADAssembly><CADPart translation=\"10 0 0\" rotation=\"0 0 1 0\">\n"
                     "  <CADFace>" + std::string(xmlTriangle(1)).insert(6, " containerField=\"shape\"") + "</CADFace>\n"
                     "  <CADFace><LOD containerField=\"shape\">" + xmlTriangle(2) + xmlTriangle(50) + "</LOD></CADFace>\n"
                     "  <CADFace><Transform containerField=\"shape\" translation=\"1 0 0\">" + xmlTriangle(2) +
                     "</Transform></CADFace>\n  <CADFace/></CADPart></CADAssembly>\n",
                     {11, 12, 13}, {}, {}};
    expectBoth(c);
}

TEST(X3dComponents, MatrixTransformPlacesByItsColumnMajorMatrix) {
    // Turned a quarter about z (x -> y), then moved by (5, 6, 7).
    const std::string matrix = "0 1 0 0  -1 0 0 0  0 0 1 0  5 6 7 1";
    // The translation is the last group of four. For (1, 0, 0), x is 0 * 1 - 1 * 0 + 5 = 5. The
    // second matrix has 2 as its last number; dividing by it would bring x = 3 down to 1.5, but
    // the last row is read as 0 0 0 1, so x stays 3, with a warning.
    const BothCase c{"matrix", "3.3",
                     "MatrixTransform { matrix " + matrix + " children [ " + classicTriangle(1) + " ] }\n"
                     "MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2 children [ " + classicTriangle(3) + " ] }\n",
                     "<MatrixTransform matrix=\"" + matrix + "\">" + xmlTriangle(1) + "</MatrixTransform>\n"
                     "<MatrixTransform matrix=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2\">" + xmlTriangle(3) + "</MatrixTransform>\n",
                     {5, 3},
                     {"MatrixTransform matrix has a last row other than 0 0 0 1; read as 0 0 0 1"},
                     {"MatrixTransform matrix has a last row other than 0 0 0 1; read as 0 0 0 1"}};
    expectBoth(c);
    // expectBoth sees the first x alone, so the scene is read again for whole points. The second
    // point shows the direction of the turn, as its y ends up in x with the sign changed.
    const SceneRead r = readBoth(classicFile("3.3", "", c.classic));
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0].points[0], (std::array<float, 3>{5, 7, 7})); // (1, 0, 0) turned to (0, 1, 0), moved
    EXPECT_EQ(r.objects[0].points[1], (std::array<float, 3>{4, 7, 7})); // (1, 1, 0) to (-1, 1, 0)
}

TEST(X3dComponents, MetadataHoldsDefsAndRefusesOtherNodes) {
    // A refused node is not drawn where it stands, but its DEF name still counts: USE Kept draws
    // the triangle at 3 + 1 = 4, and USE Tri finds its empty Group without a warning. The Box
    // gives -1. Part draws its triangle at 5 although a metadata node comes first in its body.
    // Metadata at the top level draws nothing and is not warned of.
    const BothCase c{"metadata", "3.3",
                     "Group { metadata MetadataSet { value [ MetadataBoolean { value [ TRUE FALSE ] }\n"
                     "  MetadataDouble { value [ 1e300 2 ] } DEF Kept Transform { translation 3 0 0 children [ " +
                         classicTriangle(1) + " ] } ] } }\n"
                     "Shape { metadata DEF Tri Group { } geometry Box { } }\n"
                     "PROTO Part [ ] { MetadataString { value [ \"first\" ] } " + classicTriangle(5) + " }\n"
                     "Part { }\nUSE Kept\nGroup { children [ USE Tri ] }\nMetadataInteger { value [ 1 2 ] }\n",
                     "<Group><MetadataSet containerField=\"metadata\"><MetadataBoolean value=\"true false\" "
                     "containerField=\"value\"/>\n<MetadataDouble value=\"1e300 2\" containerField=\"value\"/>"
                     "<Transform DEF=\"Kept\" translation=\"3 0 0\">" + xmlTriangle(1) + "</Transform></MetadataSet></Group>\n"
                     "<Shape><Group DEF=\"Tri\" containerField=\"metadata\"/><Box/></Shape>\n"
                     "<ProtoDeclare name=\"Part\"><ProtoBody><MetadataString value='\"first\"'/>" + xmlTriangle(5) +
                     "</ProtoBody></ProtoDeclare>\n<ProtoInstance name=\"Part\"/>\n<Transform USE=\"Kept\"/>\n"
                     "<Group><Group USE=\"Tri\"/></Group>\n<MetadataInteger value=\"1 2\"/>\n",
                     {-1, 5, 4},
                     // Doubles are kept as floats; metadata's, beyond their range, are dropped without a word.
                     {"Transform in MetadataSet value, which holds metadata nodes only; skipped",
                      "Group in Shape metadata, which holds metadata nodes only; skipped"},
                     {"Transform in MetadataSet value, which holds metadata nodes only; skipped",
                      "Group in Shape metadata, which holds metadata nodes only; skipped"}};
    expectBoth(c);
}

TEST(X3dComponents, MetadataNestedDeepWithNothingInItThatMattersIsPassedOver) {
    std::string classic = "Transform { metadata ", xml = "<Transform>";
    // A hundred thousand levels have to be passed over without a nesting error or a warning, and
    // the children after them still read. In XML the outermost set relies on its default field,
    // while the inner ones name value themselves.
    for (int i = 0; i < 100000; ++i) {
        classic += "MetadataSet { value [ ";
        xml += i == 0 ? "<MetadataSet>" : "<MetadataSet containerField=\"value\">";
    }
    for (int i = 0; i < 100000; ++i) {
        classic += "] } ";
        xml += "</MetadataSet>";
    }
    classic += "children [ " + classicTriangle(1) + " ] }\n";
    xml += xmlTriangle(1) + "</Transform>\n";
    expectBoth({"deep", "3.3", classic, xml, {1}, {}, {}});
}

TEST(X3dComponents, FieldsOfLaterVersionsAreReadPastFromTheirVersionOn) {
    // The scene is made of fields that depend on the version, written among ordinary ones.
    // Whatever happens to them, the Box has to be drawn, which the single x of -1 shows in both
    // versions.
    const std::string classic = "DirectionalLight { global TRUE } PointLight { global FALSE shadows TRUE }\n"
                                "SpotLight { shadowIntensity 0.5 global TRUE }\n"
                                "Shape { castShadow FALSE appearance Appearance { material Material { diffuseColor 1 0 0\n"
                                "  normalTexture ImageTexture { url \"n.png\" } normalScale 2 diffuseTextureMapping \"uv\" } }\n"
                                "  geometry Box { } }\n";
    const std::string xml = "<DirectionalLight global=\"true\"/><PointLight global=\"false\" shadows=\"true\"/>\n"
                            "<SpotLight shadowIntensity=\"0.5\" global=\"true\"/>\n"
                            "<Shape castShadow=\"false\"><Appearance><Material diffuseColor=\"1 0 0\" normalScale=\"2\" "
                            "diffuseTextureMapping=\"uv\"><ImageTexture containerField=\"normalTexture\" url='\"n.png\"'/>"
                            "</Material></Appearance><Box/></Shape>\n";
    // The same text is read under 4.0 without a warning and under 3.3 with one for each field
    // unknown there. The 3.3 lists differ in order: the classic text meets normalTexture first, as
    // written, while in XML the attributes come before the child element, so normalTexture comes
    // last and names <ImageTexture>.
    expectBoth({"4.0", "4.0", classic, xml, {-1}, {}, {}});
    // Before 4.0 they are fields the node does not have; global is X3D's from 3.0 on.
    expectBoth({"3.3", "3.3", classic, xml, {-1},
                {"PointLight has no field shadows; skipped", "SpotLight has no field shadowIntensity; skipped",
                 "Shape has no field castShadow; skipped", "Material has no field normalTexture; skipped",
                 "Material has no field normalScale; skipped", "Material has no field diffuseTextureMapping; skipped"},
                {"PointLight has no field shadows; skipped", "SpotLight has no field shadowIntensity; skipped",
                 "Shape has no field castShadow; skipped", "Material has no field normalScale; skipped",
                 "Material has no field diffuseTextureMapping; skipped",
                 "Material has no field normalTexture for <ImageTexture>; skipped"}});
    // A file that names no version is X3D all the same.
    EXPECT_EQ(joined(readBoth("<X3D><Scene><PointLight global=\"true\"/></Scene></X3D>\n").warnings), "");
    // The same field on the same node is unknown in VRML97, so the language of the file decides,
    // not the node alone.
    EXPECT_EQ(readBoth("#VRML V2.0 utf8\nPointLight { global TRUE }\n").warnings,
              std::vector<std::string>{"line 2, column 14: PointLight has no field global; skipped"});
}

TEST(X3dComponents, UnknownNodesInAShapeOrAppearanceAreCalledUnknown) {
    // The warnings speak of unknown types, not of nodes in the wrong field. The Shape left without
    // geometry draws nothing and adds no warning of its own, and the triangle after it is drawn as
    // usual.
    const SceneRead r = readBoth(xmlFile("3.3", "", "<Shape><Appearance><LineProperties/><Material/></Appearance>"
                                                    "<NurbsPatchSurface/></Shape>\n" + xmlTriangle(1)));
    EXPECT_EQ(messages(r), (std::vector<std::string>{"unknown node type LineProperties; skipped",
                                                     "unknown node type NurbsPatchSurface; skipped"}));
    EXPECT_EQ(firstXs(r), std::vector<float>{1});
}

TEST(X3dComponents, AnUnclosedQuotationMarkInAnAttributeEndsWithIt) {
    TempFolder dir;
    dir.write("part.x3dv", classicFile("3.3", "", classicTriangle(4)));
    // In the second Inline the first url names no file, so the next one is tried, and the missing
    // file is not warned of once part.x3dv is found. Both warnings are the same, since the message
    // quotes the value from the unclosed string on and leaves out the complete one before it.
    const SceneRead r =
        readBoth(xmlFile("3.3", "", "<Inline url='\"part.x3dv'/>\n<Inline url='\"missing.x3dv\" \"part.x3dv'/>\n"),
                 dir.path());
    EXPECT_EQ(firstXs(r), (std::vector<float>{4, 4}));
    EXPECT_EQ(messages(r), (std::vector<std::string>{
                               "MFString value \"\"part.x3dv\" has no closing quotation mark; the string ends with the value",
                               "MFString value \"\"part.x3dv\" has no closing quotation mark; the string ends with the value"}));
}

// --- UNIT -----------------------------------------------------------------------------

TEST(X3dUnits, AnglesTurnIntoRadiansAndLengthsIntoMetresInBothEncodings) {
    // This is pi / 180, the radians in one degree, so 90 in the file means a quarter turn.
    const std::string degrees = "0.017453292519943295";
    // A PROTO's SFRotation takes the unit as a node's rotation does, its default and its instance's value.
    const BothCase c{"degrees and centimetres", "3.3",
                     "PROTO Turned [ initializeOnly SFRotation turn 0 0 1 90 initializeOnly MFNode parts [ ] ] {\n"
                     "  Transform { rotation IS turn children IS parts } }\n"
                     "Turned { parts [ " + classicTriangle(100) + " ] }\n"
                     "Turned { turn 0 0 1 180 parts [ " + classicTriangle(100) + " ] }\n"
                     "Transform { translation 200 0 0 children [ " + classicTriangle(0) + " ] }\n",
                     "<ProtoDeclare name=\"Turned\"><ProtoInterface>\n"
                     "<field name=\"turn\" type=\"SFRotation\" accessType=\"initializeOnly\" value=\"0 0 1 90\"/>\n"
                     "<field name=\"parts\" type=\"MFNode\" accessType=\"initializeOnly\"/></ProtoInterface>\n"
                     "<ProtoBody><Transform><IS><connect nodeField=\"rotation\" protoField=\"turn\"/>"
                     "<connect nodeField=\"children\" protoField=\"parts\"/></IS></Transform></ProtoBody></ProtoDeclare>\n"
                     "<ProtoInstance name=\"Turned\"><fieldValue name=\"parts\">" + xmlTriangle(100) + "</fieldValue></ProtoInstance>\n"
                     "<ProtoInstance name=\"Turned\"><fieldValue name=\"turn\" value=\"0 0 1 180\"/>"
                     "<fieldValue name=\"parts\">" + xmlTriangle(100) + "</fieldValue></ProtoInstance>\n"
                     "<Transform translation=\"200 0 0\">" + xmlTriangle(0) + "</Transform>\n",
                     {}, {}, {}};
    // The scenes are the same and the units stand in the heads: UNIT statements in one, unit
    // elements in the other. expectBoth is not used, as turned points come out near 0 and 1 rather
    // than exactly there and need a tolerance.
    const SceneRead classic = readBoth(classicFile(c.version, "UNIT angle degree " + degrees + "\nUNIT length cm 0.01\n", c.classic));
    const SceneRead xml = readBoth(xmlFile(c.version,
                                           "<unit category=\"angle\" name=\"degree\" conversionFactor=\"" + degrees + "\"/>"
                                           "<unit category=\"length\" name=\"cm\" conversionFactor=\"0.01\"/>", c.xml));
    EXPECT_EQ(classic.script, xml.script);
    EXPECT_EQ(joined(classic.warnings) + joined(xml.warnings), "");
    ASSERT_EQ(xml.objects.size(), 3u);
    // (100 cm, 0, 0) turned by 90 degrees is (0, 1 m, 0); by 180, (-1 m, 0, 0); moved by 200 cm, x = 2 m.
    EXPECT_NEAR(xml.objects[0].points[0][0], 0, 1e-6);
    EXPECT_NEAR(xml.objects[0].points[0][1], 1, 1e-6);
    EXPECT_NEAR(xml.objects[1].points[0][0], -1, 1e-6);
    EXPECT_NEAR(xml.objects[1].points[0][1], 0, 1e-6);
    // Both the translation and the points are lengths: 200 cm give x = 2, and the second point's y
    // of 1 cm gives 0.01.
    EXPECT_FLOAT_EQ(xml.objects[2].points[0][0], 2);
    EXPECT_FLOAT_EQ(xml.objects[2].points[1][1], 0.01f);
}

TEST(X3dUnits, AnInlinedFileIsConvertedIntoTheUnitsOfTheFileNamingIt) {
    TempFolder dir;
    // 1000 mm, 1 m in VRML97 (which has no units), and 1 m in XML under a kilometre file.
    dir.write("mm.x3dv", classicFile("3.3", "UNIT length millimetre 0.001\nUNIT angle degree 0.017453292519943295\n",
                                     "Transform { rotation 0 0 1 180 children [ " + classicTriangle(-1000) + " ] }\n"));
    dir.write("plain.wrl", "#VRML V2.0 utf8\n" + classicTriangle(1));
    // An inline inside an inlined file: the translation of 0.001 km is 1 m, and plain.wrl adds its
    // own 1 m, which makes the 2 expected below. Without a conversion, the 1 of plain.wrl would
    // count as a whole kilometre.
    dir.write("km.x3d", xmlFile("3.3", "<unit category=\"length\" name=\"km\" conversionFactor=\"1000\"/>",
                                "<Transform translation=\"0.001 0 0\"><Inline url='\"plain.wrl\"'/></Transform>\n"));
    const std::string inlines = "Inline { url \"mm.x3dv\" } Inline { url \"plain.wrl\" } Inline { url \"km.x3d\" }\n";
    // The outer file is read without a unit, in kilometres and in inches. It has no lengths of its
    // own, so its unit must not show in the result.
    for (const char* outerUnit : {"", "UNIT length km 1000\n", "UNIT length inch 0.0254\n"}) {
        const SceneRead r = readBoth(classicFile("3.3", outerUnit, inlines), dir.path());
        ASSERT_EQ(r.objects.size(), 3u) << outerUnit << joined(r.warnings);
        // Each file's own metre stays a metre, whatever the file naming it measures in.
        EXPECT_NEAR(r.objects[0].points[0][0], 1, 1e-5) << outerUnit;
        // The second point of mm.x3dv is (-1000, 1, 0). Half a turn makes it (1000, -1, 0) in
        // millimetres, so y is -0.001 m. This checks that the angle unit of the inlined file is
        // used as well as its length.
        EXPECT_NEAR(r.objects[0].points[1][1], -0.001, 1e-6) << outerUnit;
        EXPECT_NEAR(r.objects[1].points[0][0], 1, 1e-5) << outerUnit;
        EXPECT_NEAR(r.objects[2].points[0][0], 2, 1e-5) << outerUnit;
        EXPECT_EQ(joined(r.warnings), "") << outerUnit;
    }
}

TEST(X3dUnits, UnitsThatCannotBeTakenAreWarnedOfAndIgnored) {
    struct Case {
        std::string version, classicHead, xmlHead;
        std::vector<std::string> warnings;
    };
    const auto unit = [](const std::string& category, const std::string& name, const std::string& factor) {
        return "<unit category=\"" + category + "\" name=\"" + name + "\" conversionFactor=\"" + factor + "\"/>";
    };
    // Each case gives the same statement to both encodings, except the one with an empty
    // classicHead, which is for XML alone. When a category is given twice, the first one holds.
    // Mass and force are known categories, so they pass without a warning. Under 3.2 the unit is
    // used in spite of the warning, not ignored like the others.
    const Case cases[] = {
        {"3.3", "UNIT speed knot 0.514\n", unit("speed", "knot", "0.514"),
         {"UNIT speed knot: \"speed\" is none of angle, force, length and mass; ignored"}},
        {"3.3", "UNIT length nothing 0\n", unit("length", "nothing", "0"),
         {"UNIT length nothing: the conversion factor \"0\" is not a positive number; ignored"}},
        {"3.3", "UNIT length mirror -1\n", unit("length", "mirror", "-1"),
         {"UNIT length mirror: the conversion factor \"-1\" is not a positive number; ignored"}},
        {"3.3", "", unit("length", "vague", "about 2"),
         {"UNIT length vague: the conversion factor \"about 2\" is not a positive number; ignored"}},
        {"3.3", "UNIT length m 1\nUNIT length mm 0.001\n", unit("length", "m", "1") + unit("length", "mm", "0.001"),
         {"UNIT length mm: a second UNIT length; ignored"}},
        {"3.3", "UNIT mass gram 0.001\nUNIT force kN 1000\n", unit("mass", "gram", "0.001") + unit("force", "kN", "1000"),
         {}},
        {"3.2", "UNIT length m 1\n", unit("length", "m", "1"),
         {"UNIT length m: UNIT needs X3D 3.3 or later, and the file is 3.2; taken all the same"}},
    };
    for (const Case& c : cases) {
        const SceneRead classic = readBoth(classicFile(c.version, c.classicHead, classicTriangle(1)));
        const SceneRead xml = readBoth(xmlFile(c.version, c.xmlHead, xmlTriangle(1)));
        // The triangle has to stay at x = 1 in each case. A factor of 0 would bring it to 0, -1 to
        // the other side, and the second UNIT length to 0.001.
        EXPECT_EQ(firstXs(xml), std::vector<float>{1}) << c.xmlHead;
        // Without a classic head there is no statement to warn of, so neither the warnings nor the
        // scripts are compared.
        if (!c.classicHead.empty()) {
            EXPECT_EQ(messages(classic), c.warnings) << c.classicHead;
            EXPECT_EQ(classic.script, xml.script) << c.classicHead;
        }
        EXPECT_EQ(messages(xml), c.warnings) << c.xmlHead;
    }
    // In the classic encoding a UNIT belongs to the header.
    const SceneRead late = readBoth(classicFile("3.3", "", classicTriangle(1) + "UNIT length km 1000\n"));
    EXPECT_EQ(late.warnings, std::vector<std::string>{"line 4, column 6: UNIT length after the scene's first node or "
                                                      "declaration; ignored"});
    EXPECT_EQ(firstXs(late), std::vector<float>{1});
}

} // namespace
} // namespace wrml::scene
