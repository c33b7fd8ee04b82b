// The X3D XML reader on any text, as the scene reader takes it and whatever
// its header: it either refuses the text with a message or hands on objects
// whose faces name their own vertices, and the script it writes ends in the
// group block.
#include "engine/scene_reader.h"
#include "formats/x3d_xml/x3d_xml_format.h"
#include "io/model_loading.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = wrml::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    class Checked final : public wrml::scene::SceneObjectSink {
      public:
        void object(const wrml::scene::SceneObject& o) override {
            if (o.vertices.size() % 3 != 0 || o.triangles.size() % 3 != 0) std::abort();
            const auto vertices = static_cast<std::int64_t>(o.vertices.size() / 3);
            for (const std::int32_t t : o.triangles)
                if (t < 0 || t >= vertices) std::abort();
        }
    } objects;
    try {
        wrml::scene::readSceneObjects(text, std::nullopt, objects, &wrml::scene::kX3dXmlFormat);
    } catch (const wrml::scene::SceneError&) {
        // Not X3D, or X3D that cannot be read: refused with a message.
    }
    wrml::StringSink sink;
    try {
        wrml::scene::readScene(text, {}, sink);
        if (!sink.text.ends_with("\r\ncsoport.v\xC3\xA9ge\r\n")) std::abort();
    } catch (const wrml::scene::SceneError&) {
    }
    return 0;
}
