// Files from the web that the scene reader must survive: odd node lists,
// runaway transforms and fan-outs, huge warning counts, unreadable inlines,
// unreadable numbers where nothing uses them, and every prefix of the fixtures.
#include "core/large_stack.h"
#include "geometry/mesh_writer.h"
#include "formats/vrml/scene_context.h"
#include "scene_objects.h"
#include "engine/scene_reader.h"
#include "file_bytes.h"
#include "script/script_sink.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wrml::scene {
namespace {

namespace fs = std::filesystem;
using namespace test;

// A triangle at x = `at`, so the one drawn shows which entry was picked.
std::string triangleAt(int at) {
    const std::string x = std::to_string(at);
    return "Shape { geometry IndexedFaceSet { coord Coordinate { point [" + x + " 0 0, " + x + " 1 0, " + x +
           " 0 1] } coordIndex [0 1 2] } }";
}

TEST(HostileInput, SwitchAndLodCountEntriesThatDrawNothing) {
    struct Case {
        std::string body;
        int drawnAt; // -1: nothing
    };
    const Case cases[] = {
        {"Switch { whichChoice 1 choice [ NULL " + triangleAt(1) + " " + triangleAt(2) + " ] }", 1},
        {"Switch { whichChoice 1 choice [ Foo { } " + triangleAt(1) + " ] }", 1},
        {"Switch { whichChoice 0 choice [ Foo { } " + triangleAt(1) + " ] }", -1},
        {"Switch { whichChoice 1 choice [ USE Nothing " + triangleAt(1) + " ] }", 1},
        {"Switch { whichChoice 2 choice [ NULL NULL " + triangleAt(2) + " ] }", 2},
        {"LOD { level [ Foo { } " + triangleAt(1) + " ] }", -1},
        {"LOD { level [ " + triangleAt(3) + " NULL ] }", 3},
    };
    for (const Case& c : cases) {
        const auto objects = read(c.body).objects;
        if (c.drawnAt < 0) {
            EXPECT_TRUE(objects.empty()) << c.body;
            continue;
        }
        ASSERT_EQ(objects.size(), 1u) << c.body;
        EXPECT_EQ(objects[0].points[0][0], static_cast<float>(c.drawnAt)) << c.body;
    }
}

TEST(HostileInput, PointsBeyondFloatAfterTransformsSkipTheShape) {
    // Each scale alone is a float; together they pass float's range (and a
    // cast to float would be undefined).
    const auto r = read("Transform { scale 1e30 1 1 children Transform { scale 1e30 1 1 children [\r\n" + kTriangle +
                        "] } }\r\n" + triangleAt(5));
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].points[0][0], 5.0f);
    ASSERT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.warnings[0], "line 3, column 1: Shape skipped: its transforms put a point beyond the range of "
                             "single-precision numbers");
    EXPECT_EQ(r.script.find("inf"), std::string::npos);
}

TEST(HostileInput, ManyWarningsOnOneLineAreCountedAndPlacedFast) {
    // 40 000 unknown nodes on one line, after a two-byte character that
    // columns count once: a thousand are kept, placed exactly, the rest counted.
    std::string line = "\xC3\xA9";
    for (int i = 0; i < 40000; ++i) line += " Foo { }";
    const auto r = read("#" + line.substr(0, 2) + "\r\n" + line.substr(2) + "\r\n" + kTriangle);
    ASSERT_EQ(r.warnings.size(), TaskProgress::kMaxWarnings + 1);
    EXPECT_EQ(r.warnings[0], "line 3, column 2: unknown node type Foo; skipped");
    EXPECT_EQ(r.warnings[999], "line 3, column " + std::to_string(2 + 999 * 8) + ": unknown node type Foo; skipped");
    EXPECT_EQ(r.warnings.back(), "and 39000 more warnings");
    EXPECT_EQ(r.objects.size(), 1u);
}

TEST(HostileInput, LoneCarriageReturnsEndLinesAndComments) {
    // Comments end at a lone CR, and lines are counted at it, as at LF and CR LF.
    EXPECT_EQ(errorOf(std::string(kHeader) + "# a comment\r" + kTriangle + "\r\n# another\rShape { geometry Box { size 1 2 } }"),
              "line 6, column 33: \"}\" where a number was expected");
    const auto ok = read("# a comment\r" + kTriangle + "\r# another\r\n" + triangleAt(2));
    EXPECT_EQ(ok.objects.size(), 2u);
}

TEST(HostileInput, TextsOfFourGibibytesAreRefusedBeforeReading) {
    EXPECT_NO_THROW(checkSceneTextSize(kLargestText - 1));
    try {
        checkSceneTextSize(kLargestText + 5);
        ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
        EXPECT_STREQ(e.what(), "the text is 4096 MiB or more; the scene reader reads texts of less than 4 GiB");
    }
}

TEST(HostileInput, GeometryWithoutFacesOrOutsideAShapeIsWarned) {
    const auto r = read("PointSet { coord Coordinate { point [0 0 0] } }\r\n"
                        "Shape { geometry IndexedLineSet { coord Coordinate { point [0 0 0, 1 1 1] } coordIndex [0 1] } }\r\n"
                        "Group { children Box { } }\r\n" +
                        kTriangle);
    EXPECT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(joined(r.warnings), "line 2, column 1: PointSet has no faces; skipped\n"
                                  "line 3, column 18: IndexedLineSet has no faces; skipped\n"
                                  "line 4, column 18: Box is not inside a Shape; skipped\n");
}

TEST(HostileInput, ColoursPerVertexAveragedAreWarnedOncePerShape) {
    const auto r = read("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 1 1 0] }\r\n"
                        "  color Color { color [1 0 0, 0 1 0, 0 0 1, 1 1 1] } coordIndex [0 1 2 -1 1 3 2 -1] } }");
    ASSERT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.warnings[0], "line 2, column 18: IndexedFaceSet: its colours per vertex are averaged over each face");
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_NEAR(r.objects[0].colour[0], 1.0 / 3, 1e-6);
    // Colours per face are the file's own: no word.
    EXPECT_TRUE(read("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\r\n"
                     "  colorPerVertex FALSE color Color { color [1 0 0] } coordIndex [0 1 2] } }")
                    .warnings.empty());
}

TEST(HostileInput, UnreadableInlineTargetsAreSkippedForTheNextUrl) {
    TempFolder dir;
    dir.write("bad.wrl", std::string(kHeader) + "Shape { geometry Box { size 1 } }");
    dir.write("old.wrl", "#VRML V1.0 ascii\r\nSeparator { Cube { } }");
    dir.write("part.x3dv", "#X3D V3.0 utf8\r\nShape { geometry Box { size [ } }");
    dir.write("part.wrl", std::string(kHeader) + triangleAt(7));
    const auto r = read("Shape { geometry Box { } }\r\nInline { url \"bad.wrl\" }\r\n"
                        "Inline { url [ \"part.x3dv\" \"part.wrl\" ] }\r\nInline { url \"old.wrl\" }\r\n",
                        dir.path());
    // old.wrl is VRML 1.0, which its own reader reads.
    ASSERT_EQ(r.objects.size(), 3u);
    EXPECT_EQ(r.objects[1].points[0][0], 7.0f);
    EXPECT_EQ(r.objects[2].triangles.size(), 12u);
    ASSERT_EQ(r.warnings.size(), 1u) << joined(r.warnings);
    EXPECT_EQ(r.warnings[0], "line 3, column 1: Inline skipped: bad.wrl: line 2, column 31: \"}\" where a number "
                             "was expected");
    // The same for an EXTERNPROTO whose file cannot be read: its instances are skipped.
    const auto e = read("EXTERNPROTO P [ ] [ \"bad.wrl#P\" ]\r\nP { }\r\n" + kTriangle, dir.path());
    EXPECT_EQ(e.objects.size(), 1u);
    EXPECT_TRUE(hasWarning(e, "P skipped: EXTERNPROTO P has no local file (bad.wrl: line 2, column 31:")) << joined(e.warnings);
}

TEST(HostileInput, UnreadableNumbersInFieldsNothingUsesAreSkipped) {
    struct Case {
        std::string body;
        std::string warning;
    };
    const Case cases[] = {
        {"Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\r\n"
         "  normal Normal { vector [ 0 0 1, -nan 0 0 ] } coordIndex [0 1 2] } }",
         "line 3, column 19: Normal vector skipped: \"-nan\" is not a number"},
        {"Collision { collide 1 children " + kTriangle + " }",
         "line 2, column 13: Collision collide skipped: \"1\" where TRUE or FALSE was expected"},
        {"WorldInfo { title foo }\r\n" + kTriangle, "line 2, column 13: WorldInfo title skipped: \"foo\" where a string was expected"},
        {"Viewpoint { position nan 0 1 description \"v\" }\r\n" + kTriangle,
         "line 2, column 13: Viewpoint position skipped: \"nan\" where a number was expected"},
    };
    for (const Case& c : cases) {
        const auto r = read(c.body);
        EXPECT_EQ(r.objects.size(), 1u) << c.body;
        EXPECT_EQ(joined(r.warnings), c.warning + "\n") << c.body;
    }
    // Where the scene depends on the value, it stays an error.
    EXPECT_EQ(errorOf(std::string(kHeader) + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ -nan 0 0 ] } } }"),
              "line 2, column 62: \"-nan\" is not a number");
    EXPECT_EQ(errorOf(std::string(kHeader) + "Transform { scale nan 1 1 }"),
              "line 2, column 19: \"nan\" where a number was expected");
}

TEST(HostileInput, DefFollowedByANodeTypeIsReadAsThatNode) {
    const auto r = read("DEF Transform { translation 1 0 0 children " + kTriangle + " }");
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].points[0][0], 1.0f);
    EXPECT_EQ(joined(r.warnings), "line 2, column 5: DEF without a name before Transform; read as an unnamed Transform\n");
    // A real name that happens to follow DEF is still a name.
    EXPECT_EQ(read("DEF Box Shape { geometry Box { } }\r\nUSE Box").objects.size(), 2u);
}

// Counts what reaches it; the limit is the writer's, whatever calls it.
class CountingObjects final : public SceneObjectSink {
  public:
    void object(const SceneObject&) override { ++objects; }
    int objects = 0;
};

TEST(HostileInput, TheTriangleLimitStopsARunawayScene) {
    // The limit counts every triangle handed on, from any number of objects.
    CountingObjects sink;
    MeshWriter writer(sink, 10);
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const std::vector<std::int32_t> four{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    EXPECT_TRUE(writer.object(grey, points, four, Affine{}));
    EXPECT_TRUE(writer.object(grey, points, four, Affine{}));
    try {
        writer.object(grey, points, four, Affine{});
        ADD_FAILURE() << "no error past the limit";
    } catch (const SceneError& e) {
        EXPECT_STREQ(e.what(), "the scene has more than 10 triangles (nodes used over and over through "
                               "DEF/USE or Inline?); it is too large to convert");
    }
    EXPECT_EQ(sink.objects, 2);
    EXPECT_EQ(kMaxTriangles, 200'000'000);
}

TEST(HostileInput, AReaderThreadThatCannotBeMadeIsAnError) {
    // Running the reader on the caller's smaller stack instead could overflow
    // it at legal depths, so there is no fallback.
    bool ran = false;
    try {
        LargeStackThread thread([&] { ran = true; }, std::size_t{1} << 50);
        thread.join();
        ADD_FAILURE() << "a thread with a petabyte of stack was made";
    } catch (const Error& e) {
        EXPECT_TRUE(std::string_view(e.what()).starts_with("Unable to start the scene reader: ")) << e.what();
    }
    EXPECT_FALSE(ran);
}

TEST(HostileInput, EveryPrefixOfEveryFixtureGivesAScriptOrAnError) {
    const std::vector<fs::path> fixtures = test::modelFilesIn(WRML_SCENE_DATA);
    ASSERT_FALSE(fixtures.empty());
    for (const fs::path& fixture : fixtures) {
        const std::string text = test_support::fileBytes(fixture);
        for (std::size_t n = 0; n <= text.size(); ++n) {
            const std::string_view prefix(text.data(), n);
            StringSink script;
            try {
                readScene(prefix, ConversionOptions{}, script);
                // A script that was written is a whole one: it ends with the group block.
                EXPECT_TRUE(script.text.ends_with("csoport.v\xC3\xA9ge\r\n")) << fixture << " prefix " << n;
            } catch (const SceneError&) {
            }
        }
    }
}

} // namespace
} // namespace wrml::scene
