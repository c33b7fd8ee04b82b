// The OBJ reader on any text, whatever its first statement: it either
// refuses the text with a message or hands on objects whose faces name their
// own vertices. The same text read as a material library gives warnings at
// most.
#include "checked_objects.h"
#include "engine/scene_reader.h"
#include "formats/obj/obj_format.h"
#include "formats/obj/obj_materials.h"
#include "io/model_loading.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        wrml::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    wrml::fuzz::CheckedObjects objects;
    try {
        wrml::scene::readSceneObjects(text, std::nullopt, objects, &wrml::scene::kObjFormat);
    } catch (const wrml::scene::SceneError&) {
        // Not OBJ that can be read: refused with a message.
    }
    wrml::TaskProgress task;
    wrml::ReadContext read{std::nullopt, task, {}};
    wrml::scene::SceneContext context(read);
    wrml::scene::TextDocument mtl;
    mtl.text = text;
    wrml::scene::ObjMaterials materials;
    wrml::scene::parseMaterials(mtl, context, materials);
    return 0;
}
