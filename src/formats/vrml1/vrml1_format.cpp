/*
 * Describes VRML 1.0 as a Format: isVrml1 recognises the text, and readVrml1Objects passes
 * readVrml1 to readMainDocument along with the text, the mesh writer and the root transform.
 */
#include "formats/vrml1/vrml1_format.h"

#include "formats/vrml1/vrml1_reader.h"

namespace wrml::scene {
namespace {

void readVrml1Objects(std::string_view text, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    readMainDocument(text, context, readVrml1, meshes, root);
}

} // namespace

const Format kVrml1Format{
    .name = "vrml1",
    .title = "VRML 1.0 models",
    .extensions = {".wrl", ".wrz"},
    .sniff = isVrml1,
    .wantsText = true,
    .readObjects = readVrml1Objects,
};

} // namespace wrml::scene
