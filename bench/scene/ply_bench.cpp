// Speed of the PLY reader on a generated binary model of 1 M triangles, read
// and written as script the way the command does, with colours per vertex
// and then per face. Leaves the models in OUT_DIR for other readers to time:
//
//   ply_bench OUT_DIR        writes OUT_DIR/vertex_colours.ply, face_colours.ply
//                            and their scripts (.txt), prints the best of 5 reads to
//                            script and of 5 to objects (the reading without the script)
//   assimp info OUT_DIR/face_colours.ply
//   python3 -c "import open3d as o3d, time; t=time.time(); o3d.io.read_triangle_mesh('OUT_DIR/face_colours.ply'); print(time.time()-t)"
#include "engine/scene_reader.h"
#include "script/script_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A grid of n x n vertices on a gentle wave, two triangles a cell, in bands
// of eight colours across it: of vertices, or of faces.
std::string grid(int n, bool faceColours) {
    std::string header = "ply\nformat binary_little_endian 1.0\ncomment ply_bench\nelement vertex " +
                         std::to_string(n * n) + "\nproperty float x\nproperty float y\nproperty float z\n";
    if (!faceColours) header += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    header += "element face " + std::to_string(2 * (n - 1) * (n - 1)) + "\nproperty list uchar int vertex_indices\n";
    if (faceColours) header += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    header += "end_header\n";
    std::string out = header;
    const auto put = [&](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const auto band = [&](int x) { return static_cast<std::uint8_t>(32 * (x * 8 / n)); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            put(static_cast<float>(x) * 0.01f);
            put(static_cast<float>(y) * 0.01f);
            put(static_cast<float>((x * 7 + y * 3) % 17) * 0.001f);
            if (!faceColours) {
                const std::uint8_t rgb[3] = {band(x), 128, static_cast<std::uint8_t>(255 - band(x))};
                out.append(reinterpret_cast<const char*>(rgb), 3);
            }
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const std::int32_t a = y * n + x, b = a + 1, c = a + n + 1, d = a + n;
            const std::int32_t tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : tris) {
                out.push_back(3);
                for (std::int32_t v : t) put(v);
                if (faceColours) {
                    const std::uint8_t rgb[3] = {band(x), 64, static_cast<std::uint8_t>(255 - band(x))};
                    out.append(reinterpret_cast<const char*>(rgb), 3);
                }
            }
        }
    return out;
}

// Objects dropped as they come: the reading alone, without the script.
class NoObjects final : public wrml::scene::SceneObjectSink {
  public:
    void object(const wrml::scene::SceneObject&) override {}
};

class FileSink final : public wrml::ScriptSink {
  public:
    explicit FileSink(const std::filesystem::path& path) : out_(path, std::ios::binary) {}
    void write(std::string_view block, std::int64_t) override { out_.write(block.data(), static_cast<std::streamsize>(block.size())); }

  private:
    std::ofstream out_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ply_bench OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    constexpr int kSide = 709; // 2 x 708 x 708 = 1,002,528 triangles
    for (const bool faceColours : {false, true}) {
        const std::string name = faceColours ? "face_colours" : "vertex_colours";
        const std::string bytes = grid(kSide, faceColours);
        std::ofstream(dir / (name + ".ply"), std::ios::binary) << bytes;
        double best = 1e9;
        std::int64_t rows = 0;
        for (int run = 0; run < 5; ++run) {
            FileSink sink(dir / (name + ".txt"));
            const auto start = std::chrono::steady_clock::now();
            const wrml::ConversionCounts counts = wrml::scene::readScene(bytes, {}, sink);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
            rows = counts.rows;
        }
        double objectsOnly = 1e9;
        for (int run = 0; run < 5; ++run) {
            NoObjects objects;
            const auto start = std::chrono::steady_clock::now();
            wrml::scene::readSceneObjects(bytes, std::nullopt, objects);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            objectsOnly = std::min(objectsOnly, took.count());
        }
        std::printf("%s: %zu bytes, %d triangles, %lld rows of script: best of 5 reads %.3f s to script, %.3f s to "
                    "objects\n",
                    name.c_str(), bytes.size(), 2 * (kSide - 1) * (kSide - 1), static_cast<long long>(rows), best,
                    objectsOnly);
    }
    return 0;
}
