/*
 * Turns scene text into plain values that tests can compare, and measures the meshes that come
 * out. readBoth reads the text twice, once into a Recorder that keeps the objects and once through
 * readScene into a script, and expects the same warnings from both passes. The area and volume
 * helpers return undivided sums, which callers scale.
 */
#include "scene_objects.h"

#include "engine/format_registry.h"
#include "engine/scene_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wrml::scene::test {

namespace {

class Recorder final : public SceneObjectSink {
  public:
    void object(const SceneObject& o) override {
        Object& out = objects.emplace_back();
        for (int c = 0; c < 3; ++c) out.colour[c] = o.colour[c];
        for (std::size_t k = 0; k < o.vertices.size(); k += 3)
            out.points.push_back({o.vertices[k], o.vertices[k + 1], o.vertices[k + 2]});
        // Numbered in the order first used: each new point is the next number.
        int next = 0;
        // For triangles 0 1 2 and 0 2 3, next goes from 0 to 3 and then to 4. A first triangle 0 2
        // 1 fails at the 2, because next is still 1.
        for (std::size_t i = 0; i < o.triangles.size(); i += 3) {
            std::array<int, 3> t{};
            for (int c = 0; c < 3; ++c) {
                t[c] = o.triangles[i + c];
                EXPECT_LE(t[c], next) << "vertex numbers are not in first-use order";
                if (t[c] == next) ++next;
            }
            out.triangles.push_back(t);
        }
        EXPECT_EQ(next, static_cast<int>(out.points.size())) << "unused vertices written";
    }
    std::vector<Object> objects;
};

} // namespace

SceneRead readBoth(std::string_view text, const std::optional<std::filesystem::path>& folder) {
    SceneRead r;
    Recorder recorder;
    r.warnings = warningTexts(readSceneObjects(text, folder, recorder));
    r.objects = std::move(recorder.objects);
    ConversionOptions options;
    options.baseFolder = folder;
    StringSink sink;
    const ConversionCounts counts = readScene(text, options, sink);
    EXPECT_EQ(warningTexts(counts.warnings), r.warnings);
    r.script = std::move(sink.text);
    return r;
}

std::string scriptOf(std::string_view text, const ConversionOptions& options) {
    StringSink sink;
    readScene(text, options, sink);
    return sink.text;
}

double signedVolume6(const Object& o) {
    double v = 0;
    for (const auto& t : o.triangles) {
        const auto& a = o.points[t[0]];
        const auto& b = o.points[t[1]];
        const auto& c = o.points[t[2]];
        // a . (b x c), six times the signed volume of the tetrahedron from the origin; for a
        // closed mesh the parts outside it cancel. Widening to double first keeps the products
        // from being rounded to float.
        v += double{a[0]} * (double{b[1]} * c[2] - double{b[2]} * c[1]) -
             double{a[1]} * (double{b[0]} * c[2] - double{b[2]} * c[0]) +
             double{a[2]} * (double{b[0]} * c[1] - double{b[1]} * c[0]);
    }
    return v;
}

double signedAreaXY2(const Object& o) {
    double area = 0;
    for (const auto& t : o.triangles) {
        const auto& a = o.points[t[0]];
        const auto& b = o.points[t[1]];
        const auto& c = o.points[t[2]];
        // z of (b - a) x (c - a): clockwise triangles subtract, so a fold can cancel out in the
        // sum.
        area += (double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{b[1]} - a[1]) * (double{c[0]} - a[0]);
    }
    return area;
}

std::vector<std::filesystem::path> modelFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view ending : modelExtensions())
            if (name.ends_with(ending)) {
                found.push_back(entry.path());
                // One entry per file, even if its name matches two endings.
                break;
            }
    }
    // The directory iterator gives no fixed order.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace wrml::scene::test
