// Wavefront OBJ: the same faces, split, wound and coloured as the same model
// in VRML97 gives them, its materials from the .mtl files it names, and the
// files it cannot read named by place.
#include "scene_objects.h"
#include "temp_folder.h"

#include "formats/obj/obj_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrml::scene {
namespace {

using test::errorOf;
using test::joined;
using test::readBoth;
using test::SceneRead;

// A square and a concave L, on z = 0.
const std::string kPoints =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 4 0 0\nv 4 1 0\nv 3 1 0\nv 3 3 0\nv 2 3 0\n";
const char* kVrmlPoints = "0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 4 0 0, 4 1 0, 3 1 0, 3 3 0, 2 3 0";

std::string shape(const std::string& faceSet, const std::string& appearance = "") {
    return "Shape { " + appearance + " geometry IndexedFaceSet { coord Coordinate { point [ " +
           std::string(kVrmlPoints) + " ] } " + faceSet + " } }\n";
}
std::string vrml(const std::string& shapes) {
    return "#VRML V2.0 utf8\n" + shapes;
}
std::string material(const char* rgb) {
    return "appearance Appearance { material Material { diffuseColor " + std::string(rgb) + " } }";
}

const std::string kBoth = "coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ]";

TEST(Obj, FacesAreTheSameModelsInVrml) {
    const struct {
        const char* name;
        std::string obj, vrml;
        std::vector<std::string> warnings;
    } cases[] = {
        {"plain", kPoints + "f 1 2 3 4\nf 5 6 7 8 9 10\n", vrml(shape(kBoth)), {}},
        {"every corner form",
         kPoints + "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nf 1/1 2/2 3/3 4/1\nf 5//1 6//1 7/1/1 8/2/1 "
                   "9/3/1 10/1/1\n",
         vrml(shape(kBoth)),
         {}},
        {"relative corners, counted back from the points given so far",
         kPoints.substr(0, 32) + "f -4 -3/1 -2//1 -1/1/1\n" + kPoints.substr(32) +
             "f -6 -5 -4 -3 -2 -1\n",
         vrml(shape(kBoth)),
         {}},
        {"lines continued by a backslash",
         "v 0 0 0\nv 1 \\\n 0 0\nv 1 1\\\r\n 0\nv 0 1 0 # the last of the square \\\n" +
             kPoints.substr(32) + "f 1 2 \\\n  3 4\nf 5 6 7 8\\\r\n 9 10\n",
         vrml(shape(kBoth)),
         {}},
        {"lone CR line breaks, tabs, comments and blank lines",
         "# made by hand\r\r" + kPoints.substr(0, 32) + "\t\r" + kPoints.substr(32) +
             "f\t1 2 3 4 # the square\rf 5 6 7 8 9 10",
         vrml(shape(kBoth)),
         {}},
        {"w after x y z",
         "v 0 0 0 1\nv 1 0 0 1\nv 1 1 0 0.5\nv 0 1 0 1\n" + kPoints.substr(32) +
             "f 1 2 3 4\nf 5 6 7 8 9 10\n",
         vrml(shape(kBoth)),
         {}},
        {"colours per point, averaged over each face",
         "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 1 1 0 0 0 1\nv 0 1 0 0 0 1\n" + kPoints.substr(32) +
             "f 1 2 3 4\nf 5 6 7 8 9 10\n",
         vrml(shape("coordIndex [ 0 1 2 3 -1 ] colorPerVertex FALSE color Color { color [ 0.5 0 "
                    "0.5 ] }") +
              shape("coordIndex [ 4 5 6 7 8 9 -1 ]")),
         {"line 1, column 9: its colours per point are averaged over each face"}},
        {"objects and groups: one object each, none for an empty one",
         "g empty\n" + kPoints + "o first\nf 1 2 3 4\ng\ng second\ns 1\nf 5 6 7 8 9 10\no\n",
         vrml(shape("coordIndex [ 0 1 2 3 -1 ]") + shape("coordIndex [ 4 5 6 7 8 9 -1 ]")),
         {}},
        {"faces of too few corners",
         kPoints + "f 1 2\nf 1 2 3 4\nf 5 6 7 8 9 10\nf 3\n",
         vrml(shape(kBoth)),
         {"line 11, column 1: 2 faces have fewer than three corners; skipped"}},
    };
    for (const auto& c : cases) {
        const SceneRead obj = readBoth(c.obj);
        const SceneRead reference = readBoth(c.vrml);
        EXPECT_FALSE(obj.objects.empty()) << c.name;
        EXPECT_EQ(obj.script, reference.script) << c.name;
        EXPECT_EQ(obj.warnings, c.warnings) << c.name;
    }
}

TEST(Obj, MaterialsComeFromEveryLibraryNamed) {
    test::TempFolder dir;
    dir.write("a.mtl", "# two of them\nnewmtl red\nKd 1 0 0\nKs 1 1 1\nnewmtl grey\nKd 0.25\n");
    dir.write("sub/b b.mtl", "newmtl blue\r\n  Kd 0 0 1\r\n");
    dir.write("c.mtl", "newmtl green\nKd 0 1 0\nnewmtl no colour\nNs 10\n");
    const std::string obj = "mtllib a.mtl c.mtl\n" + kPoints +
                            "usemtl red\nf 1 2 3 4\nusemtl blue\nf 5 6 7 8 9 10\n"
                            "g again\nusemtl green\nf 1 2 3 4\nusemtl grey\nf 5 6 7 8 9 10\nusemtl "
                            "no colour\nf 1 2 3 4\n"
                            "mtllib sub/b b.mtl\n"; // after its material is used
    const SceneRead r = readBoth(obj, dir.path());
    const SceneRead reference =
        readBoth(vrml(shape("coordIndex [ 0 1 2 3 -1 ]", material("1 0 0")) +
                      shape("coordIndex [ 4 5 6 7 8 9 -1 ]", material("0 0 1")) +
                      shape("coordIndex [ 0 1 2 3 -1 ]", material("0 1 0")) +
                      shape("coordIndex [ 4 5 6 7 8 9 -1 ]", material("0.25 0.25 0.25")) +
                      shape("coordIndex [ 0 1 2 3 -1 ]", material("0.8 0.8 0.8"))));
    EXPECT_EQ(r.script, reference.script);
    EXPECT_EQ(joined(r.warnings), "");

    // "b b.mtl b.mtl" is three names where no file has the whole line's
    // name, and one library named twice is read once.
    dir.write("b.mtl", "newmtl blue\nKd 0 0 1\n");
    const SceneRead two =
        readBoth("mtllib b b.mtl b.mtl\n" + kPoints + "usemtl blue\nf 1 2 3\n", dir.path());
    ASSERT_EQ(two.objects.size(), 1u);
    EXPECT_EQ(two.objects[0].colour, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(
        joined(two.warnings),
        "line 1, column 8: material library \"b\" is missing; its materials are drawn grey\n");
}

TEST(Obj, AMaterialWinsOverColoursPerPoint) {
    test::TempFolder dir;
    dir.write("m.mtl", "newmtl red\nKd 1 0 0\n");
    const SceneRead r = readBoth("mtllib m.mtl\nv 0 0 0 0 1 0\nv 1 0 0 0 1 0\nv 0 1 0 0 1 0\n"
                                 "f 1 2 3\nusemtl red\nf 1 3 2\nusemtl gone\nf 1 2 3\n",
                                 dir.path());
    ASSERT_EQ(r.objects.size(), 3u);
    EXPECT_EQ(r.objects[0].colour,
              (std::array<float, 3>{0, 1, 0})); // no material: the points' colour
    EXPECT_EQ(r.objects[1].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(r.objects[2].colour, (std::array<float, 3>{0, 1, 0})); // a material not found
    EXPECT_EQ(joined(r.warnings),
              "line 8, column 1: material \"gone\" is in none of the material libraries read; "
              "drawn grey\n"
              "line 2, column 9: its colours per point are averaged over each face\n");
}

TEST(Obj, LibrariesThatCannotBeReadAreWarnedOfAndTheirFacesAreGrey) {
    test::TempFolder dir;
    dir.write("folder.mtl/x", "");
    dir.write("model.obj", "v 0 0 0\n");
    dir.write("bad.mtl", "newmtl red\nKd 1 x 0\nnewmtl odd\nKd spectral sun.rfl\n");
    const struct {
        std::string mtllib, warnings;
    } cases[] = {
        {"gone.mtl", "line 1, column 8: material library \"gone.mtl\" is missing; its materials "
                     "are drawn grey\n"},
        {"folder.mtl", "line 1, column 8: material library \"folder.mtl\" is a folder, not a file; "
                       "its materials are drawn grey\n"},
        {"model.obj", "line 1, column 8: material library \"model.obj\" is an OBJ model, not a "
                      "material library; its "
                      "materials are drawn grey\n"},
        {"http://example.com/a.mtl",
         "line 1, column 8: material library \"http://example.com/a.mtl\" is not read: "
         "\"http://example.com/a.mtl\" is not a relative local url; its materials are drawn "
         "grey\n"},
        {"bad.mtl", "bad.mtl: line 2, column 6: \"x\" where a colour's green was expected; the "
                    "material is drawn grey\n"
                    "bad.mtl: line 4, column 4: a colour given as \"Kd spectral\" is not read; the "
                    "material is drawn grey\n"},
    };
    for (const auto& c : cases) {
        const SceneRead r =
            readBoth("mtllib " + c.mtllib + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n",
                     dir.path());
        ASSERT_EQ(r.objects.size(), 1u) << c.mtllib;
        EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{0.8f, 0.8f, 0.8f})) << c.mtllib;
        EXPECT_EQ(joined(r.warnings), c.warnings) << c.mtllib;
    }
    // Text typed into the pane has no folder for its libraries.
    EXPECT_EQ(joined(readBoth("mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n").warnings),
              "line 1, column 8: material library \"a.mtl\" is not read: text that was not opened "
              "from a file has no "
              "folder for \"a.mtl\"; its materials are drawn grey\n");
}

TEST(Obj, WhatIsNotDrawnIsWarnedOfOnce) {
    const SceneRead r =
        readBoth(kPoints + "l 1 2 3\np 1\nf 1 2 3\nl 4 5\ncstype bspline\ndeg 3\ncurv 0 1 1 2 3 4\n"
                           "end\nfrobnicate 1\nvp 0.5\nv 0 0 0 1 2\n");
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(
        joined(r.warnings),
        "line 11, column 1: 3 line (l) and point (p) statements skipped: only faces are drawn\n"
        "line 15, column 1: 5 statements of curves and surfaces (\"cstype\" the first) skipped: "
        "only faces are drawn\n"
        "line 19, column 1: 1 statement of no OBJ keyword (\"frobnicate\" the first) skipped\n"
        "line 21, column 9: 1 point has numbers after x y z that are neither w nor a colour r g b; "
        "ignored\n");
    EXPECT_EQ(joined(readBoth("v 0 0 0\nv 1 0 0\nl 1 2\n").warnings),
              "line 3, column 1: 1 line (l) or point (p) statement skipped: only faces are drawn\n"
              "line 1, column 1: no face with three corners or more; nothing drawn\n");
}

TEST(Obj, WhatCannotBeReadIsNamedByItsPlace) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {tri + "f 1 2 4\n", "line 4, column 7: point 4 is beyond the 3 points given before it"},
        {"f 1 2 3\n" + tri, "line 1, column 3: point 1 is beyond the 0 points given before it"},
        {tri + "f -1 -2 -4\n",
         "line 4, column 9: point -4 reaches before the first of the 3 points given before it"},
        {tri + "f 1 0 2\n",
         "line 4, column 5: \"0\" names point 0: points count from 1, or back from -1"},
        {tri + "f 1 2 3/0\n",
         "line 4, column 7: \"3/0\" where a corner (v, v/vt, v//vn or v/vt/vn) was expected"},
        {tri + "f 1 2 x\n",
         "line 4, column 7: \"x\" where a corner (v, v/vt, v//vn or v/vt/vn) was expected"},
        {tri + "f 1 2/ 3\n",
         "line 4, column 5: \"2/\" where a corner (v, v/vt, v//vn or v/vt/vn) was expected"},
        {tri + "f 1 2 3/1/\n",
         "line 4, column 7: \"3/1/\" where a corner (v, v/vt, v//vn or v/vt/vn) was expected"},
        {tri + "f 1 2 99999999999999999999\n", "line 4, column 7: \"99999999999999999999\" where a "
                                               "corner (v, v/vt, v//vn or v/vt/vn) was expected"},
        {tri + "f 1 2 \\\n  7\n",
         "line 5, column 3: point 7 is beyond the 3 points given before it"},
        {"v 0 0 0\nv 1 nan 0\n",
         "line 2, column 5: \"nan\" is not a finite single-precision number"},
        {"v 0 0 0\nv 1 0 -inf\n",
         "line 2, column 7: \"-inf\" is not a finite single-precision number"},
        {"v 1e39 0 0\n", "line 1, column 3: \"1e39\" is not a finite single-precision number"},
        {"v 1 0\n", "line 1, column 6: the line's end where a coordinate was expected"},
        {"v 1 0 1,5\n", "line 1, column 7: \"1,5\" where a coordinate was expected"},
        {"v 0 0 0 1 nan 0\n", "line 1, column 11: \"nan\" is not a finite single-precision number"},
        {"v 0 0 0 x\n", "line 1, column 9: \"x\" where w was expected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(Obj, TheSniffTakesOnlyTextThatStartsAsObj) {
    const struct {
        std::string text;
        bool obj;
    } cases[] = {
        {"v 0 0 0\n", true},
        {"\xEF\xBB\xBF# exported\r\n\r\n  mtllib a.mtl\r\n", true},
        {"# comment\n\no cube\n", true},
        {"g\n", true},
        {"usemtl x\n", true},
        {"#VRML V2.0 utf8\nv 0 0 0\n", false},
        {"#VRML V1.0 ascii\nSeparator {}\n", false},
        {"#X3D V3.0 utf8\n", false},
        {"OFF\n3 1 0\n", false},
        {"<?xml version=\"1.0\"?>\n", false},
        {"# only a comment\n", false},
        {"vertex 0 0 0\n", false},
        {"v", false}, // a keyword cut off by the end of the bytes seen
    };
    for (const auto& c : cases)
        EXPECT_EQ(isObj(c.text), c.obj) << c.text;
    // VRML stays VRML: a text only OBJ's sniff takes is read as OBJ.
    EXPECT_EQ(readBoth("#VRML V2.0 utf8\n" + shape(kBoth)).objects.size(), 1u);
    EXPECT_EQ(readBoth("# OBJ\n" + kPoints + "f 1 2 3\n").objects.size(), 1u);
}

TEST(Obj, AnInlineMayNameAnObjFileWithItsLibrary) {
    test::TempFolder dir;
    dir.write("parts/part.obj",
              "mtllib part.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\nf 1 2 3\n");
    dir.write("parts/part.mtl", "newmtl blue\nKd 0 0 1\n");
    const SceneRead r = readBoth("#VRML V2.0 utf8\nTransform { translation 5 0 0 children Inline { "
                                 "url \"parts/part.obj\" } }\n",
                                 dir.path());
    ASSERT_EQ(r.objects.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(r.objects[0].points[0], (std::array<float, 3>{5, 0, 0}));
    // Its warnings name it.
    dir.write("parts/bare.obj", "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(
        joined(
            readBoth("#VRML V2.0 utf8\nInline { url \"parts/bare.obj\" }\n", dir.path()).warnings),
        "bare.obj: line 1, column 8: material library \"none.mtl\" is missing; its materials are "
        "drawn grey\n");
    // One that names itself as its library is read once, as the model.
    dir.write("parts/self.obj", "mtllib self.obj\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const SceneRead self = readBoth("#VRML V2.0 utf8\nInline { url \"parts/self.obj\" }\n", dir.path());
    EXPECT_EQ(self.objects.size(), 1u);
    EXPECT_EQ(joined(self.warnings), "self.obj: line 1, column 8: material library \"self.obj\" is the model "
                                     "itself; its materials are drawn grey\n");
}

} // namespace
} // namespace wrml::scene
