// Files people hand the converter by mistake or damaged: each gives the exact
// result below, and a failed run leaves no output file.
#include "file_bytes.h"
#include "run_command.h"
#include "same_text.h"

#include <gtest/gtest.h>
#include "gzip_bytes.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using wrml::test_support::fileBytes;

namespace fs = std::filesystem;

using wrml::test_support::gzipOf;

// Each value becomes its four bytes in memory order, with no separators, so offsets in the
// expected messages can be worked out: after a binary STL's 84 bytes of header and count, the
// seventh float starts at 84 + 6 * 4 = 108, the byte nan.stl's message names.
std::string floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        char b[4];
        // Copying the bytes reads the float's representation without breaking the aliasing rules,
        // and keeps NAN's bits as they are.
        std::memcpy(b, &v, 4);
        out.append(b, 4); // the test machines are little-endian, as STL is
    }
    return out;
}

// Gives the 84 bytes that precede a binary STL's facets. `count` is written as given and need not
// match what the caller appends: 0xFFFFFFFF claims 84 + 4294967295 * 50 = 214748364834 bytes,
// while count.stl holds 84 + 50 = 134.
std::string binaryStlHeader(const char* text, std::uint32_t count) {
    std::string out = text;
    // Pads with spaces, or cuts a longer text, so that the count always starts at byte 80.
    out.resize(80, ' ');
    for (int i = 0; i < 4; ++i) out += static_cast<char>(count >> (8 * i) & 0xFF);
    return out;
}

// Three points and a triangle whose last corner is `last`.
std::string binaryPly(std::int32_t last) {
    // The header is 169 bytes long and the nine floats take 36, so the face's list starts at byte
    // 205. Any change to this text moves the offsets that cut.ply and index.ply expect.
    std::string out = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    out += floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The list's length, one byte because the header declares it uchar. The three indices follow
    // at bytes 206, 210 and 214; cutting 3 of the 218 bytes leaves 9 after this one, where 12 are
    // needed.
    out += '\3';
    for (std::int32_t v : {0, 1, last})
        for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i) & 0xFF);
    return out;
}

const std::string kHeader = "#VRML V2.0 utf8\n";
// What a model without shapes gives. The line ends are CR LF and the accented letter is UTF-8,
// both compared as they stand.
const std::string kEmptyScript = "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\ncsoport.v\xC3\xA9ge\r\n";

// One row of the table: what to write, which reader to ask for and what must come back. The input
// is a function rather than a string, so the cases of a hundred megabytes and more are built only
// while their own test runs.
struct BadInput {
    const char* name;     // the file's name; "%" in messages stands for it
    std::function<std::string()> bytes;
    const char* reader;
    int status;
    const char* err;      // exact standard error, or a prefix when it ends in "..."
    const char* out;      // the script, when the run succeeds (nullptr: not checked)
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in BadInput's namespace. Without it a failure would show the struct's raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name << " read as " << c.reader; }

std::string expand(const std::string& pattern, const std::string& name) {
    std::string s = pattern;
    for (std::size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, name);
    return s;
}

// One white triangle, as X3D's XML encoding writes it around `points`.
std::string xmlTriangle(const std::string& points) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D><Scene><Shape><IndexedFaceSet coordIndex=\"0 1 2\">"
           "<Coordinate point=\"" + points + "\"/></IndexedFaceSet></Shape></Scene></X3D>\n";
}
// Expected from several X3D cases that differ only in encoding, a leading comment or spare points,
// none of which may show in the script. The coordIndex 0 1 2 comes out as 1 2 3, as the script
// counts points from 1.
const std::string kTriangleScript = "sz\xC3\xADn(#FFFFFF)\r\nobj.start(2) DEF FACE_1\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\n"
                                    "f 1 2 3 \r\nobj.end\r\n\r\n\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n"
                                    " csoport.add(FACE_1)\r\ncsoport.v\xC3\xA9ge\r\n";

// The rows keep pointers from c_str(), so the strings they point into must be defined above this
// table and stay unchanged. Literals with NUL bytes carry an explicit length, since a std::string
// made from a bare pointer ends at the first NUL. A file name may recur only with another reader,
// because the two together form the test's name.
const BadInput kCases[] = {
    {"empty.wrl", [] { return std::string(); }, "lines", 0, "", kEmptyScript.c_str()},
    {"empty.wrl", [] { return std::string(); }, "scene", 0, "", kEmptyScript.c_str()},
    {"mark.wrl", [] { return std::string("\xEF\xBB\xBF"); }, "lines", 0, "", kEmptyScript.c_str()},
    {"picture.png", [] { return std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20); }, "lines", 1,
     "wrml2lumivex: Unable to read file \"%\": it is not a text file (it holds NUL bytes)\n", nullptr},
    {"program", [] { return std::string("\x7F" "ELF\2\1\1\0\0\0\0\0\0\0\0\0", 16); }, "scene", 1,
     "wrml2lumivex: Unable to read file \"%\": it is not a text file (it holds NUL bytes)\n", nullptr},
    // Not "nul.wrl": Windows takes that name for its null device.
    {"zero.wrl", [] { return kHeader + std::string("Shape {\0}", 9); }, "scene", 1,
     "wrml2lumivex: Unable to read file \"%\": it is not a text file (it holds NUL bytes)\n", nullptr},
    {"utf16.wrl", [] { return std::string("#\0V\0R\0M\0L\0 \0V\0\x32\0\n\0", 18); }, "lines", 1,
     "wrml2lumivex: Unable to read file \"%\": it looks like UTF-16 text without a byte-order mark\n",
     nullptr},
    {"latin1.wrl", [] { return kHeader + "# caf\xE9\nShape { geometry Box { } }\n"; }, "scene", 0, "",
     nullptr},
    {"cut.wrl.gz", [] { const auto z = gzipOf(kHeader + std::string(5000, ' ')); return z.substr(0, z.size() / 2); },
     "lines", 1, "wrml2lumivex: Unable to decompress file \"%\": the gzip data is truncated\n", nullptr},
    {"bad.wrl.gz", [] { auto z = gzipOf(kHeader + std::string(5000, 'x')); z[12] ^= 0x7F; z[13] ^= 0x7F; return z; },
     "lines", 1, "wrml2lumivex: Unable to decompress file \"%\": the gzip data is corrupt\n", nullptr},
    {"bomb.wrl.gz",
     [] {
         // 2049 members of 1 MiB of spaces: 2 MiB on disk, just over 2 GiB expanded.
         const std::string member = gzipOf(std::string(1 << 20, ' '));
         std::string z;
         // Gzip members placed back to back count as one file, so a single compressed member can
         // be repeated. The total, 2049 * 1048576 = 2148532224 bytes, is more than a signed 32-bit
         // size can hold.
         for (int i = 0; i < 2049; ++i) z += member;
         return z;
     },
     // Inflated as a stream, it needs no limit: one run of spaces, so no shapes.
     "lines", 0, "", kEmptyScript.c_str()},
    {"line.wrl", [] { return std::string(100 << 20, 'x'); }, "lines", 0, "", kEmptyScript.c_str()},
    {"line.wrl", [] { return kHeader + std::string(100 << 20, 'x'); }, "scene", 1,
     "wrml2lumivex: %: line 2, column 104857601: the end of the file where \"{\" after the node type was "
     "expected\n",
     nullptr},
    {"deep.wrl",
     [] {
         std::string s = kHeader;
         // Each opening is 19 characters, so 1000 levels fill 19000 columns and the level that is
         // one too many starts at column 19001, as the message says.
         for (int i = 0; i < 1000000; ++i) s += "Group { children [ ";
         // Closes every level, which leaves the depth as the only thing wrong with the text.
         for (int i = 0; i < 1000000; ++i) s += "] } ";
         return s;
     },
     "scene", 1, "wrml2lumivex: %: line 2, column 19001: nesting deeper than 1000 levels\n", nullptr},
    {"self.wrl", [] { return kHeader + "PROTO P [] { Group { children [ P {} ] } }\nP {}\n"; }, "scene", 0,
     "wrml2lumivex: %: warning: line 2, column 33: unknown node type P; skipped\n", kEmptyScript.c_str()},
    {"indices.wrl",
     [] {
         // The -1 entries end the faces, giving three: 0 1 2 is within the points, while the other
         // two begin with the largest and the smallest 32-bit integer and are the 2 dropped. The
         // smallest is negative too, but it has to count as a bad index and not as an end mark.
         return kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                          "coordIndex [ 0 1 2 -1 2147483647 0 1 -1 -2147483648 1 2 -1 ] } }\n";
     },
     "scene", 0,
     "wrml2lumivex: %: warning: line 2, column 18: IndexedFaceSet: 2 faces use a coordinate index "
     "outside its 3 points; dropped\n",
     nullptr},
    {"huge.wrl",
     [] { return kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1e39 0 0 ] } } }\n"; },
     "scene", 1,
     "wrml2lumivex: %: line 2, column 62: \"1e39\" is not within the range of single-precision numbers\n",
     nullptr},
    {"nan.wrl", [] { return kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ nan 0 0 ] } } }\n"; },
     "scene", 1, "wrml2lumivex: %: line 2, column 62: ...", nullptr},
    {"utf16.x3d",
     [] {
         // The little-endian byte-order mark. It has to outweigh the declaration inside the text,
         // which still says UTF-8.
         std::string s = "\xFF\xFE";
         // The text is pure ASCII, so a NUL after each character makes it UTF-16. The braces
         // matter: they build a string of these two characters, where parentheses would mean a
         // repeat count and a character.
         for (const char c : xmlTriangle("0 0 0, 1 0 0, 0 1 0")) s += std::string{c, '\0'};
         return s;
     },
     "scene", 0, "", kTriangleScript.c_str()},
    {"latin1.x3d", [] { return "<!-- caf\xE9 -->\n" + xmlTriangle("0 0 0, 1 0 0, 0 1 0"); }, "scene", 0, "",
     kTriangleScript.c_str()},
    {"points.x3d",
     [] {
         // 200 MB in one attribute, of which the triangle uses the first three points.
         std::string points = "0 0 0, 1 0 0, 0 1 0";
         // Reserving first spares the loop repeated reallocation and copying of a string this
         // large.
         points.reserve(200u << 20);
         while (points.size() < (200u << 20)) points += ", 0.123456 0.654321 0.5";
         return xmlTriangle(points);
     },
     "scene", 0, "", kTriangleScript.c_str()},
    {"cut.x3d", [] { const std::string t = xmlTriangle("0 0 0, 1 0 0, 0 1 0"); return t.substr(0, t.size() / 2); },
     "scene", 1, "wrml2lumivex: %: line 2, column 48: not well-formed XML: error parsing element attribute\n", nullptr},
    {"model.dae", [] { return std::string("<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"/>\n"); }, "scene", 1,
     "wrml2lumivex: %: line 2, column 2: <COLLADA> where the root element <X3D> was expected\n", nullptr},
    {"count.off", [] { return std::string("OFF\n4000000000 1 0\n0 0 0\n"); }, "scene", 1,
     "wrml2lumivex: %: line 2, column 12: the counts say 4000000000 points and 1 faces, more than the text can hold\n",
     nullptr},
    {"cut.off", [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n# and nothing more\n").substr(0, 30); },
     "scene", 1, "wrml2lumivex: %: line 6, column 3: the line's end where a point's number was expected\n", nullptr},
    {"nan.off", [] { return std::string("OFF\n3 1 0\n0 0 0\nnan 0 0\n0 1 0\n3 0 1 2\n"); }, "scene", 1,
     "wrml2lumivex: %: line 4, column 1: \"nan\" is not a finite single-precision number\n", nullptr},
    {"index.off", [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 -1\n"); }, "scene", 1,
     "wrml2lumivex: %: line 6, column 7: \"-1\" where a point's number was expected\n", nullptr},
    // PLY is read from the file's bytes, an ASCII one's too.
    {"count.ply", [] { return std::string("ply\nformat ascii 1.0\nelement vertex 1000000000000\nproperty float x\nend_header\n0\n"); },
     "scene", 1,
     "wrml2lumivex: %: line 6, column 1: the header claims 1000000000000 vertex items, more than the 2 bytes left can "
     "hold\n",
     nullptr},
    {"nan.ply",
     [] {
         return std::string("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                            "property float z\nend_header\n0 nan 0\n");
     },
     "scene", 1, "wrml2lumivex: %: line 8, column 3: vertex 0: y is nan, not a finite single-precision number\n", nullptr},
    {"index.ply",
     [] {
         // The last line's leading 3 is the list's length, not an index. With one vertex only
         // index 0 exists, so the 1 at column 7 is the smallest index that is out of range.
         return std::string("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                            "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                            "0 0 0\n3 0 0 1\n");
     },
     "scene", 1, "wrml2lumivex: %: line 11, column 7: face 0 names vertex 1, outside the file's 1 vertex\n", nullptr},
    {"index.obj", [] { return std::string("v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 4\r\n"); }, "scene", 1,
     "wrml2lumivex: %: line 4, column 7: point 4 is beyond the 3 points given before it\n", nullptr},
    {"relative.obj", [] { return std::string("v 0 0 0\nv 1 0 0\nf -1 -2 -3\n"); }, "scene", 1,
     "wrml2lumivex: %: line 3, column 9: point -3 reaches before the first of the 2 points given before it\n", nullptr},
    {"zero.obj", [] { return std::string("v 0 0 0\rv 1 0 0\rv 0 1 0\rf 0 1 2\r"); }, "scene", 1,
     "wrml2lumivex: %: line 4, column 3: \"0\" names point 0: points count from 1, or back from -1\n", nullptr},
    {"nan.obj", [] { return std::string("v 0 0 0\nv 0 \\\n nan 0\n"); }, "scene", 1,
     "wrml2lumivex: %: line 3, column 2: \"nan\" is not a finite single-precision number\n", nullptr},
    {"cut.stl", [] { return std::string("solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0"); },
     "scene", 1, "wrml2lumivex: %: line 5, column 11: the text ends where a coordinate was expected\n", nullptr},
    {"nan.stl",
     [] { return std::string("solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex nan 0 0\n"); },
     "scene", 1, "wrml2lumivex: %: line 5, column 8: \"nan\" is not a finite single-precision number\n", nullptr},
    {"quad.stl",
     [] {
         return std::string("solid t\r\nfacet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\n"
                            "vertex 1 1 0\r\nvertex 0 1 0\r\nendloop\r\nendfacet\r\nendsolid t\r\n");
     },
     "scene", 1, "wrml2lumivex: %: line 7, column 1: facet 1 has a fourth corner; STL's facets are triangles\n",
     nullptr},
    // Formats that are not text, read from the file's bytes by their content or ending.
    {"count.stl",
     [] { return binaryStlHeader("solid, so it seems", 0xFFFFFFFFu) + std::string(50, '\0'); }, "model", 1,
     "wrml2lumivex: %: byte 80: the header claims 4294967295 triangles, which take 214748364834 bytes; the file "
     "has 134\n",
     nullptr},
    {"nan.stl",
     [] { return binaryStlHeader("binary", 1) + floats({0, 0, 1, 0, 0, 0, NAN, 0, 0, 0, 1, 0}) + std::string(2, '\0'); },
     "model", 1, "wrml2lumivex: %: byte 108: facet 1 has a corner at nan, not a finite number\n", nullptr},
    {"garbage.stl", [] { return std::string("GIF89a\0\0\0\0", 10); }, "model", 1,
     "wrml2lumivex: %: the file is 10 bytes long, too short for a binary STL's header and count (84 bytes), and "
     "does not begin with an ASCII STL's \"solid\"\n",
     nullptr},
    {"cut.ply", [] { return binaryPly(7).substr(0, binaryPly(7).size() - 3); }, "model", 1,
     "wrml2lumivex: %: byte 205: a list of 3 items of 4 bytes in face 0 of its 1, more than the 9 bytes left can "
     "hold\n",
     nullptr},
    {"index.ply", [] { return binaryPly(7); }, "model", 1,
     "wrml2lumivex: %: byte 214: face 0 names vertex 7, outside the file's 3 vertices\n", nullptr},
    // A binary file of no format the converter reads is still refused as text.
    {"garbage.wrl", [] { return std::string("GIF89a\0\0\0\0", 10); }, "model", 1,
     "wrml2lumivex: Unable to read file \"%\": it is not a text file (it holds NUL bytes)\n", nullptr},
    {"colours.wrl",
     [] { return " appearance Appearance { material Material { diffuseColor 1e39 inf 0 } }\n"; }, "lines", 1,
     "wrml2lumivex: %: \"inf\" is an invalid float\n", nullptr},
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Writes the case's bytes to a file, runs the command-line program on it and compares exit status,
// standard error and output file. The checks are EXPECTs, which let the test go on, so one run
// reports every mismatch and still reaches the clean-up.
TEST_P(BadInputs, GiveTheirExactResult) {
    const BadInput& c = GetParam();
    // A folder of its own: CTest runs the cases in parallel processes.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name contains a slash, as in "GiveTheirExactResult/empty_wrl_lines",
    // which in a path would mean a nested folder.
    std::replace(name.begin(), name.end(), '/', '-');
    const fs::path dir = fs::temp_directory_path() / ("wrml-bad-" + name);
    // Clears what an interrupted run may have left; a stale out.lvx would make a failing case look
    // as if it had written output. A folder that does not exist is no error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Binary mode keeps CR LF and NUL bytes as given on Windows too. The stream is a temporary,
    // closed at the end of this statement, so the file is complete before the command starts.
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes();
    // Input and output are given as bare names relative to `dir`, so the messages quote just the
    // file's name, which is what "%" expands to.
    const auto [status, out, err] =
        wrml::test_support::runCommand(WRML_CLI_PATH, {"--reader", c.reader, "-o", "out.lvx", c.name}, dir, {}, true);
    const std::string expectedErr = expand(c.err, c.name);
    EXPECT_EQ(status, c.status);
    if (expectedErr.ends_with("..."))
        EXPECT_EQ(err.substr(0, expectedErr.size() - 3), expectedErr.substr(0, expectedErr.size() - 3)) << err;
    else
        EXPECT_EQ(err, expectedErr);
    if (c.status != 0) {
        EXPECT_FALSE(fs::exists(dir / "out.lvx"));
        // Matters for the prefix cases, where nothing else checks the rest of the message.
        EXPECT_LT(err.size(), 400u) << "a message should not quote the whole input";
    } else if (c.out) {
        EXPECT_SAME_TEXT(c.out, fileBytes(dir / "out.lvx"));
    }
    // Comes last because the checks above read out.lvx. If an exception skips it, the next run's
    // clearing of the folder makes up for it.
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Command, BadInputs, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // The reader is part of the name because GoogleTest requires unique
                             // names and a file such as nan.stl occurs with both "scene" and
                             // "model".
                             std::string n = std::string(info.param.name) + "_" + info.param.reader;
                             // GoogleTest accepts only letters, digits and underscores here:
                             // "cut.wrl.gz" with "lines" becomes "cut_wrl_gz_lines".
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

#ifndef _WIN32
// Kept out of the table as it depends on file permissions and the user's identity, which the
// table's rows cannot express.
TEST(BadInputsAsUser, UnreadableFileIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file; run as a user to check this";
    // The process id keeps test runs going on at the same time from sharing the file.
    const fs::path file = fs::temp_directory_path() / ("wrml-locked-" + std::to_string(::getpid()) + ".wrl");
    std::ofstream(file) << "x";
    // Permissions go only after the content is written. The file can still be removed at the end,
    // since POSIX asks for write access to the folder, not to the file.
    fs::permissions(file, fs::perms::none);
    // The quotes keep paths with spaces whole for the shell; a path with a single quote in it
    // would end them early. WRML_CLI_PATH has to be a string literal for it to join its
    // neighbours.
    const std::string cmd = "'" WRML_CLI_PATH "' '" + file.string() + "' 2>/dev/null >/dev/null";
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so the code is extracted first. A
    // shell that cannot find the program exits with 127, which this check tells apart from the
    // converter's own 1.
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    fs::remove(file);
}
#endif

} // namespace
