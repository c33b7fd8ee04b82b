// PLY: the same faces, split, wound and coloured as the same model in VRML97
// gives them, in ASCII and in both binary byte orders; and the files it cannot
// read named by their place, down to a file cut at every length.
#include "scene_objects.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace wrml::scene {
namespace {

using test::errorOf;
using test::joined;
using test::readBoth;
using test::SceneRead;

// The same model in a binary encoding: the ASCII data's values written as the
// header's types say, most significant byte first for `big`. A test's own
// small writer, for headers with one item per data line.
std::string binaryOf(const std::string& ascii, bool big) {
    // The 11 is the length of "end_header" and its line feed, so headerEnd is the index of the
    // first data character. The text must therefore end its header line with a bare line feed.
    const std::size_t headerEnd = ascii.find("end_header\n") + 11;
    std::string header = ascii.substr(0, headerEnd);
    const std::size_t format = header.find("format ascii 1.0");
    // The 16 is the length of the ASCII format line being replaced. The new line is longer, so the
    // data start later in the result than headerEnd says, and callers search the returned bytes
    // for it again.
    header.replace(format, 16, big ? "format binary_big_endian 1.0" : "format binary_little_endian 1.0");
    // An empty countType marks a single value; otherwise the property is a list whose count is
    // written as countType and whose items are written as type.
    struct Property {
        std::string type, countType;
    };
    // A vector keeps the header's order, which is also the order of the data.
    std::vector<std::pair<long long, std::vector<Property>>> elements;
    // The words come from the ASCII header. Lines that are neither element nor property, such as
    // the format line, match nothing below and are passed over.
    std::istringstream lines(ascii.substr(0, headerEnd));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        // Four words are enough. In "property list uchar int vertex_indices" a is list, b the
        // count's type and c the items' type; the name is not needed. Words a line lacks stay
        // empty.
        std::string keyword, a, b, c;
        words >> keyword >> a >> b >> c;
        if (keyword == "element") elements.push_back({std::stoll(b), {}});
        // A property belongs to the latest element, so the header must name an element before its
        // first property.
        if (keyword == "property") elements.back().second.push_back(a == "list" ? Property{c, b} : Property{a, ""});
    }
    std::string out = header;
    // Writes one value. The type must be spelled as in the header, by its old or its sized name; a
    // name not listed falls through to double.
    const auto put = [&](const std::string& type, const std::string& word) {
        // Eight bytes hold the widest type, a double.
        char bytes[8];
        std::size_t n = 0;
        // The width follows from the type of the argument, so the casts below decide how many
        // bytes are written.
        const auto store = [&](auto v) {
            n = sizeof v;
            std::memcpy(bytes, &v, n);
        };
        // Whole numbers pass through long long, which is wide enough for 4294967295 as a uint as
        // well as for negative values.
        if (type == "char" || type == "int8") store(static_cast<std::int8_t>(std::stoll(word)));
        else if (type == "uchar" || type == "uint8") store(static_cast<std::uint8_t>(std::stoll(word)));
        else if (type == "short" || type == "int16") store(static_cast<std::int16_t>(std::stoll(word)));
        else if (type == "ushort" || type == "uint16") store(static_cast<std::uint16_t>(std::stoll(word)));
        else if (type == "int" || type == "int32") store(static_cast<std::int32_t>(std::stoll(word)));
        else if (type == "uint" || type == "uint32") store(static_cast<std::uint32_t>(std::stoll(word)));
        else if (type == "float" || type == "float32") store(std::stof(word));
        else store(std::stod(word));
        // The bytes are reversed when the wanted order is not the machine's: big on a
        // little-endian machine, or little on a big-endian one. For one-byte types n / 2 is 0 and
        // nothing moves.
        if (big == (std::endian::native == std::endian::little))
            for (std::size_t i = 0; i < n / 2; ++i) std::swap(bytes[i], bytes[n - 1 - i]);
        // The length is given because the bytes may hold zeros, which would end a plain C string.
        out.append(bytes, n);
    };
    // Data that ends early (a file cut short) ends the bytes there.
    std::istringstream data(ascii.substr(headerEnd));
    // The words are taken in header order, item by item, wherever the lines break. A count of
    // 1000000000000 with one vertex of data does not run on: the first missing word returns.
    for (const auto& [count, properties] : elements)
        for (long long i = 0; i < count; ++i)
            for (const Property& p : properties) {
                std::string word;
                if (!(data >> word)) return out;
                if (p.countType.empty()) {
                    put(p.type, word);
                    continue;
                }
                // The count is written as it stands, even when the items do not match it. "1000 0"
                // as a ushort list of int gives two bytes of count and one item of four, which is
                // what the test of an oversized list needs.
                put(p.countType, word);
                // A negative count writes no items, so "-1" in a char list is a single byte.
                for (long long k = std::stoll(word); k > 0; --k) {
                    if (!(data >> word)) return out;
                    put(p.type, word);
                }
            }
    // Words beyond the last element are not written, so a test of trailing bytes appends them
    // itself.
    return out;
}

// In binary a vertex of these three floats takes 12 bytes, so three vertices take 36. The byte
// offsets expected below are built on that.
const std::string kXyz = "property float x\nproperty float y\nproperty float z\n";
// In binary a face is one byte of count and four bytes per corner, 13 for a triangle.
const std::string kFaces = "property list uchar int vertex_indices\n";

std::string ply(const std::string& header, const std::string& data) {
    return "ply\nformat ascii 1.0\n" + header + "end_header\n" + data;
}

// A square and a concave L, on z = 0, as OFF's tests have them.
const char* kPoints = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0 0\n4 0 0\n4 1 0\n3 1 0\n3 3 0\n2 3 0\n";
// The order must match kPoints, since the coordIndex lists of the VRML twins use the same vertex
// numbers as the PLY faces.
const char* kVrmlPoints = "0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 4 0 0, 4 1 0, 3 1 0, 3 3 0, 2 3 0";

// The point list is fixed, so a twin carries all ten points even when its faces use fewer, just as
// the PLY data do.
std::string vrml(const std::string& faceSet) {
    return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ " + std::string(kVrmlPoints) +
           " ] } " + faceSet + " } }\n";
}

// kPoints with a colour after each point's coordinates.
std::string pointsWith(const std::vector<std::string>& colours) {
    // The colours are dealt out in turn and start again when they run out, so the list must not be
    // empty. With red, red, blue, blue, red, points 0 to 3 are half red and half blue, and points
    // 4, 5 and 6 are all red.
    std::istringstream points(kPoints);
    std::string out;
    std::size_t i = 0;
    for (std::string line; std::getline(points, line); ++i) out += line + " " + colours[i % colours.size()] + "\n";
    return out;
}

// Each PLY model is compared with the script of its VRML twin, as ASCII and in both byte orders.
// One table row therefore tests three encodings of the same values.
TEST(Ply, FacesStripsAndColoursAreTheSameModelsInVrmlInEveryEncoding) {
    const std::string red = "255 0 0", blue = "0 0 255";
    // As a vertex's properties these make the averaged case: the square's two red and two blue
    // corners give 0.5 0 0.5, and the triangle 4 5 6 stays 1 0 0.
    const std::string rgb = "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    // The strip 0 1 3 2 gives 0 1 3 and then 1 3 2, whose first two corners are swapped to 3 1 2
    // so that both face the same way. After a -1 the alternation starts afresh, so 4 5 7 keeps its
    // order. In a uint list the same mark reads as 4294967295, which has all 32 bits set.
    const struct {
        // In the joined strip 0 1 3 2 2 4 4 5 7, seven runs of three corners overlap. The four
        // that hold a repeated vertex are dropped, which leaves 0 1 3, 3 1 2 and 4 5 7.
        const char* name;
        // Colours given as fractions are held to 0 to 1, so 0 2 -1 must equal the twin's 0 1 0.
        // Where faces have colours and strips have none, the strips' triangles are white.
        std::string ply, vrml;
        std::vector<std::string> warnings;
    } cases[] = {
        {"polygons of 4 and 6 corners", ply("element vertex 10\n" + kXyz + "element face 2\n" + kFaces,
                                           std::string(kPoints) + "4 0 1 2 3\n6 4 5 6 7 8 9\n"),
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ]"), {}},
        {"face colours as bytes", ply("element vertex 10\n" + kXyz + "element face 2\n" + kFaces + rgb,
                                      std::string(kPoints) + "4 0 1 2 3 255 0 0\n6 4 5 6 7 8 9 0 0 255\n"),
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ] colorPerVertex FALSE color Color { color [ 1 0 0, 0 0 1 ] }"),
         {}},
        {"face colours as fractions, named diffuse_",
         ply("element vertex 10\n" + kXyz + "element face 2\n" + kFaces +
                 "property double diffuse_red\nproperty double diffuse_green\nproperty double diffuse_blue\n",
             std::string(kPoints) + "4 0 1 2 3 0.25 0.5 1\n6 4 5 6 7 8 9 0 2 -1\n"),
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ] colorPerVertex FALSE color Color { color [ 0.25 0.5 1, 0 1 0 ] }"),
         {}},
        {"vertex colours as bytes, averaged over each face",
         ply("element vertex 10\n" + kXyz + rgb + "element face 2\n" + kFaces,
             pointsWith({red, red, blue, blue, red}) + "4 0 1 2 3\n3 4 5 6\n"),
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 -1 ] colorPerVertex FALSE color Color { color [ 0.5 0 0.5, 1 0 0 ] }"),
         {"its colours per vertex are averaged over each face"}},
        {"vertex colours as floats: a face's own colour wins",
         ply("element vertex 10\n" + kXyz + "property float red\nproperty float green\nproperty float blue\n" +
                 "element face 1\n" + kFaces + rgb,
             pointsWith({"1 0 0", "0 1 0"}) + "4 0 1 2 3 0 0 255\n"),
         vrml("coordIndex [ 0 1 2 3 -1 ] colorPerVertex FALSE color Color { color [ 0 0 1 ] }"), {}},
        {"strips, -1 starting a new one, winding every other triangle back",
         ply("element vertex 10\n" + kXyz + "element tristrips 1\nproperty list int int vertex_indices\n",
             std::string(kPoints) + "9 0 1 3 2 -1 4 5 7 6\n"),
         vrml("coordIndex [ 0 1 3 -1 3 1 2 -1 4 5 7 -1 7 5 6 -1 ]"), {}},
        {"a strip's -1 in a list of uint",
         ply("element vertex 10\n" + kXyz + "element tristrips 1\nproperty list int uint vertex_indices\n",
             std::string(kPoints) + "8 0 1 3 4294967295 4 5 7 6\n"),
         vrml("coordIndex [ 0 1 3 -1 4 5 7 -1 7 5 6 -1 ]"), {}},
        {"a strip's repeated vertex joining two strips makes no triangle",
         ply("element vertex 10\n" + kXyz + "element tristrips 1\nproperty list int int vertex_indices\n",
             std::string(kPoints) + "9 0 1 3 2 2 4 4 5 7\n"),
         vrml("coordIndex [ 0 1 3 -1 3 1 2 -1 4 5 7 -1 ]"), {}},
        {"faces and strips together, with face colours",
         ply("element vertex 10\n" + kXyz + "element face 1\n" + kFaces + rgb +
                 "element tristrips 1\nproperty list int int vertex_indices\n",
             std::string(kPoints) + "3 4 5 6 0 255 0\n4 0 1 3 2\n"),
         vrml("coordIndex [ 4 5 6 -1 0 1 3 -1 3 1 2 -1 ] colorPerVertex FALSE color Color { color [ 0 1 0, 1 1 1, 1 1 1 ] }"),
         {}},
        {"other types: double coordinates, short, ushort and uint indices, int counts",
         ply("element vertex 10\nproperty double x\nproperty int16 y\nproperty uint8 z\nelement face 2\n"
             "property list int ushort vertex_indices\nproperty list uint16 uint vertex_index\n",
             std::string(kPoints) + "4 0 1 2 3 0\n0 6 4 5 6 7 8 9\n"),
         vrml("coordIndex [ 0 1 2 3 -1 4 5 6 7 8 9 -1 ]"), {}},
        {"normals, alpha, lists and other elements skipped",
         ply("element vertex 10\n" + kXyz + "property float nx\nproperty uchar alpha\nproperty list uchar float tags\n" +
                 "element edge 2\nproperty int vertex1\nproperty int vertex2\nelement face 1\nproperty uchar flags\n" +
                 kFaces + "property list uchar float texcoord\nelement material 1\nproperty list uchar uchar name\n",
             "0 0 0 1 255 0\n1 0 0 1 255 2 0.5 0.5\n1 1 0 1 255 0\n0 1 0 1 255 0\n2 0 0 1 255 0\n4 0 0 1 255 0\n"
             "4 1 0 1 255 0\n3 1 0 1 255 0\n3 3 0 1 255 0\n2 3 0 1 255 0\n0 1\n1 2\n7 4 0 1 2 3 2 0 1\n3 65 66 67\n"),
         vrml("coordIndex [ 0 1 2 3 -1 ]"),
         {"line 30, column 1: element edge (2 items) is not read; skipped",
          "line 33, column 1: element material (1 item) is not read; skipped"}},
    };
    for (const auto& c : cases) {
        // Read once per case, since the twin does not depend on the PLY encoding.
        const SceneRead reference = readBoth(c.vrml);
        for (const bool binary : {false, true})
            for (const bool big : {false, true}) {
                // ASCII has no byte order, so its second round would repeat the first.
                if (!binary && big) continue;
                const std::string bytes = binary ? binaryOf(c.ply, big) : c.ply;
                const std::string label = std::string(c.name) + (binary ? big ? " (big-endian)" : " (little-endian)" : " (ASCII)");
                const SceneRead r = readBoth(bytes);
                EXPECT_EQ(r.script, reference.script) << label;
                // A warning about a place gives a line in ASCII but a byte offset in binary, so
                // the exact texts are checked for ASCII alone and the binary forms must match in
                // number.
                if (!binary) EXPECT_EQ(r.warnings, c.warnings) << label;
                else EXPECT_EQ(r.warnings.size(), c.warnings.size()) << label << "\n" << joined(r.warnings);
            }
    }
}

TEST(Ply, AsciiTakesAnyLineBreaksByteOrderMarkAndSpacing) {
    // The comment and obj_info lines are there to be passed over. The reading with plain line
    // feeds sets the standard for the other forms.
    const std::string lf = ply("comment made by hand\nobj_info nothing\nelement vertex 3\n" + kXyz + "element face 1\n" + kFaces,
                               "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const std::string expected = readBoth(lf).script;
    std::string crlf, cr;
    // Builds two copies, one with each line feed turned into a pair and one with it turned into a
    // lone carriage return. The header's line breaks change along with those of the data.
    for (char ch : lf) {
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        cr += ch == '\n' ? '\r' : ch;
    }
    EXPECT_EQ(readBoth(crlf).script, expected);
    EXPECT_EQ(readBoth(cr).script, expected);
    // The byte order mark stands before the word ply, so the format must still be recognised
    // behind these three bytes.
    EXPECT_EQ(readBoth("\xEF\xBB\xBF" + lf).script, expected);
    // The data's values need not keep to lines.
    EXPECT_EQ(readBoth(ply("element vertex 3\n" + kXyz + "element face 1\n" + kFaces, "0 0 0 1 0\n0\t0 1 0 3\n0 1 2")).script,
              expected);
}

// Three kinds of place appear. Malformed header lines and bad data are named by line and column,
// while an element that lacks something or has it in the wrong type is named by its header line
// alone.
TEST(Ply, WhatCannotBeReadIsNamedByItsPlace) {
    const std::string tri = "element vertex 3\n" + kXyz + "element face 1\n" + kFaces;
    // Eighteen characters, which is the number of bytes left in the case that claims 1000000000000
    // vertices. In the case with a list of 200, the 7 bytes left are what follows that count, its
    // line feed included.
    const std::string points = "0 0 0\n1 0 0\n0 1 0\n";
    const struct {
        // Numbers that parse but do not fit are told from words that do not parse: 300 is outside
        // uchar's 0 to 255, and 1e39 is a valid double beyond single precision, so the message
        // shows it as the number read, 1e+39.
        std::string text, error;
    } cases[] = {
        // The header, by line and column.
        {"ply\nformat ascii 1.0\nelement vertex 3\n", "line 4, column 1: the file ends before the header's end_header line"},
        {"ply\nformat ascii 2.0\nend_header\n", "line 2, column 14: version \"2.0\"; only PLY 1.0 is read"},
        {"ply\nformat text 1.0\nend_header\n",
         "line 2, column 8: \"text\" is no PLY encoding (ascii, binary_little_endian, binary_big_endian)"},
        {"ply\nformat\nend_header\n", "line 2, column 7: the line ends where the format's encoding was expected"},
        {"ply\nelement vertex 3\nend_header\n", "line 3, column 1: the header has no format line"},
        {"ply\nformat ascii 1.0\nelement vertex three\n",
         "line 3, column 16: \"three\" where the number of vertex items was expected"},
        {"ply\nformat ascii 1.0\nelement vertex -3\n", "line 3, column 16: \"-3\" where the number of vertex items was expected"},
        {"ply\nformat ascii 1.0\nproperty float x\n", "line 3, column 1: a property before any element"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty real x\n",
         "line 4, column 10: \"real\" is no PLY type (char, uchar, short, ushort, int, uint, float, double, or int8 ... "
         "float64)"},
        {"ply\nformat ascii 1.0\nelement face 1\nproperty list float int vertex_indices\n",
         "line 4, column 15: a list's count is of type float; it must be an integer type"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float\n",
         "line 4, column 15: the line ends where the property's name was expected"},
        {"ply\nformat ascii 1.0\nelements vertex 1\n",
         "line 3, column 1: \"elements\" where a header line's keyword (format, element, property, comment, end_header) "
         "was expected"},
        // What the elements must hold.
        {ply("element vertex 1\nproperty float x\nproperty float y\n", "0 0\n"),
         "line 3: the vertex element has no property z"},
        {ply("element vertex 3\n" + kXyz + "element vertex 3\n" + kXyz, ""), "line 7: a second vertex element"},
        {ply("element vertex 3\n" + kXyz + "element face 1\nproperty list uchar float vertex_indices\n",
             points + "3 0 1 2\n"),
         "line 7: face's vertex_indices are of type float; vertex numbers are whole numbers"},
        // ASCII data, by line and column.
        {ply(tri, "0 0 0\n1 x 0\n0 1 0\n3 0 1 2\n"), "line 11, column 3: \"x\" where a number (float) of vertex 1 of its 3 was expected"},
        {ply(tri, points + "3 0 1 2.5\n"),
         "line 13, column 7: \"2.5\" where a whole number (int) of face 0 of its 1 was expected"},
        {ply(tri, points + "300 0 1 2\n"), "line 13, column 1: \"300\" is outside the range of uchar"},
        {ply(tri, points + "3 0 1 3\n"), "line 13, column 7: face 0 names vertex 3, outside the file's 3 vertices"},
        {ply(tri, points + "3 0 -1 2\n"), "line 13, column 5: face 0 names vertex -1, outside the file's 3 vertices"},
        {ply(tri, points + "3 0 1\n"), "line 14, column 1: the file ends within face 0 of its 1"},
        {ply(tri, "0 0 0\n1 nan 0\n0 1 0\n3 0 1 2\n"),
         "line 11, column 3: vertex 1: y is nan, not a finite single-precision number"},
        {ply(tri, "0 0 0\n1 0 -inf\n0 1 0\n3 0 1 2\n"),
         "line 11, column 5: vertex 1: z is -inf, not a finite single-precision number"},
        {ply("element vertex 3\nproperty double x\nproperty double y\nproperty double z\n", "0 0 0\n1 0 1e39\n0 1 0\n"),
         "line 9, column 5: vertex 1: z is 1e+39, not a finite single-precision number"},
        {ply("element vertex 3\n" + kXyz + "element face 1\nproperty list int int vertex_indices\n", points + "-2 0 1\n"),
         "line 13, column 1: a list of -2 items in face 0 of its 1"},
        {ply(tri, points + "200 0 1 2\n"), "line 13, column 1: a list of 200 items in face 0 of its 1, more than the 7 "
                                           "bytes left can hold"},
        {ply("element vertex 1000000000000\n" + kXyz, points),
         "line 8, column 1: the header claims 1000000000000 vertex items, more than the 18 bytes left can hold"},
        {ply("element vertex 3\n" + kXyz + "element tristrips 1\nproperty list int int vertex_indices\n",
             points + "4 0 1 -2 2\n"),
         "line 13, column 7: strip 0 names vertex -2, outside the file's 3 vertices"},
    };
    // The cases have no names, so a failure prints the file's text instead.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

// The cases are written as ASCII and turned into bytes by binaryOf, which stops where the words
// stop. Leaving out the last value is thus enough to make a file that is cut short.
TEST(Ply, BinaryDataIsNamedByByteOffset) {
    const std::string tri = "element vertex 3\n" + kXyz + "element face 1\n" + kFaces;
    // Where the error is, past the data's start, and what it says.
    const struct {
        const char* name;
        std::string ascii;
        bool big;
        // The sums follow the layout: 36 bytes of vertices, 1 of count, then 4 per corner, so 36 +
        // 1 + 8 is the third corner. Vertex 1 starts at 12 and its y at 16. A face cut before its
        // flags byte ends at 36 + 13. A bad list count is placed at the count itself.
        std::size_t at;
        std::string error;
    } cases[] = {
        {"a corner outside the vertices", ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n"), false, 36 + 1 + 8,
         "face 0 names vertex 7, outside the file's 3 vertices"},
        {"a big-endian corner outside the vertices", ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 70000 1\n"), true, 36 + 1 + 4,
         "face 0 names vertex 70000, outside the file's 3 vertices"},
        {"an infinite coordinate", ply(tri, "0 0 0\n1 inf 0\n0 1 0\n3 0 1 2\n"), false, 16,
         "vertex 1: y is inf, not a finite single-precision number"},
        {"a negative list count", ply("element vertex 3\n" + kXyz + "element face 1\nproperty list char int vertex_indices\n",
                                      "0 0 0\n1 0 0\n0 1 0\n-1\n"), true, 36,
         "a list of -1 items in face 0 of its 1"},
        {"a big-endian list count beyond the file",
         ply("element vertex 3\n" + kXyz + "element face 1\nproperty list ushort int vertex_indices\n",
             "0 0 0\n1 0 0\n0 1 0\n1000 0\n"), true, 36,
         "a list of 1000 items of 4 bytes in face 0 of its 1, more than the 4 bytes left can hold"},
        {"an element of 10^12 items", ply("element vertex 1000000000000\n" + kXyz, "0 0 0\n"), false, 0,
         "the file claims 1000000000000 vertex items of 12 bytes, more than the 12 bytes left can hold"},
        {"a file cut within a face", ply(tri + "property uchar flags\n", "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"), true,
         36 + 13, "the file ends within face 0 of its 1"},
    };
    for (const auto& c : cases) {
        const std::string bytes = binaryOf(c.ascii, c.big);
        // Searched for in the converted bytes, because the format line has changed its length. The
        // offset in a message counts from the file's start, so this is added to the offset within
        // the data.
        const std::size_t data = bytes.find("end_header\n") + 11;
        EXPECT_EQ(errorOf(bytes), "byte " + std::to_string(data + c.at) + ": " + c.error) << c.name;
    }
}

// The file has doubles, colours, faces and a strip, so the cuts fall inside the header, between
// values and in the middle of values of one, four and eight bytes.
TEST(Ply, ABinaryFileCutAtAnyLengthIsRefusedByItsPlace) {
    const std::string whole = binaryOf(
        ply("element vertex 4\nproperty double x\nproperty double y\nproperty double z\nproperty uchar red\n"
            "property uchar green\nproperty uchar blue\nelement face 2\nproperty list uchar uint vertex_indices\n"
            "element tristrips 1\nproperty list int int vertex_indices\n",
            "0 0 0 1 2 3\n1 0 0 4 5 6\n1 1 0 7 8 9\n0 1 0 1 1 1\n3 0 1 2\n4 0 1 2 3\n7 0 1 2 -1 1 2 3\n"),
        true);
    // The whole file must read first, or the refusals below would prove nothing about the cuts.
    // The triangle gives 1, the square 2, and the strip 0 1 2 -1 1 2 3 one on each side of its
    // mark, 5 in all.
    std::size_t triangles = 0;
    for (const test::Object& o : readBoth(whole).objects) triangles += o.triangles.size();
    ASSERT_EQ(triangles, 5u);
    const std::size_t data = whole.find("end_header\n") + 11;
    // Shorter than "ply\n", the bytes are no PLY by their sniff.
    for (std::size_t length = 4; length < whole.size(); ++length) {
        const std::string error = errorOf(whole.substr(0, length));
        // "end_header" without its line break is a whole header.
        if (length + 1 < data) {
            // Up to here the cut is inside the header, which is still text, so the place is a
            // line.
            EXPECT_TRUE(error.starts_with("line ")) << length << ": " << error;
        } else {
            // Two refusals are right, depending on the cut: the bytes left are too few for the
            // number of items claimed, or they run out while an item is being read.
            EXPECT_TRUE(error.starts_with("byte ") && (error.find(": the file ends within ") != std::string::npos ||
                                                       error.find(" bytes left can hold") != std::string::npos))
                << length << ": " << error;
        }
    }
}

TEST(Ply, TextAfterTheDataAndFilesWithoutFacesAreWarnedOf) {
    const std::string tri = "element vertex 3\n" + kXyz + "element face 1\n" + kFaces;
    // Text that follows the last face does not spoil the model; it is ignored with a warning at
    // the place where it starts.
    EXPECT_EQ(joined(readBoth(ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\nmore\n")).warnings),
              "line 14, column 1: text after the last element; ignored\n");
    // A line break at the end of binary data draws no warning.
    EXPECT_EQ(joined(readBoth(binaryOf(ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"), false) + "\r\n").warnings), "");
    const std::string binary = binaryOf(ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"), false);
    // The leading line feed is not counted: the place is one byte past the data, and 3 bytes are
    // reported rather than 4.
    EXPECT_EQ(joined(readBoth(binary + "\nxyz").warnings),
              "byte " + std::to_string(binary.size() + 1) + ": 3 bytes after the last element; ignored\n");
    // A file of vertices alone is valid and gives a warning, not an error.
    EXPECT_EQ(joined(readBoth(ply("element vertex 3\n" + kXyz, "0 0 0\n1 0 0\n0 1 0\n")).warnings),
              "no faces (a point cloud?); nothing drawn\n");
    // The face has three corners but names vertex 1 twice, so it has no triangle to give.
    EXPECT_EQ(joined(readBoth(ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 1\n")).warnings),
              "no face with three corners or more; nothing drawn\n");
    // Two warnings, in this order: the face element is skipped for want of its list, and the file
    // is then left without faces.
    EXPECT_EQ(joined(readBoth(ply("element vertex 3\n" + kXyz + "element face 1\nproperty uchar flags\n", "0 0 0\n1 0 0\n0 1 0\n7\n"))
                         .warnings),
              "line 13, column 1: face has no list vertex_indices; its 1 items are skipped\n"
              "no faces (a point cloud?); nothing drawn\n");
}

TEST(Ply, AnInlineMayNameABinaryPlyFile) {
    test::TempFolder dir;
    // The colour properties follow the list, so each face's data end in three colour bytes.
    const std::string tri = "element vertex 3\n" + kXyz + "element face 1\n" + kFaces +
                            "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    dir.write("part.ply", binaryOf(ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0 0 255\n"), false));
    // Written big-endian, unlike the good file, and its third corner names vertex 5 of three.
    const std::string bad = binaryOf(ply(tri, "0 0 0\n1 0 0\n0 1 0\n3 0 1 5 0 0 255\n"), true);
    dir.write("bad.ply", bad);
    dir.write("cloud.ply", ply("element vertex 1\n" + kXyz, "0 0 0\n"));
    // Two Inlines in one scene: the first must be drawn although the second has nothing to draw.
    const SceneRead r = readBoth("#VRML V2.0 utf8\nTransform { translation 5 0 0 children Inline { url \"part.ply\" } }\n"
                                 "Inline { url \"cloud.ply\" }\n",
                                 dir.path());
    // The warnings are printed on failure because they would tell why the inlined file gave no
    // object.
    ASSERT_EQ(r.objects.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.objects[0].colour, (std::array<float, 3>{0, 0, 1}));
    // The vertex 0 0 0 is moved by the Transform, so the binary file's points take part in the
    // scene's placing.
    EXPECT_EQ(r.objects[0].points[0], (std::array<float, 3>{5, 0, 0}));
    // The message is the one the file gives when read alone, with its name put before it.
    EXPECT_EQ(joined(r.warnings), "cloud.ply: no faces (a point cloud?); nothing drawn\n");
    // The inlined file's errors name it.
    EXPECT_EQ(errorOf("#VRML V2.0 utf8\nInline { url \"bad.ply\" }\n", dir.path()),
              "bad.ply: byte " + std::to_string(bad.find("end_header\n") + 11 + 36 + 1 + 8) +
                  ": face 0 names vertex 5, outside the file's 3 vertices");
}

} // namespace
} // namespace wrml::scene
