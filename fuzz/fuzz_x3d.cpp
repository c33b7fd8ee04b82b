// The X3D XML reader on any text, as the scene reader takes it and whatever
// its header: it either refuses the text with a message or hands on objects
// whose faces name their own vertices, and the script it writes ends in the
// group block.
#include "checked_objects.h"
#include "engine/scene_reader.h"
#include "formats/x3d_xml/x3d_xml_format.h"
#include "io/model_loading.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = wrml::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    wrml::fuzz::CheckedObjects objects;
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
