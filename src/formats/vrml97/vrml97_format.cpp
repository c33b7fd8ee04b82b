/*
 * Describes the format to the program: a file is recognised by its opening characters, its text
 * parsed, and the resulting scene flattened into the mesh writer.
 */
#include "formats/vrml97/vrml97_format.h"

#include "formats/vrml97/vrml97_context.h"
#include "formats/vrml97/vrml97_flattener.h"

namespace wrml::scene {
namespace {

// The match is exact, case included, and must start at the first character.
bool sniffVrml97(std::string_view first) { return first.starts_with("#VRML V2.0") || first.starts_with("#X3D"); }

void readVrml97(std::string_view text, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    Vrml97Context scene(context);
    flattenScene(scene.parseMain(text, context.baseFolder), scene, meshes, root);
}

} // namespace

const Format kVrml97Format{
    .name = "vrml97",
    .title = "VRML97 and X3D classic models",
    .extensions = {".wrl", ".wrz", ".x3dv", ".x3dvz"},
    .sniff = sniffVrml97,
    .wantsText = true,
    .readObjects = readVrml97,
};

} // namespace wrml::scene
