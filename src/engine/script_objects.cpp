/*
 * Writes a mesh held as floats and 0-based indices through a ScriptWriter. The colour and object
 * start go first, then the vertices, then the faces that number them; no state is kept here
 * between calls.
 */
#include "engine/script_objects.h"

#include "core/errors.h"
#include "formats/line_layout/number_conversion.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace wrml::scene {

std::int32_t colourComponentOf(float value) {
    // The text, not the float, is multiplied: float x 255 and decimal x 255
    // can fall on either side of an integer.
    char text[32];
    // Adding 0.0f turns -0.0 into 0.0, which to_chars would otherwise write as "-0". A value of
    // 0.5 becomes "0,5", then 127.5, truncated to 127.
    char* end = std::to_chars(text, text + sizeof text, value + 0.0f).ptr;
    std::replace(text, end, '.', ',');
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    const std::optional<double> parsed = parseCommaDecimal(written);
    if (!parsed) throw ConversionError("\"" + std::string(written) + "\" is an invalid float");
    return colourComponent(*parsed);
}

void writeObjectStart(ScriptWriter& script, const float* colour, bool addToGroup) {
    script.colour(colourComponentOf(colour[0]), colourComponentOf(colour[1]), colourComponentOf(colour[2]));
    script.objectStart(addToGroup);
}

void writeVertices(ScriptWriter& script, std::span<const float> xyz) {
    for (std::size_t k = 0; k + 2 < xyz.size(); k += 3) script.vertex(xyz[k], xyz[k + 1], xyz[k + 2]);
}

void writeFaces(ScriptWriter& script, std::span<const std::int32_t> triangles) {
    // Widened before the addition, so the largest 32-bit index cannot overflow; 0 1 2 becomes 1 2
    // 3.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        script.face(std::int64_t{triangles[i]} + 1, std::int64_t{triangles[i + 1]} + 1, std::int64_t{triangles[i + 2]} + 1);
}

} // namespace wrml::scene
