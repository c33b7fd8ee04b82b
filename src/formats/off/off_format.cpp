/*
 * Describes OFF to the program: isOff recognises a text by its first word, and readOffObjects
 * passes it through readMainDocument to readOff.
 */
#include "formats/off/off_format.h"

#include "formats/first_word.h"
#include "formats/off/off_reader.h"

namespace wrml::scene {
namespace {

void readOffObjects(std::string_view text, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    readMainDocument(text, context, readOff, meshes, root);
}

} // namespace

bool isOff(std::string_view first) {
    std::string_view word = firstWordPastComments(first, "#").word;
    // Each prefix is taken off at most once and in this order: "STCOFF" is accepted, "CSTOFF" is
    // not.
    for (std::string_view prefix : {"ST", "C", "N", "4", "n"})
        if (word.starts_with(prefix)) word.remove_prefix(prefix.size());
    return word == "OFF";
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
