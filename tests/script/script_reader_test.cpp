// Reading a script back into meshes: the forms the writer writes, and the
// same scripts edited by hand.
#include "script/script_reader.h"

#include "engine/convert.h"
#include "file_bytes.h"
#include "scene_objects.h"
#include "io/text_source.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wrml {
namespace {

namespace fs = std::filesystem;

// The bytes \xC3\xA9 are é in UTF-8, written as escapes to be independent of the source file's
// encoding. These five lines, the first of them empty, make no object and must not count as
// unknown.
const std::string kGroup = "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n csoport.add(FACE_1)\r\ncsoport.v\xC3\xA9ge\r\n";

// A line the reader cannot parse counts as unknown, while a well-formed face that points at no
// vertex counts as dropped; the two never mix. In neither case does reading stop.
TEST(ScriptReader, ReadsTheWrittenFormsAndToleratesEdits) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t objects;
        std::int64_t triangles, unknown, firstUnknown, dropped;
    };
    const std::string object = "sz\xC3\xADn(#FF8000)\r\nobj.start(2) DEF FACE_1\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\n"
                               "v 1 1 0 \r\nf 1 2 3 \r\nf 2 4 3 \r\nobj.end\r\n\r\n";
    const Case cases[] = {
        {"as written", object + kGroup, 1, 2, 0, 0, 0},
        {"LF and lone CR breaks", "obj.start(1)\nv 0 0 0 \rv 1 0 0 \nv 0 1 0 \n\rf 1 2 3 \nobj.end\n", 1, 1, 0, 0, 0},
        {"a quad is a fan of two", "obj.start(1)\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nf 1 2 3 4\r\nobj.end\r\n", 1, 2,
         0, 0, 0},
        {"a face past its object's vertices is dropped", "obj.start(1)\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 4 \r\n"
                                                          "f 0 1 2 \r\nf 1 2 3 \r\nobj.end\r\n",
         1, 1, 0, 0, 2},
        {"lines it does not know are counted", "obj.start(2)\r\nv 0 0 0 \r\nv 1 0 x \r\nv 1 0 0 \r\nhello\r\nv 0 1 0 \r\n"
                                                "f 1 2 3 \r\nf 1 2 \r\nobj.end\r\nobj.end\r\n",
         1, 1, 4, 3, 0},
        {"vertices and faces outside an object", "v 0 0 0 \r\nf 1 2 3 \r\n", 0, 0, 2, 1, 0},
        {"an object left open ends at the next start", "obj.start(1)\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 3 \r\n"
                                                        "obj.start(1)\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 3 2 1 \r\n",
         2, 2, 0, 0, 0},
        {"an object without faces draws nothing", "obj.start(1)\r\nv 0 0 0 \r\nobj.end\r\n" + kGroup, 0, 0, 0, 0, 0},
        {"a colour beyond 255 is no colour", "sz\xC3\xADn(#17E0000)\r\n", 0, 0, 1, 1, 0},
        {"empty", "", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ScriptModel m = readScript(c.text);
        EXPECT_EQ(m.objects.size(), c.objects) << c.name;
        EXPECT_EQ(m.triangles(), c.triangles) << c.name;
        EXPECT_EQ(m.unknownLines, c.unknown) << c.name;
        EXPECT_EQ(m.firstUnknownLine, c.firstUnknown) << c.name;
        EXPECT_EQ(m.droppedFaces, c.dropped) << c.name;
    }
}

// The two objects differ on purpose: the first has a name, smoothing 2 and a reversed face, the
// second no DEF and no colour line of its own.
TEST(ScriptReader, ObjectsKeepTheirNameColourSmoothingAndMesh) {
    const ScriptModel m = readScript("sz\xC3\xADn(#FF8000)\r\nobj.start(2) DEF FACE_1\r\nv 0 0 0 \r\nv 1.5 -2 3e2 \r\n"
                                     "v 0 1 0 \r\nf 3 2 1 \r\nobj.end\r\n\r\nobj.start(1)\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\n"
                                     "f 1 2 3 \r\nobj.end\r\n" +
                                     kGroup);
    ASSERT_EQ(m.objects.size(), 2u);
    const ScriptObject& a = m.objects[0];
    EXPECT_EQ(a.name, "FACE_1");
    EXPECT_EQ(a.smoothing, 2);
    // Lines count from 1 and the colour line is the first, so this is the line of obj.start.
    EXPECT_EQ(a.line, 2);
    EXPECT_FLOAT_EQ(a.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(a.colour[1], 128.0f / 255);
    EXPECT_FLOAT_EQ(a.colour[2], 0.0f);
    EXPECT_EQ(a.vertices, (std::vector<float>{0, 0, 0, 1.5f, -2, 300, 0, 1, 0}));
    // The face "f 3 2 1" keeps its order and loses one from each index, since the script counts
    // from 1 and the mesh from 0.
    EXPECT_EQ(a.triangles, (std::vector<std::int32_t>{2, 1, 0}));
    const ScriptObject& b = m.objects[1];
    EXPECT_EQ(b.name, "");
    EXPECT_EQ(b.smoothing, 1);
    // The colour carries over from the last szín, as the script's own reader has it.
    EXPECT_FLOAT_EQ(b.colour[1], 128.0f / 255);
    // Eight lines up to the blank one after the first object, six for the second and five for the
    // group. The line break at the very end does not begin a twentieth.
    EXPECT_EQ(m.lines, 19);
}

TEST(ScriptReader, ReadsBackWhatTheSceneReaderWrote) {
    // Every scene fixture: the meshes read back from the script are the
    // scene reader's own objects, vertex for vertex.
    for (const auto& entry : fs::directory_iterator(WRML_SCENE_DATA)) {
        const fs::path dir = entry.path();
        fs::path input = dir / (dir.filename().string() + ".wrl");
        // A fixture is a folder holding a .wrl of the same name; any other entry in the data
        // folder is passed over.
        if (!fs::exists(input)) continue;
        const std::string text = test_support::fileBytes(input);
        const scene::test::SceneRead scene = scene::test::readBoth(text, dir);
        const ScriptModel m = readScript(scene.script);
        ASSERT_EQ(m.objects.size(), scene.objects.size()) << dir;
        EXPECT_EQ(m.unknownLines, 0) << dir;
        EXPECT_EQ(m.droppedFaces, 0) << dir;
        for (std::size_t i = 0; i < m.objects.size(); ++i) {
            const auto& want = scene.objects[i];
            const auto& got = m.objects[i];
            // The script's mesh is flat, three floats to a vertex, while the scene keeps one array
            // per point, hence the factor of 3. The sizes are asserted first because the loops
            // below index by the scene's counts. The numbers are compared exactly, so the writer
            // must print enough digits to get the same float back.
            ASSERT_EQ(got.vertices.size(), 3 * want.points.size()) << dir;
            for (std::size_t v = 0; v < want.points.size(); ++v)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(got.vertices[3 * v + k], want.points[v][k]) << dir;
            ASSERT_EQ(got.triangles.size(), 3 * want.triangles.size()) << dir;
            for (std::size_t t = 0; t < want.triangles.size(); ++t)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(got.triangles[3 * t + k], want.triangles[t][k]) << dir;
        }
    }
}

TEST(ScriptReader, HandsOverEachObjectAsItEnds) {
    // The handler sees what the collected model holds, object by object,
    // even when it leaves each one in place for the reader to reuse.
    std::string text;
    // Object i has i + 2 vertices and a fan of i faces, the last of which ends at vertex i + 2. No
    // two objects are the same size, and the smoothing alternates between 2 and 1, so anything
    // left over from the object before would show up.
    for (int i = 1; i <= 50; ++i) {
        text += "obj.start(" + std::to_string(i % 2 + 1) + ") DEF FACE_" + std::to_string(i) + "\r\n";
        for (int v = 0; v < i + 2; ++v) text += "v " + std::to_string(v) + " " + std::to_string(i) + " 0 \r\n";
        for (int f = 0; f < i; ++f) text += "f 1 " + std::to_string(f + 2) + " " + std::to_string(f + 3) + " \r\n";
        text += "obj.end\r\n";
    }
    text += "stray\r\n";
    const ScriptModel whole = readScript(text);
    std::size_t at = 0;
    // With a handler the reader returns only the counts; the objects exist for the length of each
    // call.
    const ScriptCounts counts = readScript(
        text,
        [&](ScriptObject& o) {
            // Guards the index on the next line. An ASSERT inside the lambda leaves only the
            // lambda, so surplus objects fail here one by one and the count is checked again at
            // the end.
            ASSERT_LT(at, whole.objects.size());
            const ScriptObject& want = whole.objects[at++];
            EXPECT_EQ(o.name, want.name);
            EXPECT_EQ(o.smoothing, want.smoothing);
            EXPECT_EQ(o.vertices, want.vertices);
            EXPECT_EQ(o.triangles, want.triangles);
        });
    EXPECT_EQ(at, 50u);
    EXPECT_EQ(counts.lines, whole.lines);
    EXPECT_EQ(counts.unknownLines, 1);
    EXPECT_EQ(counts.firstUnknownLine, whole.firstUnknownLine);
}

TEST(ScriptReader, ReportsProgressAndStopsWhenCancelled) {
    std::string text;
    // One object takes 63 bytes, which makes 18.9 million in all, long enough for the reader to
    // report at least the three steps asked for below.
    for (int i = 0; i < 300000; ++i) text += "obj.start(1)\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 3 \r\nobj.end\r\n";
    class Steps final : public TaskProgress {
      public:
        void onBegin(std::int64_t t) override { total = t; }
        void onStep(std::int64_t done) override {
            seen.push_back(done);
            // Zero means never cancel. Testing for equality sends the request once, from inside
            // the reader's own callback.
            if (cancelAfter && seen.size() == cancelAfter) requestCancel();
        }
        std::int64_t total = -1;
        std::vector<std::int64_t> seen;
        std::size_t cancelAfter = 0;
    };
    Steps steps;
    const ScriptModel whole = readScript(text, &steps);
    EXPECT_EQ(whole.objects.size(), 300000u);
    // Progress is measured in bytes of the text, not in lines or objects.
    EXPECT_EQ(steps.total, static_cast<std::int64_t>(text.size()));
    ASSERT_GE(steps.seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(steps.seen.begin(), steps.seen.end()));
    EXPECT_LE(steps.seen.back(), steps.total);
    // Cancelled before it starts, and after its second step: what was read so far.
    TaskProgress cancelled;
    cancelled.requestCancel();
    EXPECT_LT(readScript(text, &cancelled).objects.size(), whole.objects.size());
    Steps stopped;
    stopped.cancelAfter = 2;
    const std::size_t part = readScript(text, &stopped).objects.size();
    // The request made during the second step must be noticed before a third is reported. Objects
    // finished by then are kept, so the result is a part of the whole and not empty.
    EXPECT_EQ(stopped.seen.size(), 2u);
    EXPECT_GT(part, 0u);
    EXPECT_LT(part, whole.objects.size());
}

} // namespace
} // namespace wrml
