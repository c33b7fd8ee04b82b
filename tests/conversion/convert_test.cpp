// The engine's one entry point and its one writer, as the command, the window
// and the benchmarks use them.
#include "engine/convert.h"
#include "core/errors.h"
#include "io/model_file_source.h"
#include "core/scene_error.h"
#include "script/script_writer.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace wrml {
namespace {

// One coloured object with three vertices and one face, with the CR LF breaks and the comma and
// space at line ends that the default reader's line passes work on.
const std::string kWorkedExample = "#VRML V2.0 utf8\r\nShape {\r\n"
                                   "  appearance Appearance { material Material { diffuseColor 0.8 0.4 0 } }\r\n"
                                   "  geometry IndexedFaceSet {\r\n    coord Coordinate {\r\n      point [\r\n"
                                   "        0 0 0, \r\n        1 0 0, \r\n        0 1 0\r\n      ]\r\n    }\r\n"
                                   "    coordIndex [\r\n      0, 1, 2, -1\r\n    ]\r\n  }\r\n}\r\n";

TEST(ScriptWriter, WritesEveryStatementForm) {
    StringSink sink;
    ScriptWriter writer(sink, false);
    writer.colour(204, 102, 0);
    // Channels are written in hex with at least two digits and are not clamped: -1 gives FFFFFFFF,
    // 256 gives 100 and 15 gives 0F, which run together as FFFFFFFF1000F.
    writer.colour(-1, 256, 15);
    writer.objectStart(true);
    // Negative zero must lose its sign, and a million comes out in the short exponent form.
    writer.vertex(-0.0f, 1e6f, 0.1f);
    // 2147483648 is one more than a 32-bit signed integer holds, so an index must not be narrowed
    // on its way to the script.
    writer.face(1, 2, 2147483648);
    writer.objectEnd();
    // An object started with false gets no DEF name and uses up no number: the next named one is
    // FACE_2, and the group block lists just the two named ones.
    writer.objectStart(false);
    writer.objectStart(true);
    writer.groupBlock();
    // The writer collects lines in a buffer, so the sink's text is complete only after this call.
    writer.flush();
    EXPECT_SAME_TEXT("sz\xC3\xADn(#CC6600)\r\nsz\xC3\xADn(#FFFFFFFF1000F)\r\n"
                     "obj.start(1) DEF FACE_1\r\nv 0 1e+06 0.1 \r\nf 1 2 2147483648 \r\nobj.end\r\n\r\n"
                     "obj.start(1)\r\nobj.start(1) DEF FACE_2\r\n"
                     "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n csoport.add(FACE_1)\r\n csoport.add(FACE_2)\r\n"
                     "csoport.v\xC3\xA9ge\r\n",
                     sink.text);
    // Two colours, five rows for the first object with its blank line, two more starts, and six
    // for the group block with the blank line before it.
    EXPECT_EQ(writer.rows(), 15);
    EXPECT_EQ(sink.lines, 15);
    EXPECT_EQ(writer.objects(), 3);
    EXPECT_EQ(writer.groupedObjects(), 2);
    EXPECT_EQ(writer.vertexStatements(), 1);
    EXPECT_EQ(writer.faceStatements(), 1);
}

// A sink that keeps each block apart and what was asked of it.
class RecordingSink final : public ScriptSink {
  public:
    void begin() override { ++begun; }
    // The block is copied because a string_view owns nothing and its bytes need not outlast the
    // call.
    void write(std::string_view block, std::int64_t count) override {
        blocks.emplace_back(block);
        lines += count;
    }
    void finish() override { ++finished; }

    std::string text() const {
        std::string all;
        for (const std::string& b : blocks) all += b;
        return all;
    }
    int begun = 0;
    int finished = 0;
    std::vector<std::string> blocks;
    std::int64_t lines = 0;
};

TEST(ScriptWriter, HandsOverWholeLinesInLargeBlocks) {
    RecordingSink sink;
    ScriptWriter writer(sink, true);
    for (int i = 0; i < 200000; ++i) writer.face(i, i + 1, i + 2);
    writer.flush();
    // With a single block the checks below would say nothing about where blocks are cut.
    ASSERT_GT(sink.blocks.size(), 1u);
    std::int64_t counted = 0;
    for (const std::string& block : sink.blocks) {
        EXPECT_TRUE(block.ends_with("\r\n"));
        counted += std::count(block.begin(), block.end(), '\n');
    }
    // Line breaks counted in the bytes, and next the counts the writer passed along, must both
    // reach the number of faces.
    EXPECT_EQ(counted, 200000);
    EXPECT_EQ(sink.lines, 200000);
    // Each of the first two statements takes 10 bytes with its trailing space and CR LF, so 22
    // bytes end just after the third one's "f ".
    EXPECT_EQ(sink.text().substr(0, 22), "f 0 1 2 \r\nf 1 2 3 \r\nf ");
}

// After a failure, counts keeps its default values and error holds the message, while sink still
// has whatever was handed over before the error.
struct Converted {
    ConversionCounts counts;
    std::string error;
    RecordingSink sink;
};

// A small block cuts the text into pieces of that many bytes. Exceptions not derived from Error
// are not caught here and fail the test.
Converted convertText(const std::string& text, ConversionOptions options, std::size_t block = kTextBlock) {
    Converted run;
    TextViewSource source(text, block);
    TaskProgress progress;
    try {
        run.counts = convert(source, options, run.sink, progress);
    } catch (const Error& e) {
        run.error = e.what();
    }
    return run;
}

// The rows follow from the other counts. The worked example has a colour, a start, 3 vertices, a
// face, an end and its blank line, then 5 for the group block: 13. Empty text leaves the group
// block without members, 4 rows. The box has 1 + 1 + 8 + 12 + 2 + 5 = 29.
TEST(Convert, BothReadersCountWhatTheyWrite) {
    ConversionOptions scene;
    scene.reader = Reader::Scene;
    // The unknown Teapot node costs one warning and does not stop the run.
    const std::string box = "#VRML V2.0 utf8\nShape { geometry Box { } }\nTeapot { }\n";
    const struct {
        const char* name;
        std::string text;
        ConversionOptions options;
        std::int64_t objects, vertices, faces, rows;
        std::size_t warnings;
    } cases[] = {
        {"worked example", kWorkedExample, {}, 1, 3, 1, 13, 0},
        {"empty text", "", {}, 0, 0, 0, 4, 0},
        {"a box and an unknown node", box, scene, 1, 8, 12, 29, 1},
    };
    for (const auto& c : cases) {
        const Converted run = convertText(c.text, c.options);
        EXPECT_EQ(run.error, "") << c.name;
        EXPECT_EQ(run.counts.objects, c.objects) << c.name;
        EXPECT_EQ(run.counts.vertices, c.vertices) << c.name;
        EXPECT_EQ(run.counts.faces, c.faces) << c.name;
        EXPECT_EQ(run.counts.rows, c.rows) << c.name;
        EXPECT_EQ(run.sink.lines, c.rows) << c.name;
        EXPECT_EQ(run.counts.warnings.size(), c.warnings) << c.name;
        EXPECT_EQ(run.sink.begun, 1) << c.name;
        EXPECT_EQ(run.sink.finished, 1) << c.name;
    }
}

TEST(Convert, AFailedRunIsNeverFinished) {
    // The line filter has begun its script when a number is refused; the scene
    // reader has not begun when the text cannot be parsed.
    ConversionOptions scene;
    scene.reader = Reader::Scene;
    const struct {
        const char* name;
        std::string text;
        ConversionOptions options;
        const char* error;
        int begun;
        const char* written;
    } cases[] = {
        {"bad face", " point [\r\n 1 2 3\r\n coordIndex [\r\n 0, x\r\n", {}, "\"x\" is an invalid integer", 1,
         "obj.start(2) DEF FACE_1\r\nv 1 2 3 \r\n"},
        {"bad scene", "#VRML V2.0 utf8\nShape { geometry Box { size 1 2 } }\n", scene,
         "line 2, column 33: \"}\" where a number was expected", 0, ""},
    };
    for (const auto& c : cases) {
        // Pieces of 5 bytes cut keywords and numbers, so the errors and their places must not
        // depend on how the text arrives.
        const Converted run = convertText(c.text, c.options, 5);
        EXPECT_EQ(run.error, c.error) << c.name;
        EXPECT_EQ(run.sink.begun, c.begun) << c.name;
        // finish() is how a sink learns that the script is whole, so a run that throws must not
        // reach it.
        EXPECT_EQ(run.sink.finished, 0) << c.name;
        // Rows completed before the error still reach the sink, here the object's start and its
        // vertex. The face whose second index is refused leaves nothing behind.
        EXPECT_SAME_TEXT(c.written, run.sink.text()) << c.name;
    }
}

TEST(Convert, ProgressFollowsTheSourcesBytes) {
    class Steps final : public TaskProgress {
      public:
        void onBegin(std::int64_t t) override { total = t; }
        void onStep(std::int64_t done) override { seen.push_back(done); }
        // Starts at -1, so a run that never calls onBegin cannot pass for one that announced a
        // size.
        std::int64_t total = -1;
        std::vector<std::int64_t> seen;
    };
    std::string text;
    while (text.size() < 100000) text += kWorkedExample;
    for (const bool pipelined : {false, true}) {
        // Blocks of 4096 bytes split the text of at least 100000 bytes into many reads, so there
        // is a series of steps to compare.
        TextViewSource source(text, 4096);
        ConversionOptions options;
        options.pipelined = pipelined;
        StringSink sink;
        Steps steps;
        convert(source, options, sink, steps);
        EXPECT_EQ(steps.total, static_cast<std::int64_t>(text.size()));
        ASSERT_FALSE(steps.seen.empty());
        // Equal neighbours are allowed; only a step backwards fails.
        EXPECT_TRUE(std::is_sorted(steps.seen.begin(), steps.seen.end()));
        // The last step must include the final, shorter block, in the pipelined run as well.
        EXPECT_EQ(steps.seen.back(), static_cast<std::int64_t>(text.size()));
    }
}

TEST(Errors, CarryTheirPlaceAsData) {
    ConversionOptions scene;
    scene.reader = Reader::Scene;
    try {
        StringSink sink;
        TextViewSource source("#VRML V2.0 utf8\nShape {\n  geometry Box { size 2 x 2 }\n}\n");
        TaskProgress progress;
        convert(source, scene, sink, progress);
        // Reached only if convert returns normally; without it, a run that raised no error would
        // skip every check in the handler.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The handler catches the base class, so the cast checks that the error kept its own type
        // on the way out of convert.
        EXPECT_NE(dynamic_cast<const scene::SceneError*>(&e), nullptr);
        EXPECT_EQ(e.place().line, 3);
        // Columns count from 1 and point at the refused token: two spaces, then "geometry Box {
        // size 2 " fill columns 1 to 24, so x is at 25.
        EXPECT_EQ(e.place().column, 25);
        EXPECT_FALSE(e.place().file);
        EXPECT_EQ(e.message(), "\"x\" where a number was expected");
        EXPECT_EQ(std::string(e.what()), "line 3, column 25: " + e.message());
    }
    try {
        // The constructor itself throws for a missing file, before any conversion is started.
        ModelFileSource missing("no/such/model.wrl");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(dynamic_cast<const FileError*>(&e), nullptr);
        EXPECT_EQ(e.place().file, "no/such/model.wrl");
        EXPECT_FALSE(e.place().line);
        // Unlike the scene error above, the place is not put in front of the message here,
        // although it holds the file's name.
        EXPECT_EQ(std::string(e.what()), e.message());
    }
    // An inlined file's place names it.
    EXPECT_EQ(Error::describe("m", ErrorPlace{"part.wrl", 4, 2}), "part.wrl: line 4, column 2: m");
}

} // namespace
} // namespace wrml
