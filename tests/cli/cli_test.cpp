// The wrml2lumivex command, run as a user runs it.
#include "engine/format_registry.h"
#include "file_bytes.h"
#include "gzip_bytes.h"
#include "run_command.h"
#include "same_text.h"
#ifndef _WIN32
#include "run_on_terminal.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace {

using wrml::test_support::fileBytes;

namespace fs = std::filesystem;

using Result = wrml::test_support::CommandResult;

// Fixture for the tests below: GoogleTest builds a fresh object for each test, so a test starts
// with an empty folder of its own and reads the expected script anew. Tests put their models in
// the folder with write(), start the command with run(), then compare exit status, standard
// output, standard error and the files left in the folder.
class Command : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so tests of this fixture that run side by
        // side in separate processes don't touch one another's files.
        dir = fs::temp_directory_path() /
              ("wrml-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left. Several tests count the files in a folder
        // or expect one to be absent, so a leftover would fail them.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the command with `args` in the test's folder, standard input from `input`.
    Result run(const std::vector<std::string>& args, const std::optional<fs::path>& input = std::nullopt) {
        // Because the command works inside dir, tests can pass short names such as "bad.wrl", and
        // the messages they expect quote those names with no temporary path in them.
        Result r = wrml::test_support::runCommand(WRML_CLI_PATH, args, dir, input, true);
#ifdef _WIN32
        // Paths the command makes are Windows's; the expectations spell them with "/".
        std::replace(r.err.begin(), r.err.end(), '\\', '/');
#endif
        return r;
    }

    // Binary mode keeps the bytes as given: no "\n" becomes "\r\n" on Windows, which the binary
    // models depend on. The stream is a temporary, so the file is flushed and closed before the
    // next statement can run the command. A folder within `name` must exist already, since a
    // stream doesn't create one.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    fs::path dir;
    const fs::path example = fs::path(WRML_TEST_DATA) / "golden/worked_example/worked_example.wrl";
    const std::string expected = fileBytes(fs::path(WRML_TEST_DATA) / "golden/worked_example/worked_example.expected");
    // The number "0.8x" is what makes the conversion fail; the messages quote it with a comma, as
    // "0,8x". The header line, with its line break, is 16 characters long, and a test below cuts
    // it off by that length.
    const std::string badColour =
        "#VRML V2.0 utf8\n  appearance Appearance { material Material { diffuseColor 0.8x 0 0 } }\n";
};

// The same model comes in three ways: as a named file, as "-" with standard input, and with no
// argument at all. The three must give one and the same script and leave standard error empty.
TEST_F(Command, WritesTheScriptToStandardOutput) {
    const struct {
        std::vector<std::string> args;
        std::optional<fs::path> input;
    } cases[] = {{{example.string()}, {}}, {{"-"}, example}, {{}, example}};
    for (const auto& c : cases) {
        const Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.args.size();
        EXPECT_SAME_TEXT(expected, r.out) << c.args.size();
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Command, OptionsMatchTheWindowsControls) {
    const Result r = run({"--no-group", "--smooth-faces", "no", example.string()});
    EXPECT_EQ(r.status, 0);
    // Searching with the line breaks on both sides matches whole lines. So the first check also
    // shows that nothing follows "obj.start(1)", where grouped output can carry a DEF name on that
    // line.
    EXPECT_NE(r.out.find("\r\nobj.start(1)\r\nv 0 0 0 \r\n"), std::string::npos);
    // \xC3\xA9 is the UTF-8 form of one accented letter. A hex escape runs on for as long as hex
    // digits follow, and it ends properly here because "g" isn't one.
    EXPECT_NE(r.out.find("csoport() DEF PLANT\r\ncsoport.v\xC3\xA9ge\r\n"), std::string::npos);
}

TEST_F(Command, OutputFileIsWrittenWhole) {
    const Result r = run({"-o", "out.lvx", example.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_SAME_TEXT("", r.out);
    EXPECT_SAME_TEXT(expected, fileBytes(dir / "out.lvx"));
}

// A device or a folder can't be replaced by a finished file as an ordinary output can. Writing to
// the null device must succeed, while a folder given as the output must be refused with status 1
// and a message naming it.
TEST_F(Command, OutputToADeviceWritesInPlace) {
#ifdef _WIN32
    const Result r = run({"-o", "NUL", example.string()});
    EXPECT_EQ(r.status, 0) << r.err;
#else
    const Result r = run({"-o", "/dev/null", example.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Guards against the command putting a regular file in the device's place, which an account
    // with enough rights could do without any error.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#endif
    const Result folder = run({"-o", ".", example.string()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "wrml2lumivex: Unable to write file \".\": Is a directory\n");
}

TEST_F(Command, ConversionErrorWritesNothing) {
    write("bad.wrl", badColour);
    write("keep.lvx", "previous result");
    // The two targets cover both states of an output file: new.lvx doesn't exist and must not
    // appear, keep.lvx does and must keep its old content.
    for (const std::string target : {"new.lvx", "keep.lvx"}) {
        const Result r = run({"-o", target, "bad.wrl"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "wrml2lumivex: bad.wrl: \"0,8x\" is an invalid float\n");
        EXPECT_SAME_TEXT("", r.out);
    }
    EXPECT_FALSE(fs::exists(dir / "new.lvx"));
    EXPECT_SAME_TEXT("previous result", fileBytes(dir / "keep.lvx"));
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    // The two files are bad.wrl and keep.lvx, both written by the test itself. A third would be a
    // partial output that the failed runs didn't remove.
    EXPECT_EQ(files, 2) << "a temporary file was left behind";

    // Input from a pipe has no file name, so the message says "standard input" in the place where
    // the file's name stood above.
    const Result piped = run({}, dir / "bad.wrl");
    EXPECT_EQ(piped.status, 1);
    EXPECT_SAME_TEXT("", piped.out);
    EXPECT_EQ(piped.err, "wrml2lumivex: standard input: \"0,8x\" is an invalid float\n");
}

TEST_F(Command, UnreadableInputIsNamed) {
    const Result missing = run({"nowhere.wrl"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "wrml2lumivex: Unable to open file \"nowhere.wrl\": No such file or directory\n");
    const Result folder = run({"."});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "wrml2lumivex: Unable to open file \".\": Is a directory\n");
    const Result unwritable = run({"-o", "no/such/folder/out.lvx", example.string()});
    EXPECT_EQ(unwritable.status, 1);
    // The path alone is checked here, not the reason given after it, so the test doesn't depend on
    // how the system words a missing parent folder.
    EXPECT_NE(unwritable.err.find("no/such/folder/out.lvx"), std::string::npos) << unwritable.err;
}

// The cases are a bad option value, an unknown option, two inputs without an output folder, an
// option lacking its value, and an unknown reader. None of the named models exists in the folder,
// and a missing model gives status 1, so status 2 also shows that the arguments are judged before
// any input is opened.
TEST_F(Command, BadUsageExitsWithTwo) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--smooth-faces", "maybe", "x.wrl"}, {"--frobnicate"}, {"a.wrl", "b.wrl"}, {"-o"}, {"--reader", "vrml", "x.wrl"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_NE(r.err.find("Usage: wrml2lumivex [--no-group] [--smooth-faces yes|no]"),
                  std::string::npos)
            << args.front() << ": " << r.err;
        EXPECT_SAME_TEXT("", r.out);
    }
}

TEST_F(Command, SceneReaderWarnsOnStandardError) {
    write("scene.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 2 2 2 } }\n"
                       "Shape { geometry PointSet {} }\n");
    // No reader is named, so this run takes the line layout, which is the default for VRML files.
    // It succeeds without finding a face, and that makes the faces counted below the scene
    // reader's own work.
    const Result lines = run({"scene.wrl"});
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.out.find("f "), std::string::npos) << "the line layout finds no faces here";

    const Result scene = run({"--reader", "scene", "scene.wrl"});
    EXPECT_EQ(scene.status, 0) << scene.err;
    std::size_t faces = 0;
    // A face row starts with "f " right after a line break, so looking for both together doesn't
    // count an "f " in the middle of a row. Going on from at + 1 moves the search past the match
    // just counted.
    for (std::size_t at = scene.out.find("\r\nf "); at != std::string::npos;
         at = scene.out.find("\r\nf ", at + 1))
        ++faces;
    // A box has six sides and each is split into two triangles: 6 x 2 = 12. The PointSet adds none
    // and is reported as a warning instead.
    EXPECT_EQ(faces, 12u);
    // rfind with position 0 can match only at the very start, so this tests that standard error
    // begins with the program's name, the file and the word "warning".
    EXPECT_EQ(scene.err.rfind("wrml2lumivex: scene.wrl: warning: ", 0), 0u) << scene.err;
    EXPECT_NE(scene.err.find("PointSet"), std::string::npos) << scene.err;

    const Result quiet = run({"--reader", "scene", "--quiet", "scene.wrl"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // --quiet may silence the warning but must not change the script.
    EXPECT_SAME_TEXT(scene.out, quiet.out);
}

TEST_F(Command, SceneReaderErrorsNameTheLine) {
    // The Shape's closing brace is missing, so the text ends while the node is still open. The
    // message must give a line, though the test leaves open which one, and no output file may
    // remain.
    write("broken.wrl", "#VRML V2.0 utf8\nShape {\n  geometry Box { size 2 2 2 }\n");
    const Result r = run({"--reader", "scene", "-o", "out.lvx", "broken.wrl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("wrml2lumivex: broken.wrl: line ", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.lvx"));
}

TEST_F(Command, DeepButLegalSceneConvertsOnASmallStack) {
    // 990 nested Transforms are within the reader's limit; with a 1 MiB main
    // stack (the Windows default) the reader must still not overflow it.
    std::string text = "#VRML V2.0 utf8\n";
    // Each round opens one node and one list, and the second loop closes them in the same number.
    // With an unequal count the scene would be refused as malformed and the depth wouldn't be
    // tested.
    for (int i = 0; i < 990; ++i) text += "Transform { children [ ";
    text += "Shape { geometry Box { } }";
    for (int i = 0; i < 990; ++i) text += " ] }";
    write("deep.wrl", text + "\n");
#ifdef _WIN32
    // The main thread's stack is 1 MiB there already.
    ASSERT_EQ(run({"--reader", "scene", "-o", "out.lvx", "deep.wrl"}).status, 0);
#else
    // ulimit -s counts in KiB, so 1024 is 1 MiB. The limit is set in the shell that std::system
    // starts and passes on to the command, leaving the test's own stack alone. The parts are
    // joined with &&, so a failed cd or ulimit fails the test rather than letting the command run
    // with a larger stack.
    const std::string cmd = "cd '" + dir.string() + "' && ulimit -s 1024 && '" WRML_CLI_PATH
                            "' --reader scene -o out.lvx deep.wrl";
    // A stack overflow ends the command by a signal, which the shell turns into a nonzero status,
    // so this one check covers crashes as well as refused scenes.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
#endif
    const std::string out = fileBytes(dir / "out.lvx");
    std::size_t faces = 0;
    for (std::size_t at = out.find("\r\nf "); at != std::string::npos; at = out.find("\r\nf ", at + 1))
        ++faces;
    // The single Box lies under all 990 Transforms. Its 12 triangles show that the reader got to
    // the bottom, and didn't merely exit with success.
    EXPECT_EQ(faces, 12u);
}

TEST_F(Command, StandardOutputHasTheLinesWrittenBeforeAnError) {
    // The first shape converts; the second's colour is refused.
    write("half.wrl", "#VRML V2.0 utf8\n  point [\n    1 2 3\n  ]\n" + badColour.substr(16));
    // The model is a point list followed by the bad colour without its header line, since
    // substr(16) drops that. Standard output is written as the conversion goes, so the rows of the
    // first shape have already gone out when the error comes. With -o the same kind of error
    // leaves no file.
    const Result r = run({"half.wrl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_SAME_TEXT("obj.start(2) DEF FACE_1\r\nv 1 2 3 \r\n", r.out);
    EXPECT_EQ(r.err, "wrml2lumivex: half.wrl: \"0,8x\" is an invalid float\n");
}

TEST_F(Command, OutputDirConvertsEveryFileAndReportsTheOnesThatFail) {
    // The inputs cover a plain name, an ending in capitals, a gzip-packed model, a bad colour, a
    // missing file, and a second first.wrl in another folder whose script would get the same name.
    fs::create_directories(dir / "in" / "other");
    fs::create_directories(dir / "out");
    fs::copy_file(example, dir / "in" / "first.wrl");
    fs::copy_file(example, dir / "in" / "CAPS.WRL");
    write("in/bad.wrl", badColour);
    {
        std::ofstream(dir / "in" / "packed.wrl.gz", std::ios::binary)
            << wrml::test_support::gzipOf(fileBytes(example));
    }
    fs::copy_file(example, dir / "in" / "other" / "first.wrl");
    // An older script under the name of one to be written: it must be replaced, as the check of
    // packed.txt further down shows.
    write("out/packed.txt", "an older script");
    const Result r = run({"--output-dir", "out", "in/first.wrl", "in/bad.wrl", "in/CAPS.WRL", "in/packed.wrl.gz",
                          "missing.wrl", "in/other/first.wrl"});
    // One failed file is enough for status 1, yet the files after it are still converted: CAPS.WRL
    // and packed.wrl.gz both come after bad.wrl.
    EXPECT_EQ(r.status, 1);
    EXPECT_SAME_TEXT("", r.out);
    EXPECT_SAME_TEXT(expected, fileBytes(dir / "out" / "first.txt"));
    EXPECT_SAME_TEXT(expected, fileBytes(dir / "out" / "CAPS.txt"));
    EXPECT_SAME_TEXT(expected, fileBytes(dir / "out" / "packed.txt"));
    EXPECT_FALSE(fs::exists(dir / "out" / "bad.txt"));
    EXPECT_FALSE(fs::exists(dir / "out" / "missing.txt"));
    // Each failure once, named; a second file of the same name does not replace the first's script.
    EXPECT_NE(r.err.find("wrml2lumivex: in/bad.wrl: \"0,8x\" is an invalid float\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wrml2lumivex: Unable to open file \"missing.wrl\": No such file or directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("wrml2lumivex: in/other/first.wrl: not converted: its script out/first.txt would "
                         "replace the script of in/first.wrl\n"),
              std::string::npos)
        << r.err;
    // Three line breaks mean three messages: bad.wrl, missing.wrl and in/other/first.wrl. The
    // files that converted add nothing to standard error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "out")) ++files;
    // The three are first.txt, CAPS.txt and packed.txt.
    EXPECT_EQ(files, 3) << "a temporary file was left behind";

    // first.txt is there from the run before and is now replaced. The refusal above concerns two
    // inputs of one run that claim the same script, not a script left by an earlier run.
    const Result good = run({"--no-group", "--output-dir", "out", "in/first.wrl"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    EXPECT_SAME_TEXT(run({"--no-group", "in/first.wrl"}).out, fileBytes(dir / "out" / "first.txt"));
}

TEST_F(Command, OutputDirUsageErrors) {
    // The three cases are an output folder with no input, one combined with -o, and one with
    // standard input, which has no file name to derive a script's name from.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--output-dir", "out"}, {"--output-dir", "out", "-o", "x.txt", "a.wrl"}, {"--output-dir", "out", "-"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_NE(r.err.find("Usage: wrml2lumivex"), std::string::npos) << r.err;
    }
    write("blocker", "a file where the folder should go");
    // The command line is well formed this time; what fails is making the folder, because a file
    // has its name. So the status is 1 and not 2.
    const Result r = run({"--output-dir", "blocker", example.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unable to make folder \"blocker\""), std::string::npos) << r.err;
}

// The exporter's layout, which the two readers convert differently.
const fs::path kTwoShapes = fs::path(WRML_TEST_DATA) / "golden/two_shapes_unix/two_shapes_unix.wrl";
// A scene the line layout finds no faces in: a box and a warning.
const std::string kSceneOnly = "#VRML V2.0 utf8\nShape { geometry Box { size 2 2 2 } }\nShape { geometry PointSet {} }\n";

TEST_F(Command, ReaderAutoGivesTheScriptOfTheReaderThatFindsShapes) {
    write("scene.wrl", kSceneOnly);
    write("vrml1.wrl", "#VRML V1.0 ascii\nSeparator { Cube { } }\n");
    fs::copy_file(kTwoShapes, dir / "layout.wrl");
    // For each file, `reader` is the choice expected of auto and `other` the one it must not make.
    // The second is there to prove that the two readers give different scripts for that file.
    const struct {
        const char* file;
        const char* reader; // what auto should read it by
        const char* other;
    } cases[] = {
        {"layout.wrl", "lines", "scene"},
        {"scene.wrl", "scene", "lines"},
        {"vrml1.wrl", "scene", "lines"},
    };
    for (const auto& c : cases) {
        const Result want = run({"--reader", c.reader, c.file});
        ASSERT_EQ(want.status, 0) << c.file << ": " << want.err;
        // Otherwise the case could not tell the readers apart.
        ASSERT_NE(want.out, run({"--reader", c.other, c.file}).out) << c.file;
        const Result named = run({"--reader", "auto", c.file});
        EXPECT_EQ(named.status, 0) << c.file;
        EXPECT_SAME_TEXT(want.out, named.out) << c.file;
        // Warnings must match too, so auto has to pass on what the chosen reader reports. The
        // piped run below leaves this check out, since its messages say "standard input" instead
        // of the file's name.
        EXPECT_EQ(named.err, want.err) << c.file;
        const Result piped = run({"--reader", "auto", "-"}, dir / c.file);
        EXPECT_EQ(piped.status, 0) << c.file;
        EXPECT_SAME_TEXT(want.out, piped.out) << c.file << " on standard input";
    }
    // Here auto is named without "-" or a file, and standard input is still read, with the scene
    // reader's warning under that name.
    const Result warned = run({"--reader", "auto"}, dir / "scene.wrl");
    EXPECT_NE(warned.err.find("wrml2lumivex: standard input: warning: "), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find("PointSet"), std::string::npos) << warned.err;
}

TEST_F(Command, NamingNoReaderReadsAModelOfAnotherFormatThanVrmlsByItsOwn) {
    // A single OFF triangle: three vertices, one face, then the face's row with its corner count
    // 3, the indices 0 1 2 and the colour 255 0 0. That colour has to turn up in the script as
    // #FF0000.
    write("model.off", "# a triangle\nOFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 255 0 0\n");
    write("scene.wrl", kSceneOnly);
    fs::copy_file(kTwoShapes, dir / "layout.wrl");
    const std::string off = run({"--reader", "scene", "model.off"}).out;
    // Unless the line layout gave something else for this model, the checks below couldn't tell
    // which reader had been used by default.
    ASSERT_NE(off, run({"--reader", "lines", "model.off"}).out); // a named reader is taken at its word
    EXPECT_NE(off.find("sz\xC3\xADn(#FF0000)"), std::string::npos) << off;
    const Result file = run({"model.off"});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_SAME_TEXT(off, file.out);
    EXPECT_SAME_TEXT(off, run({"-"}, dir / "model.off").out) << "on standard input, by its content";
    // VRML's files keep the line layout as the default.
    for (const char* vrml : {"scene.wrl", "layout.wrl"})
        EXPECT_SAME_TEXT(run({"--reader", "lines", vrml}).out, run({vrml}).out) << vrml;
    // The reader is chosen for each file separately: one run takes an OFF model and a VRML file,
    // and both scripts must equal those of the single runs. The folder "out" doesn't exist yet, so
    // the command makes it.
    const Result batch = run({"--quiet", "--output-dir", "out", "model.off", "layout.wrl"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_SAME_TEXT(off, fileBytes(dir / "out" / "model.txt"));
    EXPECT_SAME_TEXT(run({"layout.wrl"}).out, fileBytes(dir / "out" / "layout.txt"));
}

TEST_F(Command, ModelsThatAreNotTextOrNameNoFormatAreReadByTheirContentOrEnding) {
    // One triangle in binary STL (little-endian floats, as the test machines' are), under a header that names nothing.
    std::string stl = "exported by a CAD program";
    // Binary STL starts with a header of exactly 80 bytes, followed by the number of triangles in
    // 4 bytes. The padding puts that number in its place, and the whole file comes to 80 + 4 + 48
    // + 2 = 134 bytes.
    stl.resize(80, ' ');
    // The length is given because the literal holds NUL bytes; without it the string would end
    // after the first byte. The four bytes are the number 1, lowest byte first.
    stl += std::string("\1\0\0\0", 4);
    // Twelve floats: the normal 0 0 1, then the corners 0 0 0, 1 0 0 and 0 1 0. They are followed
    // by the two attribute bytes that end a triangle's record.
    for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        stl.append(reinterpret_cast<const char*>(&f), sizeof f);
    stl += std::string(2, '\0');
    write("part.stl", stl);
    std::string ply = "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty uchar x\nproperty uchar y\n"
                      "property uchar z\nelement face 1\nproperty list uchar uchar vertex_indices\nend_header\n";
    // Nine bytes for the three vertices 0 0 0, 1 0 0 and 0 1 0, then the face: its count 3 and the
    // indices 0 1 2. That makes 13, and the length must be spelled out because the data begins
    // with a NUL. Since each value is one byte, the byte order named in the header has no effect.
    ply += std::string("\0\0\0\1\0\0\0\1\0\3\0\1\2", 13);
    write("packed.ply.gz", wrml::test_support::gzipOf(ply));
    // An OBJ whose first statement is no sniff's: its ending names it.
    write("lines-first.obj", "l 1 2\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const char* files[] = {"part.stl", "packed.ply.gz", "lines-first.obj"};
    for (const char* file : files) {
        const Result named = run({"--quiet", "--reader", "model", file});
        EXPECT_EQ(named.status, 0) << file << ": " << named.err;
        // All three files describe the same triangle, so one expected text serves for them all,
        // with the script numbering vertices from 1.
        EXPECT_NE(named.out.find("v 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 3"), std::string::npos) << file << named.out;
        const Result byDefault = run({"--quiet", file});
        EXPECT_EQ(byDefault.status, 0) << file << ": " << byDefault.err;
        EXPECT_SAME_TEXT(named.out, byDefault.out) << file;
        EXPECT_SAME_TEXT(named.out, run({"--quiet", "--reader", "auto", file}).out) << file;
    }
    const Result batch = run({"--quiet", "--output-dir", "out", "part.stl", "packed.ply.gz", "lines-first.obj"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    // packed.ply.gz loses both of its endings and becomes packed.txt.
    for (const char* script : {"part.txt", "packed.txt", "lines-first.txt"})
        EXPECT_TRUE(fs::exists(dir / "out" / script)) << script;
    // The line layout is text by definition: it refuses the binary file as before.
    const Result lines = run({"--reader", "lines", "part.stl"});
    EXPECT_EQ(lines.status, 1);
    EXPECT_NE(lines.err.find("it is not a text file (it holds NUL bytes)"), std::string::npos) << lines.err;
}

TEST_F(Command, OutputDirNamesEachScriptWithoutItsModelEndingAndChoosesEachReader) {
    fs::create_directories(dir / "in");
    const std::string layout = fileBytes(kTwoShapes);
    // The endings mix upper and lower case, packed and plain. c.wrz and d.X3DVZ are written as
    // plain text despite endings used for packed files, so these two also show that a file which
    // isn't compressed is read as it stands.
    write("in/a.x3dv", layout);
    {
        std::ofstream(dir / "in" / "b.WRL.GZ", std::ios::binary) << wrml::test_support::gzipOf(layout);
    }
    write("in/c.wrz", layout);
    write("in/d.X3DVZ", kSceneOnly);
    write("in/e.wrl", kSceneOnly);
    const Result r = run({"--reader", "auto", "--quiet", "--output-dir", "out", "in/a.x3dv", "in/b.WRL.GZ", "in/c.wrz",
                          "in/d.X3DVZ", "in/e.wrl"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string lines = fileBytes(fs::path(WRML_TEST_DATA) / "golden/two_shapes_unix/two_shapes_unix.expected");
    const std::string scene = run({"--reader", "scene", "in/e.wrl"}).out;
    // The layout must come out differently under the scene reader; otherwise a wrong choice by
    // auto for a, b or c would go unnoticed.
    ASSERT_NE(lines, run({"--reader", "scene", "in/a.x3dv"}).out);
    // `text` is a reference to `lines` or `scene` above, so both strings have to outlive this
    // table.
    const struct {
        const char* script;
        const std::string& text;
    } outputs[] = {{"a.txt", lines}, {"b.txt", lines}, {"c.txt", lines}, {"d.txt", scene}, {"e.txt", scene}};
    for (const auto& o : outputs) EXPECT_SAME_TEXT(o.text, fileBytes(dir / "out" / o.script)) << o.script;
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "out")) ++files;
    EXPECT_EQ(files, 5);
}

TEST_F(Command, HelpAndUsageOfferEveryReaderOfTheRegistry) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    const Result bad = run({"--reader", "nonesuch", example.string()});
    EXPECT_EQ(bad.status, 2);
    // Builds the list of names as the help should show it, in the registry's order, with an alias
    // directly behind its name. Two entries, "a" without an alias and "b" with the alias "c",
    // would give "a|b|c". A reader added to the registry is thereby checked here without a change
    // to this test.
    std::string names;
    for (const wrml::ReaderChoice& c : wrml::readerChoices()) {
        EXPECT_NE(help.out.find(std::string(c.name) + ": " + std::string(c.help)), std::string::npos) << c.name << "\n" << help.out;
        names += (names.empty() ? "" : "|") + std::string(c.name);
        // An older name still taken is offered beside the new one.
        if (!c.alias.empty()) names += "|" + std::string(c.alias);
    }
    EXPECT_NE(help.out.find("--reader " + names), std::string::npos) << help.out;
    EXPECT_NE(bad.err.find("[--reader " + names + "]"), std::string::npos) << bad.err;
}

#ifndef _WIN32
// Whether `terminal` holds progress lines, each starting at the line's start,
// and ends with one erase of blanks at least as wide as every line drawn.
::testing::AssertionResult drawnAndErased(const std::string& terminal) {
    if (!terminal.ends_with("\r")) return ::testing::AssertionFailure() << "not back at the line's start";
    std::vector<std::string> writes; // what each CR starts
    // Splits the text at the carriage returns. For "\rAB\r  \r" it collects "AB" and then two
    // blanks, and stops at the last CR because nothing follows it. The check above ensures that
    // the text ends with a CR, so `next` is always found.
    for (std::size_t at = 0; (at = terminal.find('\r', at)) != std::string::npos && at + 1 < terminal.size();) {
        const std::size_t next = terminal.find('\r', at + 1);
        writes.push_back(terminal.substr(at + 1, next - at - 1));
        at = next;
    }
    // Two pieces are the least that can pass: one progress line and the blanks that erase it.
    if (!terminal.starts_with("\r") || writes.size() < 2)
        return ::testing::AssertionFailure() << "no line drawn: " << wrml::test_support::escaped(terminal.substr(0, 200));
    // The last piece is the erase; the loop below therefore stops one short of the end and takes
    // the rest as progress lines.
    const std::string& erase = writes.back();
    std::size_t widest = 0;
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        const std::string& line = writes[i];
        if (!line.starts_with("wrml2lumivex: ") || line.find(" MB/s") == std::string::npos)
            return ::testing::AssertionFailure() << "not a progress line: " << wrml::test_support::escaped(line);
        // Blanks at the end of a line are padding and leave nothing visible, so the width is
        // counted up to the last character that isn't a blank.
        widest = std::max(widest, line.find_last_not_of(' ') + 1);
    }
    if (erase.find_first_not_of(' ') != std::string::npos || erase.size() < widest)
        return ::testing::AssertionFailure() << "not erased at the end: " << wrml::test_support::escaped(erase);
    return ::testing::AssertionSuccess();
}
#endif

TEST_F(Command, ProgressLineOnATerminalOnly) {
    // Large models with standard error on a pseudo-terminal of the test's
    // own. The script goes to a pipe read only after a second, so the run
    // lasts long enough to draw the line. (Windows's console: its own test.)
#ifdef _WIN32
    GTEST_SKIP() << "a POSIX pseudo-terminal; the Windows cases draw on a console";
#else
    std::string layout = "#VRML V2.0 utf8\n";
    while (layout.size() < 12'000'000) layout += "  point [\n        0.123456 0.654321 -0.5\n";
    write("large.wrl", layout);
    std::string scene = "#VRML V2.0 utf8\n";
    while (scene.size() < 12'000'000)
        scene += "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                 "coordIndex [ 0 1 2 ] } }\n";
    write("scene.wrl", scene);
    // The one-second delay before the script is read holds the command back once the pipe is full.
    // That is why the models are made about 12 MB large: a small script would fit in the pipe and
    // the run could end before a line is drawn.
    auto onTerminal = [&](const std::vector<std::string>& args) {
        return wrml::test_support::runOnTerminal(WRML_CLI_PATH, args, dir, std::chrono::seconds(1));
    };
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"large.wrl"}, {"--reader", "scene", "scene.wrl"}}) {
        const wrml::test_support::TerminalRun shown = onTerminal(args);
        // A container without /dev/pts has no pseudo-terminal to give.
        if (!shown.problem.empty()) GTEST_SKIP() << "no pseudo-terminal here: " << shown.problem;
        ASSERT_FALSE(shown.timedOut) << args.back();
        ASSERT_EQ(shown.status, 0) << args.back() << ": " << wrml::test_support::escaped(shown.terminal.substr(0, 400));
        EXPECT_NE(shown.terminal.find("%  "), std::string::npos) << args.back();
        EXPECT_NE(shown.terminal.find(" left"), std::string::npos) << args.back();
        EXPECT_TRUE(drawnAndErased(shown.terminal)) << args.back();
        // The same run without a terminal supplies the script to compare with, so progress drawing
        // can't have altered or mixed into standard output.
        const Result plain = run(args);
        ASSERT_EQ(plain.status, 0) << args.back();
        EXPECT_SAME_TEXT(plain.out, shown.out) << args.back();

        std::vector<std::string> quiet = args;
        // Options go in front, which keeps the model's name last for the messages that use
        // args.back().
        quiet.insert(quiet.begin(), "--quiet");
        const wrml::test_support::TerminalRun quietly = onTerminal(quiet);
        ASSERT_EQ(quietly.status, 0) << args.back();
        EXPECT_EQ(wrml::test_support::escaped(quietly.terminal), "") << args.back();
        EXPECT_SAME_TEXT(plain.out, quietly.out) << args.back();
        // Not a terminal: nothing, as every other test here shows too.
        std::vector<std::string> toFile = args;
        toFile.insert(toFile.begin(), {"-o", "out.lvx"});
        // A large model written to a file, with standard error not on a terminal: even a run of
        // this size must print no progress.
        const Result redirected = run(toFile);
        ASSERT_EQ(redirected.status, 0) << args.back();
        EXPECT_EQ(redirected.err, "") << args.back();
    }
#endif
}

TEST_F(Command, HelpAndVersion) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--smooth-faces"), std::string::npos);
    EXPECT_NE(help.out.find("--no-group"), std::string::npos);
    EXPECT_NE(help.out.find("--output-dir"), std::string::npos);
    EXPECT_NE(help.out.find("the lines written before it"), std::string::npos) << help.out;
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so --version must print exactly one line, with the version the
    // test was built with.
    EXPECT_EQ(version.out, std::string("wrml2lumivex ") + WRML_VERSION + "\n");
}

} // namespace

// A wavy grid of 40 x 40 squares in one shape: 3362 rows of script.
std::string gridModel() {
    std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [\n";
    // Both loops include 40, because 40 squares in a row need 41 points: 41 x 41 = 1681 points in
    // all. The height (x * y) % 7 keeps the grid from being flat.
    for (int y = 0; y <= 40; ++y)
        for (int x = 0; x <= 40; ++x)
            text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + ",\n";
    text += "] } coordIndex [\n";
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // A row holds 41 points, so the point above a is a + 41. For x = 2, y = 1 that gives a
            // = 43 and the corners 43, 44, 85, 84, which go round the square in order. Crossing
            // them would fold the face.
            const int a = y * 41 + x;
            text += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 42) + " " +
                    std::to_string(a + 41) + " -1\n";
        }
    return text + "] } }\n";
}

TEST_F(Command, MaxRowsFitsTheScriptAndSaysSo) {
    write("grid.wrl", gridModel());
    const Result full = run({"--reader", "scene", "grid.wrl"});
    ASSERT_EQ(full.status, 0) << full.err;
    const auto rows = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    // Makes sure the full script is well above the 500 rows asked for below, so that fitting
    // really has work to do.
    ASSERT_GT(rows(full.out), 3000);

    const Result fitted = run({"--reader", "scene", "--max-rows", "500", "grid.wrl"});
    EXPECT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_LE(rows(fitted.out), 500);
    // The row count in the message must be that of the script actually written. The 3 200 is the
    // full model's number of triangles, 1600 squares of two each.
    EXPECT_EQ(fitted.err.rfind("wrml2lumivex: grid.wrl: Fitted to " + std::to_string(rows(fitted.out)) + " rows: 3 200 \u2192 ", 0),
              0u)
        << fitted.err;
    EXPECT_TRUE(run({"--reader", "scene", "--max-rows", "500", "--quiet", "grid.wrl"}).err.empty());

    // Within the budget: byte for byte, and nothing said.
    const Result within = run({"--reader", "scene", "--max-rows", std::to_string(rows(full.out)), "grid.wrl"});
    // The limit given is the full script's own row count, which shows that the limit is inclusive:
    // a script of exactly N rows is left alone.
    EXPECT_SAME_TEXT(full.out, within.out);
    EXPECT_EQ(within.err, "");

    // --output-dir fits each file.
    fs::create_directories(dir / "out");
    const Result batch = run({"--reader", "scene", "--max-rows", "500", "--output-dir", "out", "grid.wrl"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_SAME_TEXT(fitted.out, fileBytes(dir / "out" / "grid.txt"));
}

TEST_F(Command, MaxRowsErrors) {
    // The worked example: one colour, grouped: 13 rows are the least.
    const Result small = run({"--max-rows", "12", "-o", "out.txt", example.string()});
    // The command line is valid, but the model can't be brought down to 12 rows, so this counts as
    // a failed conversion with status 1. One row more is enough: with 13 the script comes out
    // unchanged.
    EXPECT_EQ(small.status, 1);
    EXPECT_NE(small.err.find(": A script of this model needs at least 13 rows, not 12: the group block and one "
                             "triangle of each colour\n"),
              std::string::npos)
        << small.err;
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    EXPECT_SAME_TEXT(expected, run({"--max-rows", "13", example.string()}).out);

    // The rejected values are of three kinds: whole numbers below 1, text that isn't a whole
    // number, and a number too large to be held as a row count. They are errors of usage, so they
    // end with status 2 before anything is written to standard output.
    const struct {
        const char* value;
        const char* message;
    } usage[] = {
        {"0", "--max-rows: \"0\": a script has at least 1 row"},
        {"-3", "--max-rows: \"-3\": a script has at least 1 row"},
        {"abc", "--max-rows: \"abc\" is not a number of rows"},
        {"1.5", "--max-rows: \"1.5\" is not a number of rows"},
        {"99999999999999999999", "--max-rows: \"99999999999999999999\" is more rows than a script can have"},
    };
    for (const auto& u : usage) {
        const Result r = run({"--max-rows", u.value, example.string()});
        EXPECT_EQ(r.status, 2) << u.value;
        EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("[--max-rows N]"), std::string::npos) << r.err;
        EXPECT_SAME_TEXT("", r.out);
    }
}
