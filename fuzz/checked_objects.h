// A sink of a reader's objects that stops the fuzzer on one whose faces name
// vertices it does not have.
#pragma once

#include "engine/scene_reader.h"

#include <cstdint>
#include <cstdlib>

namespace wrml::fuzz {

class CheckedObjects final : public scene::SceneObjectSink {
  public:
    void object(const scene::SceneObject& o) override {
        if (o.vertices.size() % 3 != 0 || o.triangles.size() % 3 != 0) std::abort();
        const auto vertices = static_cast<std::int64_t>(o.vertices.size() / 3);
        for (const std::int32_t t : o.triangles)
            if (t < 0 || t >= vertices) std::abort();
    }
};

} // namespace wrml::fuzz
