// What the VRML 1.0 reader and its triangle count read from a node alike, so
// that the count follows the reader's rules.
#pragma once

#include "formats/vrml1/vrml1_faces.h"
#include "formats/vrml1/vrml1_parser.h"
#include "geometry/transform.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wrml::scene::vrml1 {

/// MaterialBinding's values, in Binding's order.
inline constexpr std::array<std::string_view, 8> kBindingNames = {
    "DEFAULT", "OVERALL", "PER_PART", "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX",
    "PER_VERTEX_INDEXED"};

enum PartBit : unsigned { Sides = 1, Top = 2, Bottom = 4 };
struct PartName {
    std::string_view name;
    unsigned bit;
};
// In the order PER_PART gives them materials.
inline constexpr PartName kConeParts[] = {{"SIDES", Sides}, {"BOTTOM", Bottom}};
inline constexpr PartName kCylinderParts[] = {{"SIDES", Sides}, {"TOP", Top}, {"BOTTOM", Bottom}};

inline const float* floats(const Node& n, std::string_view name, std::size_t count, const float* fallback) {
    const Value* v = n.find(name);
    return v && v->floats.size() >= count ? v->floats.data() : fallback;
}
inline float number(const Node& n, std::string_view name, float fallback) { return *floats(n, name, 1, &fallback); }
inline std::span<const std::int32_t> ints(const Node& n, std::string_view name) {
    const Value* v = n.find(name);
    return v ? std::span<const std::int32_t>(v->ints) : std::span<const std::int32_t>();
}

/// The points a Coordinate3 sets.
std::span<const float> coordinatePoints(const Node& coordinate3);

/// The index in `names` of the enum field's value: `fallback` when it is not
/// set, none when it is none of them.
template <std::size_t N>
std::optional<std::size_t> chosen(const Node& n, std::string_view field, const std::array<std::string_view, N>& names,
                                  std::size_t fallback) {
    const Value* v = n.find(field);
    if (!v || v->words.empty()) return fallback;
    const auto it = std::find(names.begin(), names.end(), v->words.front());
    if (it == names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

/// The bits of the parts a Cone's or Cylinder's `parts` names, all of them
/// when it is not set; `unknown(word)` for each word that names none.
template <typename Unknown>
unsigned partBits(const Node& n, std::span<const PartName> names, Unknown&& unknown) {
    unsigned all = 0;
    for (const PartName& p : names) all |= p.bit;
    const Value* v = n.find("parts");
    if (!v) return all;
    unsigned bits = 0;
    for (const std::string& w : v->words) {
        const auto it = std::find_if(names.begin(), names.end(), [&](const PartName& p) { return p.name == w; });
        if (w == "ALL") bits |= all;
        else if (it != names.end()) bits |= it->bit;
        else unknown(w);
    }
    return bits;
}

/// The children the reader visits, in its order.
std::span<const Node* const> visitedChildren(const Node& node);

/// What the node does to the transform of the nodes after it, if anything.
std::optional<Affine> transformOf(const Node& node);

} // namespace wrml::scene::vrml1
