#include "formats/stl/stl_format.h"

#include "core/scene_error.h"
#include "formats/stl/stl_ascii.h"
#include "formats/stl/stl_binary.h"
#include "io/byte_cursor.h"

#include <cmath>
#include <cstring>
#include <string>

namespace wrml::scene {
namespace {

// A binary file's size tells its form: many binary headers begin with
// "solid" too, but an ASCII file is that size only by chance, and holds no
// NUL byte.
void readStl(ByteSource& source, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    ByteBuffer owned;
    const std::string_view bytes = allBytesOf(source, owned);
    const ByteCursor file(bytes, context.name);
    if (isBinaryStlSize(bytes)) return readBinaryStl(file, context, meshes, root);
    if (startsWithSolid(bytes) && std::memchr(bytes.data(), 0, bytes.size()) == nullptr)
        return readAsciiStl(bytes, context, meshes, root);
    const std::string named = context.name.empty() ? std::string() : context.name + ": ";
    if (bytes.empty()) throw SceneError(named + "the file is empty");
    if (bytes.size() < kStlHeaderBytes + 4)
        throw SceneError(
            named + "the file is " + std::to_string(bytes.size()) +
            " bytes long, too short for a binary STL's header and count (84 bytes), and does not "
            "begin with an ASCII STL's \"solid\"");
    const std::uint64_t claimed = *stlClaimedFacets(bytes);
    file.fail(kStlHeaderBytes, "the header claims " + std::to_string(claimed) +
                                   " triangles, which take " +
                                   std::to_string(kStlHeaderBytes + 4 + claimed * kStlFacetBytes) +
                                   " bytes; the file has " + std::to_string(bytes.size()));
}

// Whether a binary facet's stored normal is one an exporter writes: of
// unit length, zero, or not a number (a facet without area).
bool plausibleNormal(const char* record) {
    float n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = ByteCursor::decode<float>(record + 4 * i, ByteOrder::Little);
    if (std::isnan(n[0]) || std::isnan(n[1]) || std::isnan(n[2])) return true;
    const double length2 = double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2];
    return length2 == 0 || (length2 > 0.8 && length2 < 1.2);
}

} // namespace

bool isStl(std::string_view first) {
    if (startsWithSolid(first)) return true;
    const std::optional<std::uint32_t> count = stlClaimedFacets(first);
    if (!count) return false;
    if (first.size() < kSniffBytes) return isBinaryStlSize(first);
    // Only the file's start is seen: it must be long enough for the window
    // to be part of it, and the facets in view must have finite corners.
    if (kStlHeaderBytes + 4 + std::uint64_t{*count} * kStlFacetBytes < first.size()) return false;
    for (std::size_t at = kStlHeaderBytes + 4; at + kStlFacetBytes <= first.size();
         at += kStlFacetBytes) {
        const char* record = first.data() + at;
        if (!plausibleNormal(record)) return false;
        for (int i = 3; i < 12; ++i)
            if (!std::isfinite(ByteCursor::decode<float>(record + 4 * i, ByteOrder::Little)))
                return false;
    }
    return true;
}

const Format kStlFormat{
    .name = "stl",
    .title = "STL models",
    .extensions = {".stl"},
    .sniff = isStl,
    .wantsText = false,
    .readBytes = readStl,
};

} // namespace wrml::scene
