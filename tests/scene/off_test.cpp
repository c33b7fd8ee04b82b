// Geomview's OFF: the same faces, split, wound and coloured as the same
// model in VRML97 gives them, and the files it cannot read named by place.
#include "scene_objects.h"
#include "temp_folder.h"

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
const char* kPoints = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0 0\n4 0 0\n4 1 0\n3 1 0\n3 3 0\n2 3 0\n";
// These are the ten points of kPoints in the same order, so a corner number means the same point
// in both formats: 0 to 3 are the square, 4 to 9 the L. A change to one list must be made in the
// other too.
const char* kVrmlPoints = "0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 4 0 0, 4 1 0, 3 1 0, 3 3 0, 2 3 0";

// The argument lands inside the IndexedFaceSet after its points, so it holds the coordIndex and
// any colour fields but no coord of its own.
std::string vrml(const std::string& faceSet) {
    return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ " + std::string(kVrmlPoints) +
           " ] } " + faceSet + " } }\n";
}

// No expected triangles are written out by hand: the VRML twin of a model goes through the same
// readBoth, and the two scripts must be equal.
TEST(Off, FacesAndColoursAreTheSameModelsInVrml) {
    // The two averaging cases give the square two red and two blue corners, whose mean is 0.5 0
    // 0.5. The COFF case colours four of its ten points, hence the 6 in its warning.
    const struct {
        const char* name;
        std::string off, vrml;
        // Compared as a whole vector, so the order counts and an empty list demands that there be
        // no warning.
        std::vector<std::string> warnings;
    } cases[] = {
        {"plain", "OFF\n10 2 0\n" + std::string(kPoints) + "4 0 1 2 3\n6 4 5 6 7 8 9\n",
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ]"), {}},
        {"face colours as bytes and as fractions",
         "OFF 10 2 0\n" + std::string(kPoints) + "4 0 1 2 3 255 0 0\n6 4 5 6 7 8 9 0 0 1.0 0.5\n",
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ] colorPerVertex FALSE color Color { color [ 1 0 0, 0 0 1 ] }"),
         {}},
        {"colours per point, averaged over each face",
         "COFF\n10 1 0\n0 0 0 255 0 0 255\n1 0 0 255 0 0 255\n1 1 0 0 0 255 255\n0 1 0 0 0 255 255\n"
         "2 0 0\n4 0 0\n4 1 0\n3 1 0\n3 3 0\n2 3 0\n4 0 1 2 3\n",
         vrml("coordIndex [ 0 1 2 3 -1 ] colorPerVertex FALSE color Color { color [ 0.5 0 0.5 ] }"),
         {"line 1, column 1: 6 of the COFF's points have no colour; white",
          "line 1, column 1: its colours per point are averaged over each face"}},
        {"texture coordinates after a point's colour",
         "STCOFF\n10 1 0\n0 0 0 1 0 0 1 0.5 0.5\n1 0 0 1 0 0 1 0 0\n1 1 0 0 0 1 1 0 1\n0 1 0 0 0 1 1 1 1\n"
         "2 0 0 1 1 1 1 0 0\n4 0 0 1 1 1 1 0 0\n4 1 0 1 1 1 1 0 0\n3 1 0 1 1 1 1 0 0\n3 3 0 1 1 1 1 0 0\n"
         "2 3 0 1 1 1 1 0 0\n4 0 1 2 3\n",
         vrml("coordIndex [ 0 1 2 3 -1 ] colorPerVertex FALSE color Color { color [ 0.5 0 0.5 ] }"),
         {"line 1, column 1: its colours per point are averaged over each face"}},
        {"normals, comments, blank lines and every line break",
         "# a comment\r\n\r\nNOFF # the keyword\r10 1 0\r\n" +
             std::string("0 0 0 0 0 1\n1 0 0 0 0 1\r1 1 0 0 0 1\r\n0 1 0 0 0 1\n2 0 0 0 0 1\n4 0 0 0 0 1\n"
                         "4 1 0 0 0 1\n3 1 0 0 0 1\n3 3 0 0 0 1\n2 3 0 0 0 1\n") + "  4 3 2 1 0 # clockwise\n",
         vrml("coordIndex [ 3 2 1 0 -1 ]"), {}},
    };
    for (const auto& c : cases) {
        const SceneRead off = readBoth(c.off);
        const SceneRead reference = readBoth(c.vrml);
        EXPECT_EQ(off.script, reference.script) << c.name;
        EXPECT_EQ(off.warnings, c.warnings) << c.name;
    }
}

// Lines and columns count from 1. A missing value is placed where the line stops: "1 0" has three
// characters, so its missing coordinate is at column 4. Counts too large for the text are placed
// at the face count, which is column 15 after thirteen digits and a space.
TEST(Off, WhatCannotBeReadIsNamedByItsPlace) {
    // The padding comment after two of three points makes the text long enough for its counts to
    // pass the check against the text's size, so that the reading gets as far as the missing
    // point. The row before it has the same counts and points without padding and stops at that
    // check.
    const struct {
        std::string text, error;
    } cases[] = {
        {"4OFF\n1 0 0\n0 0 0 1\n", "line 1, column 1: 4OFF holds points of 4 or n dimensions; only 3 are read"},
        {"OFF\n", "line 2, column 1: the text ends before the counts of points and faces"},
        {"OFF\n3 x 0\n", "line 2, column 3: \"x\" where the number of faces was expected"},
        {"OFF\n-3 1 0\n", "line 2, column 1: \"-3\" where the number of points was expected"},
        {"OFF\n1000000000000 1 0\n0 0 0\n",
         "line 2, column 15: the counts say 1000000000000 points and 1 faces, more than the text can hold"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n", "line 2, column 3: the counts say 3 points and 1 faces, more than the text can hold"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n# padding padding padding\n", "line 6, column 1: the text ends after 2 of its 3 points"},
        {"OFF\n3 1 0\n0 0 0\n1 nan 0\n0 1 0\n3 0 1 2\n", "line 4, column 3: \"nan\" is not a finite single-precision number"},
        {"OFF\n3 1 0\n0 0 0\n1 0 1e39\n0 1 0\n3 0 1 2\n",
         "line 4, column 5: \"1e39\" is not a finite single-precision number"},
        {"OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "line 4, column 4: the line's end where a coordinate was expected"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "line 6, column 7: point 3 is outside the file's 3 points"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n", "line 6, column 6: the line's end where a point's number was expected"},
        {"OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n# padding\n", "line 8, column 1: the text ends after 1 of its 2 faces"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(Off, OddColoursAndTextAfterTheFacesAreWarnedOf) {
    // After its corners the first face has one number and the second has two, so neither is a
    // colour. The faces share their corners but are wound opposite ways, and both must stay.
    const SceneRead r = readBoth("OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 7\n3 0 2 1 1 2\nextra\n");
    // An assertion, because the next line indexes the first object.
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].triangles.size(), 2u);
    // The order is part of the expectation: the trailing text is reported first, and the two odd
    // colours are counted into one warning placed at the file's start.
    EXPECT_EQ(joined(r.warnings), "line 8, column 1: text after the last of the 2 faces; ignored\n"
                                  "line 1, column 1: 2 colours are neither 3 nor 4 numbers (a colour map's index?); "
                                  "shown white\n");
    // A face of two corners is no error; it leaves nothing to draw, and that is reported.
    EXPECT_EQ(joined(readBoth("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n").warnings),
              "line 1, column 1: no face with three corners or more; nothing drawn\n");
}

TEST(Off, AnInlineMayNameAnOffFile) {
    test::TempFolder dir;
    dir.write("part.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0 0 255\n");
    // The url is relative, so the temporary folder is passed along as the place to look for it.
    const SceneRead r = readBoth("#VRML V2.0 utf8\nTransform { translation 5 0 0 children Inline { url \"part.off\" } }\n",
                                 dir.path());
    ASSERT_EQ(r.objects.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{0, 0, 1}));
    // The file's first point is 0 0 0, so the 5 can come only from the Transform around the
    // Inline.
    EXPECT_EQ(r.objects[0].points[0], (std::array<float, 3>{5, 0, 0}));
}

} // namespace
} // namespace wrml::scene
