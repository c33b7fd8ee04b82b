#include "formats/off/off_format.h"

#include "formats/off/off_reader.h"

namespace wrml::scene {
namespace {

void readOffObjects(std::string_view text, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    readMainDocument(text, context, readOff, meshes, root);
}

} // namespace

bool isOff(std::string_view first) {
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    for (std::size_t p = 0; p < first.size();) {
        const std::size_t start = first.find_first_not_of(" \t\r\n\f\v", p);
        if (start == std::string_view::npos) return false;
        if (first[start] == '#') {
            p = first.find_first_of("\r\n", start);
            if (p == std::string_view::npos) return false;
            continue;
        }
        const std::size_t end = first.find_first_of(" \t\r\n\f\v#", start);
        std::string_view word = first.substr(start, end == std::string_view::npos ? first.size() - start : end - start);
        for (std::string_view prefix : {"ST", "C", "N", "4", "n"})
            if (word.starts_with(prefix)) word.remove_prefix(prefix.size());
        return word == "OFF";
    }
    return false;
}

const Format kOffFormat{
    .name = "off",
    .title = "OFF models",
    .extensions = {".off"},
    .sniff = isOff,
    .wantsText = true,
    .readObjects = readOffObjects,
};

} // namespace wrml::scene
