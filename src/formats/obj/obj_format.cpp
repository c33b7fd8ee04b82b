#include "formats/obj/obj_format.h"

#include "formats/obj/obj_reader.h"

namespace wrml::scene {
namespace {

void readObjObjects(std::string_view text, ReadContext& context, MeshWriter& meshes,
                    const Affine& root) {
    readMainDocument(text, context, readObj, meshes, root);
}

} // namespace

bool isObj(std::string_view first) {
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    if (first.starts_with("#VRML") || first.starts_with("#X3D")) return false;
    for (std::size_t p = 0; p < first.size();) {
        const std::size_t start = first.find_first_not_of(" \t\r\n\f\v", p);
        if (start == std::string_view::npos) return false;
        if (first[start] == '#') {
            p = first.find_first_of("\r\n", start);
            if (p == std::string_view::npos) return false;
            continue;
        }
        const std::size_t end = first.find_first_of(" \t\r\n\f\v", start);
        // The keyword must end within the bytes seen, before a space or a line break.
        if (end == std::string_view::npos) return false;
        const std::string_view word = first.substr(start, end - start);
        for (std::string_view k : {"v", "vt", "vn", "f", "o", "g", "s", "usemtl", "mtllib"})
            if (word == k) return true;
        return false;
    }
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
