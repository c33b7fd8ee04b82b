// Reading a scene with the writer's triangle limit set by the test, to see
// that the count taken before the flattening agrees with the writer's.
#pragma once

#include "core/large_stack.h"
#include "core/scene_error.h"
#include "engine/format_registry.h"
#include "geometry/mesh_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene::test {

class Tally final : public SceneObjectSink {
  public:
    void object(const SceneObject&) override { ++objects; }
    int objects = 0;
};

struct Outcome {
    int objects = 0;            // handed on
    std::int64_t triangles = 0; // counted by the writer: those of shapes it refused for their points too
    std::string error;          // empty: none
};

// Reads either format with the writer's limit at `limit`, on a large stack as the reader does.
inline Outcome readLimited(std::string_view text, std::int64_t limit,
                           const std::optional<std::filesystem::path>& folder = std::nullopt) {
    Outcome out;
    Tally tally;
    LargeStackThread reader(
        [&] {
            TaskProgress task;
            ReadContext context{folder, task, objectFormats()};
            MeshWriter writer(tally, limit);
            try {
                const Format& format = sceneFormatFor(text);
                if (format.readBytes) {
                    ByteViewSource bytes(text);
                    format.readBytes(bytes, context, writer, Affine{});
                } else {
                    format.readObjects(text, context, writer, Affine{});
                }
            } catch (const SceneError& e) {
                out.error = e.what();
            }
            out.triangles = writer.written();
        },
        std::size_t{256} << 20);
    reader.join();
    out.objects = tally.objects;
    return out;
}

inline std::string tooMany(std::int64_t limit) {
    return "the scene has more than " + std::to_string(limit) +
           " triangles (nodes used over and over through DEF/USE or Inline?); it is too large to convert";
}

// The scene read with the usual limit, then with as many triangles as the
// writer counted (it converts) and one less (it is refused; `exact`: before
// any object is handed on, the whole scene counted before the flattening).
inline void expectRefusedAtTheLimit(std::string_view text, bool exact,
                                    const std::optional<std::filesystem::path>& folder = std::nullopt) {
    const Outcome whole = readLimited(text, kMaxTriangles, folder);
    ASSERT_EQ(whole.error, "");
    ASSERT_GT(whole.triangles, 0);
    const Outcome atLimit = readLimited(text, whole.triangles, folder);
    EXPECT_EQ(atLimit.error, "");
    EXPECT_EQ(atLimit.triangles, whole.triangles);
    EXPECT_EQ(atLimit.objects, whole.objects);
    const Outcome below = readLimited(text, whole.triangles - 1, folder);
    EXPECT_EQ(below.error, tooMany(whole.triangles - 1));
    if (exact) {
        EXPECT_EQ(below.objects, 0) << "refused only once its triangles were made";
    }
}

} // namespace wrml::scene::test
