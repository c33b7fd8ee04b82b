// STL: ASCII solids read as the same faces in VRML97 give, binary files as
// the same model in ASCII, the two conventions of facet colours, and files
// that cannot be read named by their place.
#include "engine/scene_reader.h"
#include "formats/stl/stl_format.h"
#include "limited_read.h"
#include "scene_objects.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace wrml::scene {
namespace {

using test::joined;
using test::readBoth;
using test::SceneRead;

using Point = std::array<float, 3>;

// Builds STL files in memory from small facet lists, reads them and checks the objects, warnings
// and error texts that come back. One Facet list feeds three writers: binaryStl, asciiSolid and
// vrmlShape, the last giving the VRML97 text whose reading serves as the reference. Tests compare
// scripts and objects through readBoth, or error texts through errorOf, which hands the bytes
// straight to the STL format. Expected byte offsets, lines and columns follow from the exact
// layout these writers produce, so a change to their spacing or field order shifts the numbers in
// the tests.
struct Facet {
    // The order of the corners is the winding, and it alone decides which way the facet faces in
    // the expected results.
    std::array<Point, 3> corners;
    // The two bytes that close a binary facet, where colours are kept. Only binaryStl writes them;
    // the ASCII and VRML writers leave them out.
    std::uint16_t attribute = 0;
    // Written by both STL writers but not by vrmlShape, so a test can set it wrong and still
    // expect the VRML result.
    Point normal{0, 0, 1};
};

void put32(std::string& out, std::uint32_t v) {
    // Lowest byte first, as binary STL stores its numbers, whatever the byte order of the machine:
    // 3 becomes 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putFloat(std::string& out, float f) {
    std::uint32_t bits = 0;
    // Copies the bit pattern instead of converting the value, so NaN, infinity and -0 reach the
    // file unchanged.
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

// Layout: 80 bytes of header, 4 of count, then 50 for each facet (12 normal, 36 corners, 2
// attribute). Three facets take 84 + 3 * 50 = 234 bytes, the size that several expected errors
// quote.
std::string binaryStl(const std::vector<Facet>& facets, std::string header = "binary STL") {
    // Pads a short header with zero bytes and cuts a long one, so the count is at byte 80 for any
    // header passed in.
    header.resize(80, '\0');
    std::string out = header;
    put32(out, static_cast<std::uint32_t>(facets.size()));
    for (const Facet& f : facets) {
        for (const float n : f.normal)
            putFloat(out, n);
        for (const Point& c : f.corners)
            for (const float v : c)
                putFloat(out, v);
        // Low byte first again: 0xFC00 is written as 00 FC.
        out += static_cast<char>(f.attribute & 0xFF);
        out += static_cast<char>(f.attribute >> 8);
    }
    return out;
}

std::string number(float v) {
    char buffer[32];
    // Nine significant digits are enough for any float to read back as the same float: 0.1f is
    // written 0.100000001. With fewer, the ASCII and VRML texts could differ from the binary
    // values.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}

std::string asciiSolid(const std::vector<Facet>& facets, const std::string& name = "part") {
    std::string out = "solid " + name + "\n";
    for (const Facet& f : facets) {
        out += " facet normal " + number(f.normal[0]) + " " + number(f.normal[1]) + " " +
               number(f.normal[2]) + "\n  outer loop\n";
        for (const Point& c : f.corners)
            out += "   vertex " + number(c[0]) + " " + number(c[1]) + " " + number(c[2]) + "\n";
        out += "  endloop\n endfacet\n";
    }
    return out + "endsolid " + name + "\n";
}

// The same facets as VRML writes them: each point listed once, corners by number.
std::string vrmlShape(const std::vector<Facet>& facets) {
    // Finds a point's number by its coordinates. The ordering needs comparable values, so facets
    // with NaN corners must not be passed here.
    std::map<Point, int> numbers;
    std::string points, index;
    for (const Facet& f : facets) {
        for (const Point& c : f.corners) {
            // Adding +0 turns -0 into 0. The map would treat the two as equal anyway, but the text
            // would otherwise show "-0" when that form came first.
            const Point p{c[0] + 0.0f, c[1] + 0.0f, c[2] + 0.0f};
            // The size is taken before the insertion, so a new point gets the next number from 0,
            // and a known one keeps its own. For kSquare the indices run 0 1 2 -1 0 2 3 -1 4 5 6
            // -1.
            auto [it, added] = numbers.try_emplace(p, static_cast<int>(numbers.size()));
            if (added) points += number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + ", ";
            index += std::to_string(it->second) + " ";
        }
        index += "-1 ";
    }
    return "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + points +
           "] } coordIndex [ " + index + "] } }\n";
}

// A square of two triangles and a triangle above it, counter-clockwise from +z.
const std::vector<Facet> kSquare = {
    {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}},
    {{{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}},
    {{{{0.25f, 0.25f, 1}, {0.75f, 0.25f, 1}, {0.5f, 0.75f, 1}}}},
};

// Each case pairs STL text with VRML text built from the same facets, and both are read. Equal
// scripts mean the same points in the same order with the same faces, so no expected output has to
// be stored here.
TEST(Stl, AsciiSolidsAreTheSameFacesInVrml) {
    // The second facet runs the shared edge the other way, as neighbours in a closed surface do.
    // Six corners give four different points, the count checked at the end for the middle solid.
    const std::vector<Facet> odd = {
        {{{{-0.0f, 1e-3f, 2.5e6f}, {1.5f, -2, 0}, {0, 0.1f, 0}}}},
        {{{{0, 0.1f, 0}, {1.5f, -2, 0}, {3, 3, 3}}}},
    };
    const std::string one = asciiSolid(kSquare);
    const struct {
        const char* name;
        std::string stl, vrml;
    } cases[] = {
        {"one solid", one, "#VRML V2.0 utf8\n" + vrmlShape(kSquare)},
        {"several solids, one object each",
         asciiSolid(kSquare, "a") + asciiSolid(odd, "b") + asciiSolid(kSquare, ""),
         "#VRML V2.0 utf8\n" + vrmlShape(kSquare) + vrmlShape(odd) + vrmlShape(kSquare)},
        {"-0 and 0 are one point; exponents, a plus sign", asciiSolid(odd),
         "#VRML V2.0 utf8\n" + vrmlShape(odd)},
        {"keywords in any case, a byte-order mark, every line break, no name",
         "\xEF\xBB\xBF  SOLID\r\nFacet Normal 0 0 1\rOUTER LOOP\r\n"
         "VERTEX 0 0 0\n vertex +1.0e+0 0 0\r\n\tvertex 1 1 0\nENDLOOP ENDFACET\r"
         "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet\n"
         "facet normal 0 0 1 outer loop vertex .25 .25 1 vertex 0.75 0.25 1 vertex 0.5 0.75 1 "
         "endloop endfacet\r\n"
         "ENDSOLID",
         "#VRML V2.0 utf8\n" + vrmlShape(kSquare)},
        {"a whole solid on one line, and a name of several words",
         "solid my part 2 facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 "
         "endloop endfacet "
         "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet "
         "facet normal 0 0 1 outer loop vertex .25 .25 1 vertex .75 .25 1 vertex .5 .75 1 endloop "
         "endfacet "
         "endsolid my part 2 solid facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex "
         "1 1 0 endloop "
         "endfacet facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 1 0 vertex 0 1 0 endloop "
         "endfacet "
         "facet normal 0 0 1 outer loop vertex .25 .25 1 vertex .75 .25 1 vertex .5 .75 1 endloop "
         "endfacet endsolid",
         "#VRML V2.0 utf8\n" + vrmlShape(kSquare) + vrmlShape(kSquare)},
        {"exporters' slips: end loop, end facet, end solid, outerloop; a solid named end",
         "solid end\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 end loop "
         "end facet\n"
         "facet normal 0 0 1 outerloop vertex 0 0 0 vertex 1 1 0 vertex 0 1 0 END LOOP endfacet\n"
         "facet normal 0 0 1 outer loop vertex .25 .25 1 vertex .75 .25 1 vertex .5 .75 1 endloop "
         "END FACET\n"
         "end solid end\n",
         "#VRML V2.0 utf8\n" + vrmlShape(kSquare)},
        {"the stored normal is not read: a NaN one, and one the wrong way",
         "solid\nfacet normal nan nan nan outer loop vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 "
         "endloop endfacet\n"
         "facet normal 0 0 -1 outer loop vertex 0 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet\n"
         "facet outer loop vertex .25 .25 1 vertex .75 .25 1 vertex .5 .75 1 endloop "
         "endfacet\nendsolid\n",
         "#VRML V2.0 utf8\n" + vrmlShape(kSquare)},
    };
    for (const auto& c : cases) {
        const SceneRead stl = readBoth(c.stl);
        const SceneRead reference = readBoth(c.vrml);
        // Scripts are compared as whole texts, so a point numbered in another order fails even if
        // the shape is the same.
        EXPECT_EQ(stl.script, reference.script) << c.name;
        EXPECT_EQ(stl.objects.size(), reference.objects.size()) << c.name;
        // The slips and odd spellings above must be read without a warning, not merely read.
        EXPECT_EQ(joined(stl.warnings), "") << c.name;
    }
    // The three solids are three objects, each numbering its own points from 1.
    const SceneRead three = readBoth(cases[1].stl);
    // ASSERT leaves the test here on a mismatch, since the lines below index the objects.
    ASSERT_EQ(three.objects.size(), 3u);
    // Nine corners, of which the two triangles of the square share two: 4 + 3 = 7 points.
    EXPECT_EQ(three.objects[0].points.size(), 7u);
    EXPECT_EQ(three.objects[1].points.size(), 4u);
    EXPECT_EQ(three.objects[2].points.size(), 7u);
}

// The ASCII reading is the reference here, itself checked against VRML in the test before.
TEST(Stl, BinaryIsTheSameModelAsAscii) {
    std::vector<Facet> wrongNormals = kSquare;
    for (Facet& f : wrongNormals)
        f.normal = {0, 0, -1};
    // A NaN in a corner is an error, but in the stored normal it must pass unnoticed.
    wrongNormals[1].normal = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    const std::string ascii = readBoth(asciiSolid(kSquare)).script;
    EXPECT_EQ(readBoth(binaryStl(kSquare)).script, ascii);
    EXPECT_EQ(readBoth(binaryStl(wrongNormals)).script, ascii)
        << "the winding is the corners' order";
    // Many exporters begin a binary header with "solid": the size tells.
    EXPECT_EQ(readBoth(binaryStl(kSquare, "solid part")).script, ascii);
    // Here a zero byte follows the word directly, instead of a space and a name.
    EXPECT_EQ(readBoth(binaryStl(kSquare, "solid")).script, ascii);
    const SceneRead wound = readBoth(binaryStl(wrongNormals));
    // All attributes are 0, so there are no colours to split the facets by, and they form one
    // object.
    ASSERT_EQ(wound.objects.size(), 1u);
    // The area tests the direction itself. Equal scripts alone would also pass if both readers
    // turned the faces over.
    EXPECT_GT(test::signedAreaXY2(wound.objects[0]), 0)
        << "counter-clockwise from +z, as the corners run";
}

TEST(Stl, FacetColoursInTheVisCamConvention) {
    // Top bit set: a colour of its own, red in bits 10-14, blue in 0-4.
    std::vector<Facet> facets = kSquare;
    // The shift binds tighter than the bitwise or, so this is 0x8000 | 0x7C00 = 0xFC00: the mark
    // and a full red of 31/31.
    facets[0].attribute = 0x8000 | 31 << 10;     // red
    facets[1].attribute = 0;                     // none: white
    // 0x8000 | 0x0200 | 0x001F = 0x821F. Each channel has five bits and is divided by 31, so green
    // is 16/31 and not 16/32.
    facets[2].attribute = 0x8000 | 16 << 5 | 31; // green 16/31, blue
    const SceneRead r = readBoth(binaryStl(facets));
    // Three colours make three objects, although the first two facets are halves of one square.
    ASSERT_EQ(r.objects.size(), 3u);
    EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(r.objects[1].colour, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(r.objects[2].colour, (std::array<float, 3>{0, 16.0f / 31, 1}));
    for (const auto& o : r.objects)
        EXPECT_EQ(o.triangles.size(), 1u);
    // A colour shared by facets apart in the file is one object, in order of first use.
    facets[2].attribute = facets[0].attribute;
    const SceneRead two = readBoth(binaryStl(facets));
    // The white facet lies between the two red ones in the file, so this fails if only
    // neighbouring facets are joined.
    ASSERT_EQ(two.objects.size(), 2u);
    EXPECT_EQ(two.objects[0].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(two.objects[0].triangles.size(), 2u);
    EXPECT_EQ(two.objects[1].colour, (std::array<float, 3>{1, 1, 1}));
}

TEST(Stl, FacetColoursInTheMagicsConvention) {
    // COLOR= in the header gives the part's colour; a clear top bit marks a
    // facet's own colour, red in bits 0-4, blue in 10-14.
    std::vector<Facet> facets = kSquare;
    // With COLOR= in the header the set top bit means "use the part's colour". Under the other
    // convention the same value is a colour of its own with all channels zero, which is black.
    facets[0].attribute = 0x8000;            // the part's colour
    facets[1].attribute = 31;                // red
    // 0x7C00 | 0x0100 = 0x7D00. Red and blue have changed places against the other convention,
    // while green stays in bits 5 to 9.
    facets[2].attribute = 31 << 10 | 8 << 5; // blue, green 8/31
    const std::string colour = std::string("COLOR=") + "\x33\x66\xCC\xFF";
    // Text stands before and after the colour, so it has to be found anywhere in the header and
    // not just at its start.
    const SceneRead r =
        readBoth(binaryStl(facets, "Magics part " + colour + " the rest of the header"));
    ASSERT_EQ(r.objects.size(), 3u);
    // Header colours are whole bytes and are divided by 255, unlike the five-bit facet channels:
    // 0x33 gives 51/255 = 0.2. The fourth byte does not show in the three-part result.
    EXPECT_EQ(r.objects[0].colour,
              (std::array<float, 3>{0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f}));
    EXPECT_EQ(r.objects[1].colour, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(r.objects[2].colour, (std::array<float, 3>{0, 8.0f / 31, 1}));
    // Only the part's colour: one object of it.
    for (Facet& f : facets)
        f.attribute = 0x8000;
    const SceneRead part = readBoth(binaryStl(facets, colour));
    // No facet has a colour of its own, so nothing splits the part.
    ASSERT_EQ(part.objects.size(), 1u);
    EXPECT_EQ(part.objects[0].colour, r.objects[0].colour);
    // MATERIAL='s diffuse colour, which Magics prefers to COLOR='s.
    const SceneRead material =
        readBoth(binaryStl(facets, colour + ",MATERIAL=" + "\xFF\x00\x00\xFF" + "\x00\xFF\x00\xFF" +
                                       "\x00\x00\xFF\xFF"));
    ASSERT_EQ(material.objects.size(), 1u);
    EXPECT_EQ(material.objects[0].colour, (std::array<float, 3>{1, 0, 0}));
    // COLOR= whose bytes run past the header is no colour: the file is VisCAM's.
    EXPECT_EQ(readBoth(binaryStl(facets, std::string(76, ' ') + "COLOR=")).objects[0].colour,
              (std::array<float, 3>{0, 0, 0}));
}

TEST(Stl, FacetsWithoutAreaAreDroppedWithAWarning) {
    std::vector<Facet> facets = kSquare;
    facets.insert(facets.begin() + 1, Facet{{{{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}}});
    // The first two corners differ only in the sign of zero, and must count as one place.
    facets.push_back(Facet{{{{0, 0, 0}, {-0.0f, 0, 0}, {5, 5, 5}}}});
    const SceneRead binary = readBoth(binaryStl(facets));
    // The remaining facets must read as though the dropped ones had never been there, point
    // numbers included.
    EXPECT_EQ(binary.script, readBoth(asciiSolid(kSquare)).script);
    EXPECT_EQ(joined(binary.warnings),
              "byte 134: 2 facets have two corners at one place; skipped\n");
    EXPECT_EQ(
        joined(readBoth(asciiSolid(facets)).warnings),
        "line 9, column 2: 2 facets of solid \"part\" have two corners at one place; skipped\n");
    // A count of zero is a valid file of 84 bytes: it brings a warning at the count's place, not
    // an error.
    EXPECT_EQ(joined(readBoth(binaryStl({})).warnings),
              "byte 80: the file holds no facets; nothing drawn\n");
    // The empty solid is warned about by name, and the reading goes on to the solid after it.
    EXPECT_EQ(joined(readBoth("solid empty\nendsolid empty\n" + asciiSolid(kSquare)).warnings),
              "line 1, column 1: solid \"empty\" has no facets; nothing drawn\n");
}

// Takes the place of a real receiver where a test needs only the error, the progress or the
// writer's count.
class Drop final : public SceneObjectSink {
  public:
    void object(const SceneObject&) override {}
};

// What the STL reader says of bytes the scene reader's sniff may not take for STL
// (a cut or empty file), as a file named .stl reaches it; "(no error)" for none.
std::string errorOf(const std::string& bytes) {
    Drop drop;
    try {
        // Naming the format passes over the sniff, which would turn away cut files before the STL
        // reader could say what is wrong with them. Only SceneError is turned into text; another
        // exception fails the calling test.
        readSceneObjects(bytes, std::nullopt, drop, &kStlFormat);
    } catch (const SceneError& e) {
        return e.what();
    }
    return "(no error)";
}

// Calls the format's readBytes directly, to hold the TaskProgress and the MeshWriter and look at
// both afterwards. The model is large so that progress and cancelling are tried on megabytes: the
// binary form has 84 + 70,000 * 50 = 3,500,084 bytes.
TEST(Stl, ProgressRunsToTwiceTheSizeAndACancelStopsTheRead) {
    std::vector<Facet> many;
    for (int i = 0; i < 70'000; ++i) {
        // Whole numbers up to 70,000 are exact in a float, so x and x + 1 stay different and no
        // facet is dropped for equal corners. The count of 70,000 below depends on this.
        const auto x = static_cast<float>(i);
        many.push_back(Facet{{{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}}});
    }
    for (const std::string& bytes : {binaryStl(many), asciiSolid(many)}) {
        Drop drop;
        TaskProgress task;
        ReadContext context{std::nullopt, task, {}};
        MeshWriter writer(drop);
        ByteViewSource source(bytes);
        kStlFormat.readBytes(source, context, writer, Affine{});
        // The total is twice the size, here 7,000,168 for the binary form. A reader that stops
        // reporting early, or counts some bytes again, misses it.
        EXPECT_EQ(task.done(), static_cast<std::int64_t>(2 * bytes.size()));
        EXPECT_EQ(writer.written(), 70'000);

        TaskProgress cancelled;
        // Asked for before the read starts, so the result does not depend on timing.
        cancelled.requestCancel();
        ReadContext stopped{std::nullopt, cancelled, {}};
        MeshWriter none(drop);
        // The first source has already been read, so the second run gets a fresh one over the same
        // bytes.
        ByteViewSource again(bytes);
        EXPECT_THROW(kStlFormat.readBytes(again, stopped, none, Affine{}), TaskCancelled);
        EXPECT_EQ(none.written(), 0) << "stopped while reading, before any object";
    }
}

TEST(Stl, TheFacetsAreCountedAgainstTheLimitBeforeAnyObjectIsMade) {
    // Three solids, and a binary file of colours: several objects each. A
    // facet without area is no triangle, so it is not counted.
    std::vector<Facet> facets = kSquare;
    // Makes the header claim 4 triangles while only 3 have area, so counting by the header would
    // give another result.
    facets.push_back(Facet{{{{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}}});
    // Blue in the VisCAM convention; the others have no colour, so the binary file gives two
    // objects. The ASCII writer drops the value, and there the three solids give the several
    // objects.
    facets[0].attribute = 0x8000 | 31;
    test::expectRefusedAtTheLimit(binaryStl(facets), true);
    test::expectRefusedAtTheLimit(
        asciiSolid(kSquare, "a") + asciiSolid(facets, "b") + asciiSolid(kSquare, "c"), true);
    // A limit equal to the number of triangles with area still lets the file through.
    EXPECT_EQ(test::readLimited(binaryStl(facets), 3).triangles, 3);
}

// Overwrites four bytes with four, so the size still agrees with the count and the reader gets as
// far as the corners.
std::string withFloatAt(std::string bytes, std::size_t offset, float v) {
    std::string f;
    putFloat(f, v);
    return bytes.replace(offset, 4, f);
}

TEST(Stl, WhatCannotBeReadIsNamedByItsPlace) {
    const std::string square = binaryStl(kSquare);
    std::string huge = square;
    // Bytes 80 to 83 are the count. The size it implies, 4294967295 * 50 + 84 = 214748364834, does
    // not fit in 32 bits, so the message also shows that the sum does not wrap.
    huge.replace(80, 4, "\xFF\xFF\xFF\xFF");
    const float inf = std::numeric_limits<float>::infinity();
    // Binary errors give a byte offset from 0, text errors a line and column from 1. The offset 84
    // + 50 + 12 + 4 = 150 skips facet 1 and facet 2's normal to reach the y of its first corner;
    // 84 + 100 + 44 = 228 is the z of facet 3's last one. Columns count characters: in the last
    // case the byte-order mark takes none and each accented letter one, so the text ends at column
    // 20.
    const struct {
        std::string bytes, error;
    } cases[] = {
        {"", "the file is empty"},
        {"  \n", "the file is 3 bytes long, too short for a binary STL's header and count (84 "
                 "bytes), and does not "
                 "begin with an ASCII STL's \"solid\""},
        {huge, "byte 80: the header claims 4294967295 triangles, which take 214748364834 bytes; "
               "the file has 234"},
        {square.substr(0, 233),
         "byte 80: the header claims 3 triangles, which take 234 bytes; the file has 233"},
        {square + '\0',
         "byte 80: the header claims 3 triangles, which take 234 bytes; the file has 235"},
        {withFloatAt(square, 84 + 50 + 12 + 4, std::nanf("")),
         "byte 150: facet 2 has a corner at nan, not a finite number"},
        {withFloatAt(square, 84 + 100 + 44, -inf),
         "byte 228: facet 3 has a corner at -inf, not a finite number"},
        {"solid x\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0",
         "line 5, column 13: the text ends where a coordinate was expected"},
        {"solid x\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n",
         "line 5, column 1: the text ends where \"vertex\" was expected"},
        {"solid x\nfacet normal 0 0 1\r\n outer loop\r\n  vertex 0 0 0\r\n  vertex 1 0 0\r\n  "
         "vertex 0 1 0\r\n"
         "  vertex 1 1 0\r\n endloop\r\nendfacet\r\nendsolid\r\n",
         "line 7, column 3: facet 1 has a fourth corner; STL's facets are triangles"},
        {"solid x\rfacet normal 0 0 1\r outer loop\r  vertex 0 0 0\r  vertex 1 0 0\r endloop\r",
         "line 6, column 2: facet 1 has 2 corners; STL's facets are triangles"},
        {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop "
         "endfacet\n",
         "line 3, column 1: the text ends where \"facet\" or \"endsolid\" was expected"},
        {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 "
         "endloop\nendsolid\n",
         "line 3, column 1: \"endsolid\" where \"endfacet\" was expected"},
        {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0.0.0 0 vertex 0 1 0 "
         "endloop endfacet\n",
         "line 2, column 53: \"0.0.0\" where a coordinate was expected"},
        {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 -+1 0 vertex 0 1 0 endloop "
         "endfacet\n",
         "line 2, column 53: \"-+1\" where a coordinate was expected"},
        {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 nan 0 vertex 0 1 0 endloop "
         "endfacet\n",
         "line 2, column 53: \"nan\" is not a finite single-precision number"},
        {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 1e39 0 vertex 0 1 0 endloop "
         "endfacet\n",
         "line 2, column 53: \"1e39\" is not a finite single-precision number"},
        {"solid x\nfacet normal 0 0 1 0 0 outer loop\n",
         "line 2, column 20: \"0\" where \"outer loop\" was expected"},
        {"solid x\nfacet normal 0 0 1 outer lop\n",
         "line 2, column 26: \"lop\" where \"loop\" was expected"},
        {"solid x\nfacet outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 end facet\n",
         "line 2, column 57: \"end\" where \"endloop\" was expected"},
        {"solid x\nendsolid x\ncolor 1 0 0\n",
         "line 3, column 1: \"color\" where \"solid\" was expected"},
        {"\xEF\xBB\xBFsolid \xC3\xA9t\xC3\xA9 facet bad",
         "line 1, column 20: the text ends where \"outer loop\" was expected"},
    };
    // The failure message shows only the first 100 bytes of the input, enough to tell the cases
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.bytes), c.error) << c.bytes.substr(0, 100);
}

TEST(Stl, ACutBinaryFileIsRefusedAtEveryLength) {
    for (const std::string header : {"binary STL", "solid part"}) {
        const std::string whole = binaryStl(kSquare, header);
        // Stops one byte short of the whole file, so each length tried must give an error.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const std::string error = errorOf(whole.substr(0, n));
            // From 84 bytes on the count is complete, and the size can be checked against it.
            if (n >= 84) {
                EXPECT_EQ(
                    error,
                    "byte 80: the header claims 3 triangles, which take 234 bytes; the file has " +
                        std::to_string(n));
            } else if (header.starts_with("solid") && n >= 5 && n <= header.size()) {
                // Text so far, and an ASCII solid's start.
                EXPECT_EQ(error,
                          "line 1, column " + std::to_string(n + 1) +
                              ": the text ends where \"facet\" or \"endsolid\" was expected");
            } else {
                EXPECT_NE(error, "(no error)") << n;
                // Covers the empty file, fewer than five bytes, and cuts inside the header. With
                // "solid part", lengths 11 to 83 come here because zero bytes of padding follow
                // the name.
                EXPECT_TRUE(error.starts_with("the file is")) << n << ": " << error;
            }
        }
    }
}

TEST(Stl, TheSniffTellsStlFromOtherFiles) {
    const std::string square = binaryStl(kSquare);
    // 200 facets take 10,084 bytes, so that the sniff can be given just the start of a file whose
    // count claims more.
    std::vector<Facet> many(200, kSquare[0]);
    const std::string large = binaryStl(many);
    // Filled from the index by a formula, so the bytes look unordered yet are the same in every
    // run.
    std::string random(8192, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    // A whole file must match its count exactly, so one byte more is refused. The one-facet file
    // claims 134 bytes, and the filler after it goes beyond that, so its count cannot be true
    // either.
    const struct {
        const char* name;
        std::string first;
        bool stl;
    } cases[] = {
        {"ASCII", "solid part\nfacet", true},
        {"ASCII after a mark and blank lines", "\xEF\xBB\xBF\r\n  SOLID\n", true},
        {"a word that begins with solid", "solidity\n", false},
        {"a small binary file, whole", square, true},
        {"a small binary file with a byte more", square + ' ', false},
        {"the start of a large binary file", large.substr(0, kSniffBytes), true},
        {"the start of a file its count cannot reach",
         binaryStl({kSquare[0]}) + std::string(kSniffBytes, 'x'), false},
        {"other bytes", random.substr(0, kSniffBytes), false},
        {"OFF", "OFF\n3 1 0\n", false},
        {"VRML", "#VRML V2.0 utf8\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isStl(c.first), c.stl) << c.name;
}

TEST(Stl, AnInlineMayNameAnStlFileOfEitherForm) {
    test::TempFolder dir;
    std::vector<Facet> red = {kSquare[0]};
    // Only the binary file gets a colour, so the red object and the white one show which file each
    // came from.
    red[0].attribute = 0x8000 | 31 << 10;
    dir.write("binary.stl", binaryStl(red));
    dir.write("ascii.stl", asciiSolid({kSquare[1]}));
    const SceneRead r = readBoth(
        "#VRML V2.0 utf8\nTransform { translation 5 0 0 children [ Inline { url \"binary.stl\" } "
        "Inline { url \"ascii.stl\" } ] }\n",
        dir.path());
    ASSERT_EQ(r.objects.size(), 2u) << joined(r.warnings);
    EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{1, 0, 0}));
    // The Transform applies to the inlined points too: the second corner (1, 0, 0) moves by 5 to
    // (6, 0, 0).
    EXPECT_EQ(r.objects[0].points[1], (Point{6, 0, 0}));
    EXPECT_EQ(r.objects[1].colour, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(r.objects[1].points[2], (Point{5, 1, 0}));
    // Its errors name it. A cut binary file is no STL by its content: the Inline is skipped.
    dir.write("cut.stl", binaryStl(kSquare).substr(0, 100));
    // Begins with "solid", so it is taken for STL and its fault ends the read with an error,
    // whereas the cut binary file leads only to a warning.
    dir.write("bad.stl", "solid\nfacet normal 0 0 1 outer loop vertex x");
    const SceneRead cut = readBoth("#VRML V2.0 utf8\nInline { url \"cut.stl\" }\n", dir.path());
    EXPECT_TRUE(cut.objects.empty());
    EXPECT_TRUE(test::hasWarning(cut, "Inline skipped: Unable to read file"))
        << joined(cut.warnings);
    // The qualified name picks the helper that takes a folder, not the errorOf above. The "x" is
    // at column 38, after the 37 characters of "facet normal 0 0 1 outer loop vertex ".
    EXPECT_EQ(test::errorOf("#VRML V2.0 utf8\nInline { url \"bad.stl\" }\n", dir.path()),
              "bad.stl: line 2, column 38: \"x\" where a coordinate was expected");
}

} // namespace
} // namespace wrml::scene
