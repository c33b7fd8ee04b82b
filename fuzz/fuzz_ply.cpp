// The PLY reader on any bytes, raw (the binary encodings) and after the
// text's decoding (an ASCII file pasted in the pane): it either refuses them
// with a message or hands on objects whose faces name their own vertices.
#include "checked_objects.h"
#include "engine/scene_reader.h"
#include "formats/ply/ply_format.h"
#include "io/model_loading.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool decoded : {false, true}) {
        std::string text;
        if (decoded) {
            try {
                text = wrml::decodeText(bytes);
            } catch (const wrml::Error&) {
                continue;
            }
        }
        wrml::fuzz::CheckedObjects objects;
        try {
            wrml::scene::readSceneObjects(decoded ? std::string_view(text) : bytes, std::nullopt, objects,
                                          &wrml::scene::kPlyFormat);
        } catch (const wrml::scene::SceneError&) {
            // Bytes that are not a PLY file it can read are refused with a message: expected.
        }
    }
    return 0;
}
