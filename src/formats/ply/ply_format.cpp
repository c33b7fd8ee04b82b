/*
 * Tests whether input opens with PLY's first line and pairs that test with the reader, which takes
 * bytes because the data may be binary.
 */
#include "formats/ply/ply_format.h"

#include "formats/ply/ply_reader.h"

namespace wrml::scene {

bool isPly(std::string_view first) {
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    return first.starts_with("ply\n") || first.starts_with("ply\r");
}

const Format kPlyFormat{
    .name = "ply",
    .title = "PLY models",
    .extensions = {".ply"},
    .sniff = isPly,
    .wantsText = false,
    .readBytes = readPly,
};

} // namespace wrml::scene
