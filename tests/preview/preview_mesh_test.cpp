// The chunks the preview hands to the driver, and the coarse copy it draws
// while the view moves: no driver needed.
#include "preview/coarse_mesh.h"
#include "preview/preview_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace wrml::preview {
namespace {

// A height field over an n x n grid of vertices, two triangles a cell.
ScriptObject grid(int n, float x0, float y0, float size, int smoothing, std::array<float, 3> colour,
                  float (*height)(float, float)) {
    ScriptObject o;
    o.smoothing = smoothing;
    o.colour = colour;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Divides by n - 1, so n must be at least 2. The first and last vertices fall on the
            // edges of the square: n = 3 and size = 1 give 0, 0.5 and 1.
            const float x = x0 + size * static_cast<float>(i) / static_cast<float>(n - 1);
            const float y = y0 + size * static_cast<float>(j) / static_cast<float>(n - 1);
            o.vertices.insert(o.vertices.end(), {x, y, height(x, y)});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Vertices were stored row by row, so one row up is n further on. With n = 4, j = 1
            // and i = 2 the corners are 6, 7, 10 and 11. Both triangles run counterclockwise seen
            // from above, which makes their normals point towards +z.
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            o.triangles.insert(o.triangles.end(), {a, b, d, a, d, c});
        }
    return o;
}

float flat(float, float) { return 0; }
float wave(float x, float y) { return 0.1f * std::sin(3 * x) * std::cos(2 * y); }

using Corner = std::tuple<float, float, float, std::uint32_t, int>; // position, object, red
using Triangle = std::array<Corner, 3>;

// What a ChunkBuilder produced, kept after the builder is gone so that tests can inspect it and
// use it as the source for a coarse mesh.
struct Built {
    std::vector<MeshChunk> chunks;
    std::vector<PreviewObjectInfo> objects;
    Bounds bounds;
    double area = 0;
    std::int64_t triangles = 0;
};

Built build(const std::vector<ScriptObject>& objects) {
    Built out;
    // The builder lends each chunk by reference and the callback moves its contents out, so no
    // vertices are copied.
    ChunkBuilder builder([&](MeshChunk& c) { out.chunks.push_back(std::move(c)); });
    for (const ScriptObject& o : objects) builder.add(o);
    // Must follow the last add and precede the reads below, so that the chunks and totals describe
    // the whole model.
    builder.finish();
    out.objects = builder.objects();
    out.bounds = builder.bounds();
    out.area = builder.area();
    out.triangles = builder.triangles();
    return out;
}

// Runs buildCoarseMesh over the model's chunks. The source is a function that can be called again
// for another pass, and `passes`, when given, counts those calls.
std::vector<MeshChunk> coarseOf(const Built& model, std::int64_t target, int* passes = nullptr) {
    std::vector<MeshChunk> out;
    buildCoarseMesh(
        model.bounds, model.area, model.triangles, target,
        [&](const auto& each) {
            if (passes) ++*passes;
            for (const MeshChunk& c : model.chunks) each(c);
        },
        [&](MeshChunk& c) { out.push_back(std::move(c)); });
    return out;
}

// Resolves indices, which are local to their chunk, into full corners, so triangles from different
// chunks can be compared. An index beyond the chunk's vertices throws through at().
std::vector<Triangle> trianglesOf(const MeshChunk& c) {
    std::vector<Triangle> out;
    for (std::size_t t = 0; t < c.indices.size(); t += 3) {
        Triangle tri;
        for (std::size_t k = 0; k < 3; ++k) {
            const PreviewVertex& v = c.vertices.at(c.indices[t + k]);
            tri[k] = {v.position[0], v.position[1], v.position[2], objectNumber(v), v.colour[0]};
        }
        out.push_back(tri);
    }
    return out;
}

TEST(ChunkBuilder, EveryTriangleArrivesOnceWithItsObjectAndColour) {
    std::vector<ScriptObject> objects = {grid(4, 0, 0, 1, 1, {1, 0, 0}, flat), grid(5, 2, 0, 1, 2, {0, 1, 0}, wave),
                                         grid(3, 0, 2, 1, 1, {0, 0, 1}, flat)};
    objects[0].name = "FACE_1";
    // A large one, cut across chunks: 300 x 300 vertices.
    objects.push_back(grid(300, 0, 4, 3, 2, {0.5f, 0.5f, 0.5f}, wave));
    // A multiset counts repeats, so a triangle that arrived twice would be noticed as well as a
    // lost one. Positions are compared exactly and corners in order, which means the builder may
    // neither round a position nor turn a triangle.
    std::multiset<Triangle> want;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ScriptObject& o = objects[i];
        // Colours arrive as bytes: 0.5 * 255 = 127.5 rounds to 128.
        const auto red = static_cast<int>(std::lround(o.colour[0] * 255));
        for (std::size_t t = 0; t < o.triangles.size(); t += 3) {
            Triangle tri;
            for (std::size_t k = 0; k < 3; ++k) {
                const float* p = &o.vertices[3 * static_cast<std::size_t>(o.triangles[t + k])];
                // Object numbers in the vertices start at 1, one more than the index in the list.
                tri[k] = {p[0], p[1], p[2], static_cast<std::uint32_t>(i + 1), red};
            }
            want.insert(tri);
        }
    }
    const Built model = build(objects);
    std::multiset<Triangle> got;
    std::size_t vertices = 0;
    for (const MeshChunk& c : model.chunks) {
        EXPECT_LE(c.vertices.size(), kChunkVertices);
        vertices += c.vertices.size();
        for (const Triangle& t : trianglesOf(c)) {
            got.insert(t);
            const std::uint32_t number = std::get<3>(t[0]);
            // Flat and smooth objects never share a chunk.
            EXPECT_EQ(c.smooth, objects[number - 1].smoothing == 2);
            for (const Corner& corner : t)
                for (std::size_t k = 0; k < 3; ++k) {
                    const float p[3] = {std::get<0>(corner), std::get<1>(corner), std::get<2>(corner)};
                    EXPECT_GE(p[k], c.bounds.min[k]);
                    EXPECT_LE(p[k], c.bounds.max[k]);
                }
        }
    }
    EXPECT_EQ(got, want);
    EXPECT_GE(model.chunks.size(), 3u); // the large object needs two, the flat ones one
    // Vertices shared across a cut are written again, but only there.
    std::size_t original = 0;
    for (const ScriptObject& o : objects) original += o.vertices.size() / 3;
    // The originals are 16 + 25 + 9 + 90000 = 90050 vertices, so fewer than 1801 may be written
    // again.
    EXPECT_LT(vertices, original + original / 50);

    ASSERT_EQ(model.objects.size(), objects.size());
    EXPECT_EQ(model.objects[0].name, "FACE_1");
    // A grid of 300 x 300 vertices has 299 x 299 cells of two triangles, 178802 in all.
    EXPECT_EQ(model.objects[3].triangles, 2 * 299 * 299);
    EXPECT_EQ(model.triangles, static_cast<std::int64_t>(want.size()));
    EXPECT_DOUBLE_EQ(model.bounds.min[1], 0);
    EXPECT_NEAR(model.bounds.max[1], 7, 1e-5);
    // The four squares have sides 1, 1, 1 and 3, so their flat areas sum to 12.
    EXPECT_NEAR(model.area, 1 + 1 + 1 + 9, 0.2); // the waves add a little
}

TEST(ChunkBuilder, SmoothObjectsCarryAveragedNormalsAndFlatOnesNone) {
    ScriptObject plane = grid(3, 0, 0, 1, 2, {1, 1, 1}, flat);
    ScriptObject tent; // two triangles folded along x = 0 at 90 degrees
    tent.smoothing = 2;
    tent.vertices = {0, 0, 0, 0, 1, 0, 1, 0, -1, -1, 0, -1};
    // The winding gives the faces normals along (1, 0, 1) and (-1, 0, 1). Their sum is (0, 0, 2),
    // so the x parts cancel on the fold. Turning one triangle round would break that.
    tent.triangles = {0, 2, 1, 0, 1, 3};
    ScriptObject flatPlane = grid(3, 0, 0, 1, 1, {1, 1, 1}, flat);
    const Built model = build({plane, tent, flatPlane});
    // The plane and the tent are both smooth and share a chunk, while the flat plane needs its
    // own.
    ASSERT_EQ(model.chunks.size(), 2u);
    int ridge = 0;
    for (const MeshChunk& c : model.chunks) {
        for (const PreviewVertex& v : c.vertices) {
            const auto normal = std::tuple(int{v.normal[0]}, int{v.normal[1]}, int{v.normal[2]});
            if (!c.smooth) {
                EXPECT_EQ(normal, std::tuple(0, 0, 0));
            } else if (objectNumber(v) == 1) {
                // Normals are stored as integers, with 127 standing for a length of 1.
                EXPECT_EQ(normal, std::tuple(0, 0, 127));
            } else if (v.position[0] == 0) {
                // The fold's own vertices average both faces: straight up from the ridge.
                EXPECT_EQ(normal, std::tuple(0, 0, 127));
                ++ridge;
            } else {
                EXPECT_EQ(std::abs(std::get<0>(normal)), 90); // 127 / sqrt 2, across each face
            }
        }
    }
    // Both ends of the fold appear once: the two faces share these vertices instead of each having
    // a copy.
    EXPECT_EQ(ridge, 2);
}

TEST(CoarseMesh, ASurfaceComesOutNearTheTargetAndOnTheSurface) {
    const Built model = build({grid(400, 0, 0, 4, 2, {1, 0, 0}, wave)}); // 318 k triangles
    const std::int64_t target = 20000;
    int passes = 0;
    std::int64_t made = 0;
    for (const MeshChunk& c : coarseOf(model, target, &passes)) {
        EXPECT_TRUE(c.smooth);
        made += static_cast<std::int64_t>(c.triangles());
        for (const PreviewVertex& v : c.vertices) {
            EXPECT_EQ(objectNumber(v), 1u);
            EXPECT_EQ(v.colour[0], 255);
            // Averages of nearby points of the surface stay close to it.
            EXPECT_NEAR(v.position[2], wave(v.position[0], v.position[1]), 0.02);
            // The wave's steepest slope is 0.3, so a true unit normal has z of at least 1 /
            // sqrt(1.09), about 0.958, or 121 of 127. The bound of 100 leaves room for averaging.
            EXPECT_GT(v.normal[2], 100);
        }
    }
    // The target is approximate: between 5000 and 30000 triangles are accepted for 20000.
    EXPECT_GE(made, target / 4);
    EXPECT_LE(made, target * 3 / 2);
    // Each pass walks every chunk of the model again, so their number bounds the cost of making
    // the copy.
    EXPECT_LE(passes, 3);
}

// The two grids hold 2 * 2 * 199 * 199 = 158404 triangles. A target of 2000 is far below that and
// gives a copy, while half the total, 79202, saves too little and must give no chunks.
TEST(CoarseMesh, ObjectsInTheSameCellsStayApartAndSmallModelsGetNone) {
    // Two coincident surfaces of different objects, colours and shading.
    const Built model = build({grid(200, 0, 0, 1, 1, {1, 0, 0}, flat), grid(200, 0, 0, 1, 2, {0, 0, 1}, flat)});
    std::map<std::uint32_t, std::pair<int, bool>> seen; // object -> red, smooth
    for (const MeshChunk& c : coarseOf(model, 2000))
        for (const PreviewVertex& v : c.vertices) seen[objectNumber(v)] = {v.colour[0], c.smooth};
    // Both object numbers must survive with their own red value and shading. Vertices averaged
    // across the two surfaces would mix the colours or lose one of the objects.
    EXPECT_EQ(seen, (std::map<std::uint32_t, std::pair<int, bool>>{{1, {255, false}}, {2, {0, true}}}));
    // A copy is made only when it saves most of the drawing.
    EXPECT_TRUE(coarseOf(model, model.triangles / 2).empty());
}

} // namespace
} // namespace wrml::preview
