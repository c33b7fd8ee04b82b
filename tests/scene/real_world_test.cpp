// Real .wrl files from Debian's packages (kicad-demos, whitedune-docs,
// assimp-testmodels), fetched by fetch_debian_wrl.sh: every one must read and
// convert without error, and a few give the object and triangle counts
// counted by hand (Shape nodes, and faces of n corners as n - 2 triangles).
// The triangles counted before the flattening agree with the writer's. Its
// STL files are read too.
#include "limited_read.h"
#include "io/model_loading.h"
#include "scene_objects.h"
#include "engine/scene_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace wrml::scene {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(WRML_DEBIAN_WRL_DIR) / "unpacked";

// Skips the test, with the reason, when the packages could not be fetched.
#define REQUIRE_DEBIAN_FILES()                                                                     \
    do {                                                                                           \
        if (!fs::exists(kRoot / ".complete")) {                                                    \
            std::ifstream status(fs::path(WRML_DEBIAN_WRL_DIR) / "status");                        \
            std::ostringstream why;                                                                \
            why << status.rdbuf();                                                                 \
            GTEST_SKIP() << "Debian's .wrl files are not available ("                              \
                         << (why.str().empty() ? "run the scene_fetch_debian_wrl test first" : why.str()) \
                         << "); real-world check skipped";                                         \
        }                                                                                          \
    } while (false)

bool isWrl(const fs::path& p) {
    std::string name = p.filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.ends_with(".wrl") || name.ends_with(".wrl.gz");
}

TEST(RealWorldFiles, EveryFileReadsAndConverts) {
    REQUIRE_DEBIAN_FILES();
    std::size_t files = 0, withShapes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot)) {
        if (!entry.is_regular_file() || !isWrl(entry.path())) continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        try {
            const test::SceneRead r = test::readBoth(loadModelFile(entry.path()), entry.path().parent_path());
            if (!r.objects.empty()) ++withShapes;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GE(files, 150u);
    EXPECT_GE(withShapes, 70u); // 70 of the 178 files in bookworm have faces
}

TEST(RealWorldFiles, CountsMatchThoseTakenByHand) {
    REQUIRE_DEBIAN_FILES();
    struct Case {
        const char* path;
        std::size_t objects;
        std::size_t triangles;
    };
    const Case cases[] = {
        // One hexagon with a notch (concave), no appearance.
        {"usr/share/doc/whitedune-docs/docs/rendering_bugs/non_convex_face.wrl", 1, 4},
        // Four quads and four triangles.
        {"usr/share/doc/whitedune-docs/docs/german_workshop_documents/holes.wrl", 1, 12},
        // A Box.
        {"usr/share/doc/whitedune-docs/docs/typical_vrml_examples/door_cylindersensor.wrl", 1, 12},
        // Wings 3D export: six shapes of triangles.
        {"usr/share/kicad/demos/flat_hierarchy/libs/3d_shapes/adjustable_rx2v4.wrl", 6, 520},
        // 26 shapes, many faces with more than three corners.
        {"usr/share/kicad/demos/ecc83/3d_shapes/ecc83.wrl", 26, 3332},
        {"usr/share/assimp/models/WRL/Wuson.wrl", 1, 3732},
    };
    for (const Case& c : cases) {
        const fs::path path = kRoot / c.path;
        ASSERT_TRUE(fs::exists(path)) << path;
        const auto objects = test::readBoth(loadModelFile(path), path.parent_path()).objects;
        std::size_t triangles = 0;
        for (const auto& o : objects) triangles += o.triangles.size();
        EXPECT_EQ(objects.size(), c.objects) << c.path;
        EXPECT_EQ(triangles, c.triangles) << c.path;
    }
}

// assimp-testmodels' STL files, binary and ASCII; the counts by a script of
// our own over the facets (a facet with two equal corners is no triangle).
TEST(RealWorldFiles, StlFilesGiveTheirFacets) {
    REQUIRE_DEBIAN_FILES();
    const struct {
        const char* name;
        std::size_t objects, triangles, warnings;
    } cases[] = {
        {"Spider_binary.stl", 1, 1312, 1}, // 1368 facets, 56 of them without area
        {"Spider_ascii.stl", 1, 1312, 1},
        {"Wuson.stl", 1, 3732, 0}, // as many as its VRML twin, WRL/Wuson.wrl
        {"3DSMaxExport.STL", 1, 2000, 0},
        {"sphereWithHole.stl", 1, 285, 0},
        {"triangle_with_two_solids.stl", 2, 2, 0},
        {"triangle_with_empty_solid.stl", 1, 1, 1},
    };
    for (const auto& c : cases) {
        const fs::path path = kRoot / "usr/share/assimp/models/STL" / c.name;
        ASSERT_TRUE(fs::exists(path)) << path;
        const test::SceneRead read = test::readBoth(readFileBytes(path), path.parent_path());
        std::size_t triangles = 0;
        for (const auto& o : read.objects) triangles += o.triangles.size();
        EXPECT_EQ(read.objects.size(), c.objects) << c.name;
        EXPECT_EQ(triangles, c.triangles) << c.name;
        EXPECT_EQ(read.warnings.size(), c.warnings) << c.name << ": " << test::joined(read.warnings);
    }
}

TEST(RealWorldFiles, TheCountBeforeTheFlatteningAgreesWithTheWriter) {
    REQUIRE_DEBIAN_FILES();
    std::size_t counted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot)) {
        if (!entry.is_regular_file() || !isWrl(entry.path())) continue;
        SCOPED_TRACE(entry.path().string());
        const std::string text = loadModelFile(entry.path());
        if (test::readLimited(text, kMaxTriangles, entry.path().parent_path()).triangles == 0) continue;
        ++counted;
        // What an Inline reads is counted only as it is drawn.
        test::expectRefusedAtTheLimit(text, text.find("Inline") == std::string::npos, entry.path().parent_path());
    }
    EXPECT_GE(counted, 70u);
}

} // namespace
} // namespace wrml::scene
