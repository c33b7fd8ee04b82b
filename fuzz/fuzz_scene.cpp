// The scene reader on any text. Whatever it accepts becomes a whole script:
// the group block at its end, and as many lines as the writer counted. Then
// every registered format's reader on the same text, whatever its header:
// each either refuses it with a message or hands on objects whose faces name
// their own vertices.
#include "engine/format_registry.h"
#include "checked_objects.h"
#include "engine/scene_reader.h"
#include "io/model_loading.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = wrml::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    wrml::StringSink sink;
    try {
        const wrml::ConversionCounts counts = wrml::scene::readScene(text, {}, sink);
        if (!sink.text.ends_with("\r\ncsoport.v\xC3\xA9ge\r\n")) std::abort();
        if (counts.rows != std::count(sink.text.begin(), sink.text.end(), '\n')) std::abort();
    } catch (const wrml::scene::SceneError&) {
        // Text that is not VRML97 is refused with a message: expected.
    }
    for (const wrml::Format* format : wrml::objectFormats()) {
        wrml::fuzz::CheckedObjects objects;
        try {
            wrml::scene::readSceneObjects(text, std::nullopt, objects, format);
        } catch (const wrml::scene::SceneError&) {
        }
    }
    return 0;
}
