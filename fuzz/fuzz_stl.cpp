// The STL reader on any bytes, and on the same bytes with the count made to
// fit their size, so that mutations reach the binary form's facets and not
// only its size check. It either refuses them with a message or hands on
// objects whose faces name three distinct vertices of their own, each vertex
// listed once; the script it writes ends in the group block.
#include "checked_objects.h"
#include "engine/scene_reader.h"
#include "formats/stl/stl_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class WeldedObjects final : public wrml::scene::SceneObjectSink {
  public:
    void object(const wrml::scene::SceneObject& o) override {
        checked.object(o);
        for (std::size_t i = 0; i < o.triangles.size(); i += 3)
            if (o.triangles[i] == o.triangles[i + 1] || o.triangles[i + 1] == o.triangles[i + 2] ||
                o.triangles[i] == o.triangles[i + 2])
                std::abort();
        std::vector<std::array<std::uint32_t, 3>> points(o.vertices.size() / 3);
        std::memcpy(points.data(), o.vertices.data(), o.vertices.size() * sizeof(float));
        std::sort(points.begin(), points.end());
        if (std::adjacent_find(points.begin(), points.end()) != points.end()) std::abort();
    }
    wrml::fuzz::CheckedObjects checked;
};

void read(const std::string& bytes) {
    WeldedObjects objects;
    try {
        wrml::scene::readSceneObjects(bytes, std::nullopt, objects, &wrml::scene::kStlFormat);
    } catch (const wrml::scene::SceneError&) {
        return; // refused with a message
    }
    wrml::StringSink sink;
    try {
        wrml::scene::readScene(bytes, {}, sink);
        if (!sink.text.ends_with("\r\ncsoport.v\xC3\xA9ge\r\n")) std::abort();
    } catch (const wrml::scene::SceneError&) {
        // Sniffed as another format's, which may refuse it.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    read(bytes);
    if (bytes.size() >= 84) {
        const std::uint32_t count = static_cast<std::uint32_t>((bytes.size() - 84) / 50);
        bytes.resize(84 + std::size_t{count} * 50);
        for (int i = 0; i < 4; ++i)
            bytes[80 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        read(bytes);
    }
    return 0;
}
