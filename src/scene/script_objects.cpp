#include "script_objects.h"

#include "errors.h"
#include "number_conversion.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace wrml::scene {

std::int32_t colourComponentOf(float value) {
    // The text, not the float, is multiplied: float x 255 and decimal x 255
    // can fall on either side of an integer.
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value + 0.0f).ptr;
    std::replace(text, end, '.', ',');
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    const std::optional<double> parsed = parseCommaDecimal(written);
    if (!parsed) throw ConversionError("\"" + std::string(written) + "\" is an invalid float");
    return colourComponent(*parsed);
}

void ScriptObjects::object(const SceneObject& object) {
    script_.colour(colourComponentOf(object.colour[0]), colourComponentOf(object.colour[1]),
                   colourComponentOf(object.colour[2]));
    script_.objectStart(addToGroup_);
    const float* v = object.vertices.data();
    for (std::size_t k = 0; k < object.vertices.size(); k += 3) script_.vertex(v[k], v[k + 1], v[k + 2]);
    const std::int32_t* t = object.triangles.data();
    for (std::size_t i = 0; i < object.triangles.size(); i += 3)
        script_.face(std::int64_t{t[i]} + 1, std::int64_t{t[i + 1]} + 1, std::int64_t{t[i + 2]} + 1);
    script_.objectEnd();
}

} // namespace wrml::scene
