/*
 * Describes X3D's XML encoding as a format whose reader parses the text into the VRML97 reader's
 * scene and passes that on to the VRML97 flattener.
 */
#include "formats/x3d_xml/x3d_xml_format.h"

#include "formats/vrml97/vrml97_context.h"
#include "formats/vrml97/vrml97_flattener.h"
#include "formats/x3d_xml/xml_scene_parser.h"

namespace wrml::scene {
namespace {

void readX3dXml(std::string_view text, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    // Files its EXTERNPROTOs name may be in either encoding.
    Vrml97Context scene(context, parseEitherEncoding);
    // Parsing is finished before flattening starts, so a syntax error throws before the flattener
    // is called.
    flattenScene(scene.parseMain(text, context.baseFolder, parseXmlDocument), scene, meshes, root);
}

} // namespace

const Format kX3dXmlFormat{
    .name = "x3d",
    .title = "X3D models (XML encoding)",
    .extensions = {".x3d", ".x3dz"},
    .sniff = looksLikeXml,
    .wantsText = true,
    .readObjects = readX3dXml,
};

} // namespace wrml::scene
