/*
 * Registers OBJ as a format: a sniffer that judges a text by its first keyword, and a reader that
 * hands readObj to the shared document reading.
 */
#include "formats/obj/obj_format.h"

#include "formats/first_word.h"
#include "formats/obj/obj_reader.h"

namespace wrml::scene {
namespace {

void readObjObjects(std::string_view text, ReadContext& context, MeshWriter& meshes,
                    const Affine& root) {
    readMainDocument(text, context, readObj, meshes, root);
}

} // namespace

bool isObj(std::string_view first) {
    // Drops a UTF-8 byte order mark, which would otherwise hide the header or stick to the
    // keyword.
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    // Must come before the keyword search, which would skip these header lines as comments.
    if (first.starts_with("#VRML") || first.starts_with("#X3D")) return false;
    // The keyword must end within the bytes seen, before a space or a line break.
    const FirstWord keyword = firstWordPastComments(first);
    if (!keyword.whole) return false;
    for (std::string_view k : {"v", "vt", "vn", "f", "o", "g", "s", "usemtl", "mtllib"})
        if (keyword.word == k) return true;
    return false;
}

const Format kObjFormat{
    .name = "obj",
    .title = "OBJ models",
    .extensions = {".obj"},
    .sniff = isObj,
    .wantsText = true,
    .readObjects = readObjObjects,
};

} // namespace wrml::scene
