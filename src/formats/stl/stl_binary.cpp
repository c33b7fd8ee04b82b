#include "formats/stl/stl_binary.h"

#include "formats/stl/stl_solid.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace wrml::scene {

namespace {

const float kWhite[3] = {1, 1, 1};
constexpr std::uint16_t kColourBit = 0x8000;

// The two ways of colouring facets in the attribute word. Materialise's
// Magics names the part's colour in the header ("COLOR=" then R G B A) and
// marks a facet's own colour by a clear top bit, red in the low bits;
// VisCAM and SolidView mark it by a set top bit, blue in the low bits.
struct Colouring {
    bool materialise = false;
    float part[3] = {1, 1, 1};

    bool ownColour(std::uint16_t word) const { return ((word & kColourBit) != 0) != materialise; }
    void rgbOf(std::uint16_t word, float* rgb) const {
        const float low = static_cast<float>(word & 31) / 31,
                    mid = static_cast<float>((word >> 5) & 31) / 31,
                    high = static_cast<float>((word >> 10) & 31) / 31;
        rgb[0] = materialise ? low : high;
        rgb[1] = mid;
        rgb[2] = materialise ? high : low;
    }
};

// The bytes after `key` in the header, when it holds `n` of them there.
const unsigned char* headerField(std::string_view header, std::string_view key, std::size_t n) {
    const std::size_t at = header.find(key);
    if (at == std::string_view::npos || at + key.size() + n > header.size()) return nullptr;
    return reinterpret_cast<const unsigned char*>(header.data() + at + key.size());
}

Colouring colouringOf(std::string_view header) {
    Colouring c;
    const unsigned char* rgba = headerField(header, "COLOR=", 4);
    if (!rgba) return c;
    c.materialise = true;
    // MATERIAL= gives diffuse, specular and ambient colours, and Magics
    // prefers it to COLOR=; the script's one colour is the diffuse one.
    if (const unsigned char* material = headerField(header, "MATERIAL=", 12)) rgba = material;
    for (int i = 0; i < 3; ++i)
        c.part[i] = static_cast<float>(rgba[i]) / 255;
    return c;
}

std::string shownNumber(float v) {
    return std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
}

} // namespace

std::optional<std::uint32_t> stlClaimedFacets(std::string_view bytes) {
    if (bytes.size() < kStlHeaderBytes + 4) return std::nullopt;
    return ByteCursor::decode<std::uint32_t>(bytes.data() + kStlHeaderBytes, ByteOrder::Little);
}

bool isBinaryStlSize(std::string_view bytes) {
    const std::optional<std::uint32_t> count = stlClaimedFacets(bytes);
    return count && bytes.size() == kStlHeaderBytes + 4 + std::uint64_t{*count} * kStlFacetBytes;
}

void readBinaryStl(const ByteCursor& file, ReadContext& context, MeshWriter& meshes,
                   const Affine& root) {
    const std::string_view bytes = file.bytes();
    const std::uint32_t count = *stlClaimedFacets(bytes);
    const Colouring colouring = colouringOf(bytes.substr(0, kStlHeaderBytes));

    StlSolid solid;
    solid.begin(count);
    // Each attribute word's colour number, made when the word is first seen;
    // the table only once a facet has a colour of its own. The words of own
    // colours share their top bit.
    constexpr std::int32_t kUnseen = -2;
    std::vector<std::int32_t> colourOfWord;
    const char* record = bytes.data() + kStlHeaderBytes + 4;
    float corners[9 * StlSolid::kBatch];
    std::int32_t colours[StlSolid::kBatch];
    std::size_t batch = 0;
    for (std::uint32_t f = 0; f < count; ++f, record += kStlFacetBytes) {
        if ((f & 0xFFFF) == 0xFFFF)
            reportRead(context, static_cast<std::uint64_t>(record - bytes.data()));
        // The stored normal is not read: the corners' order gives the winding.
        std::uint32_t bits[9];
        for (int i = 0; i < 9; ++i)
            bits[i] = ByteCursor::decode<std::uint32_t>(record + 12 + 4 * i, ByteOrder::Little);
        bool finite = true;
        for (const std::uint32_t b : bits)
            finite &= (b & 0x7F800000u) != 0x7F800000u;
        float* corner = &corners[9 * batch];
        std::memcpy(corner, bits, sizeof bits);
        if (!finite) {
            int i = 0;
            while (std::isfinite(corner[i]))
                ++i;
            file.fail(static_cast<std::size_t>(record - bytes.data()) + 12 +
                          4 * static_cast<std::size_t>(i),
                      "facet " + std::to_string(f + 1) + " has a corner at " +
                          shownNumber(corner[i]) + ", not a finite number");
        }
        const auto word = ByteCursor::decode<std::uint16_t>(record + 48, ByteOrder::Little);
        std::int32_t colour = StlSolid::kDefaultColour;
        if (colouring.ownColour(word)) {
            if (colourOfWord.empty()) colourOfWord.assign(std::size_t{1} << 15, kUnseen);
            std::int32_t& known = colourOfWord[word & 0x7FFF];
            if (known == kUnseen) {
                float rgb[3];
                colouring.rgbOf(word, rgb);
                known = solid.colour(rgb);
            }
            colour = known;
        }
        colours[batch] = colour;
        if (++batch == StlSolid::kBatch) {
            solid.facets(corners, colours, batch);
            batch = 0;
        }
    }
    solid.facets(corners, colours, batch);
    reportRead(context, bytes.size());
    // Counted before any object is made; the facets dropped are no triangles.
    if (static_cast<std::int64_t>(solid.facets()) > meshes.maxTriangles() - meshes.written())
        refuseTriangles(meshes.maxTriangles());
    if (solid.degenerate())
        context.task.warn(
            {{},
             file.where(kStlHeaderBytes + 4 + kStlFacetBytes * solid.firstDegenerate()) + ": " +
                 std::to_string(solid.degenerate()) +
                 (solid.degenerate() == 1 ? " facet has" : " facets have") +
                 " two corners at one place; skipped"});
    if (solid.facets() == 0) {
        context.task.warn({{},
                           file.where(kStlHeaderBytes) +
                               (count == 0 ? ": the file holds no facets"
                                           : ": no facet has three corners apart") +
                               "; nothing drawn"});
        return;
    }
    if (!solid.write(meshes, colouring.materialise ? colouring.part : kWhite, root))
        context.task.warn(
            {{},
             file.where(0) + ": the model is skipped: its transforms put a point beyond the range "
                             "of single-precision numbers"});
    reportRead(context, 2 * bytes.size());
}

} // namespace wrml::scene
