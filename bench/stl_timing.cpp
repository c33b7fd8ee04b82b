// How long an STL file takes: the reader alone (bytes to objects), the whole
// conversion (bytes to script), and the script writer alone on the same
// objects, each the best of a few runs, in memory.
//   stl_timing --make OUT.stl [TRIANGLES [COLOURS]]   a wavy grid, binary, VisCAM colours in bands
//   stl_timing FILE.stl [SCRIPT]                      times FILE; SCRIPT gets its script
#include "engine/scene_reader.h"
#include "engine/script_objects.h"
#include "io/model_loading.h"
#include "script/script_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Discard final : public wrml::ScriptSink {
  public:
    void write(std::string_view text, std::int64_t) override { bytes += text.size(); }
    std::size_t bytes = 0;
};

// Keeps every object, to hand to the script writer alone.
class Keep final : public wrml::scene::SceneObjectSink {
  public:
    struct Object {
        float colour[3];
        std::vector<float> vertices;
        std::vector<std::int32_t> triangles;
    };
    void object(const wrml::scene::SceneObject& o) override {
        if (!keep) {
            triangles += o.triangles.size() / 3;
            return;
        }
        Object& k = objects.emplace_back();
        std::copy_n(o.colour, 3, k.colour);
        k.vertices.assign(o.vertices.begin(), o.vertices.end());
        k.triangles.assign(o.triangles.begin(), o.triangles.end());
    }
    bool keep = false;
    std::size_t triangles = 0;
    std::vector<Object> objects;
};

void put(std::string& out, const void* p, std::size_t n) {
    out.append(static_cast<const char*>(p), n);
}

int make(const char* path, long triangles, int colours) {
    const long side =
        std::max(2L, static_cast<long>(std::sqrt(static_cast<double>(triangles) / 2)) + 1);
    const long count = 2 * (side - 1) * (side - 1);
    std::string out(80, '\0');
    std::memcpy(out.data(), "stl_timing grid", 15);
    const auto n = static_cast<std::uint32_t>(count);
    put(out, &n, 4);
    auto at = [&](long i, long j, float* p) {
        p[0] = static_cast<float>(i) / 10;
        p[1] = static_cast<float>(j) / 10;
        p[2] = static_cast<float>(std::sin(i * 0.05) * std::cos(j * 0.07));
    };
    for (long j = 0; j + 1 < side; ++j) {
        const int band = static_cast<int>(j * colours / (side - 1));
        const auto word = static_cast<std::uint16_t>(0x8000 | ((band * 7) % 32) << 10 |
                                                     ((band * 13) % 32) << 5 | ((band * 29) % 32));
        for (long i = 0; i + 1 < side; ++i) {
            float c[4][3];
            at(i, j, c[0]);
            at(i + 1, j, c[1]);
            at(i + 1, j + 1, c[2]);
            at(i, j + 1, c[3]);
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : tris) {
                const float normal[3] = {0, 0, 1};
                put(out, normal, sizeof normal);
                for (const int k : t)
                    put(out, c[k], sizeof c[k]);
                put(out, &word, 2);
            }
        }
    }
    std::ofstream(path, std::ios::binary) << out;
    std::printf("%s: %ld triangles, %d colours, %zu bytes\n", path, count, colours, out.size());
    return 0;
}

template <class F> double bestOf(int runs, F&& f) {
    double best = 1e99;
    for (int r = 0; r < runs; ++r) {
        const Clock::time_point start = Clock::now();
        f();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--make")
        return make(argv[2], argc > 3 ? std::atol(argv[3]) : 1'000'000,
                    argc > 4 ? std::atoi(argv[4]) : 8);
    if (argc < 2) {
        std::fprintf(stderr, "usage: stl_timing --make OUT.stl [TRIANGLES [COLOURS]] | stl_timing "
                             "FILE.stl [SCRIPT]\n");
        return 2;
    }
    const std::string bytes = wrml::readFileBytes(argv[1]);
    Keep objects;
    const double reader = bestOf(5, [&] {
        objects.triangles = 0;
        wrml::scene::readSceneObjects(bytes, std::nullopt, objects);
    });
    std::printf("reader alone (bytes to objects): %.0f ms, %zu triangles\n", reader,
                objects.triangles);

    objects.keep = true;
    wrml::scene::readSceneObjects(bytes, std::nullopt, objects);
    Discard written;
    const double writer = bestOf(5, [&] {
        written.bytes = 0;
        wrml::ScriptWriter script(written, true);
        for (const Keep::Object& o : objects.objects) {
            wrml::scene::writeObjectStart(script, o.colour, true);
            wrml::scene::writeVertices(script, o.vertices);
            wrml::scene::writeFaces(script, o.triangles);
            script.objectEnd();
        }
        script.groupBlock();
        script.flush();
    });
    std::printf("script writer alone (the same %zu objects): %.0f ms, %zu bytes of script\n",
                objects.objects.size(), writer, written.bytes);

    wrml::StringSink script;
    const double whole = bestOf(3, [&] {
        script.text.clear();
        wrml::scene::readScene(bytes, {}, script);
    });
    std::printf("whole conversion (bytes to script): %.0f ms, %zu bytes of script\n", whole,
                script.text.size());
    if (argc > 2) std::ofstream(argv[2], std::ios::binary) << script.text;
    return 0;
}
