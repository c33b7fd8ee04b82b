// What the VRML97 flattening and its triangle count read from a node alike,
// so that the count follows the flattening's rules. Each walk keeps its own
// record of PROTO instances; the reads look IS fields up through it.
#pragma once

#include "formats/vrml/transform_fields.h"
#include "formats/vrml97/vrml97_scene.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wrml::scene {

/// A field's value, and the instances its nodes are walked in.
template <typename Env>
struct BoundField {
    const FieldValue* value = nullptr;
    const Env* env = nullptr;
};

inline constexpr float kExtrusionSpine[6] = {0, 0, 0, 0, 1, 0};
inline constexpr float kExtrusionCrossSection[10] = {1, 1, 1, -1, -1, -1, -1, 1, 1, 1};
inline constexpr float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline bool isIndexedSet(NodeKind kind) {
    return kind != NodeKind::TriangleSet && kind != NodeKind::QuadSet && kind != NodeKind::TriangleFanSet &&
           kind != NodeKind::TriangleStripSet;
}

/// Appends the faces (each ended by -1) that X3D's triangle, fan, strip or
/// quad set of `kind` makes of its corners: `index`, or the `pointCount`
/// points in turn for a set without one; for a fan or strip set without an
/// index, `index` holds its fanCount or stripCount.
void appendTriangleSetFaces(NodeKind kind, std::span<const std::int32_t> index, std::size_t pointCount,
                            std::vector<std::int32_t>& faces);

/// A walk's reads of a node's fields by name. `Walk` derives from it and
/// gives `resolveIs(index, env)`, what the enclosing instance's field
/// `index` holds, and `expand(node, env)`, a node as its built-in type.
template <typename Walk, typename Env>
class Vrml97FieldReads {
  public:
    using Bound = BoundField<Env>;

    Bound field(const Node* node, const Env* env, std::string_view name) {
        const FieldValue* v = node->find(node->def->findField(name));
        if (!v) return {nullptr, env};
        if (v->isField >= 0) return walk().resolveIs(v->isField, env);
        return {v, env};
    }
    bool boolField(const Node* node, const Env* env, std::string_view name, bool fallback) {
        const Bound b = field(node, env, name);
        return b.value && !b.value->ints.empty() ? b.value->ints[0] != 0 : fallback;
    }
    std::int32_t intField(const Node* node, const Env* env, std::string_view name, std::int32_t fallback) {
        const Bound b = field(node, env, name);
        return b.value && !b.value->ints.empty() ? b.value->ints[0] : fallback;
    }
    const float* floatsField(const Node* node, const Env* env, std::string_view name, std::size_t count,
                             const float* fallback) {
        const Bound b = field(node, env, name);
        return b.value && b.value->floats.size() >= count ? b.value->floats.data() : fallback;
    }
    float floatField(const Node* node, const Env* env, std::string_view name, float fallback) {
        return *floatsField(node, env, name, 1, &fallback);
    }
    std::span<const float> floatList(const Node* node, const Env* env, std::string_view name,
                                     std::span<const float> fallback = {}) {
        const Bound b = field(node, env, name);
        return b.value ? std::span<const float>(b.value->floats) : fallback;
    }
    std::span<const std::int32_t> intList(const Node* node, const Env* env, std::string_view name) {
        const Bound b = field(node, env, name);
        return b.value ? std::span<const std::int32_t>(b.value->ints) : std::span<const std::int32_t>();
    }
    /// The first node of the field, as its built-in type, and where it is walked.
    const Node* nodeField(const Node* node, const Env*& env, std::string_view name) {
        const Bound b = field(node, env, name);
        if (!b.value || b.value->nodes.empty()) return nullptr;
        env = b.env;
        return walk().expand(b.value->nodes.front(), env);
    }

    Affine transformOf(const Node* transform, const Env* env) {
        return transformFromFields(
            [&](std::string_view name, std::size_t count, const float* fallback) {
                return floatsField(transform, env, name, count, fallback);
            },
            "scale");
    }
    /// A MatrixTransform's matrix. `affine` says whether its last row is
    /// 0 0 0 1; any other is not one a scene can place faces by, and is read as that.
    Affine matrixOf(const Node* node, const Env* env, bool* affine = nullptr) {
        const float* m = floatsField(node, env, "matrix", 16, kIdentityMatrix);
        if (affine) *affine = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
        return fromColumnMajor(m);
    }
    /// The layers a LayerSet draws, as ordinals in its order, each once; 0
    /// stands for the scene's nodes outside its layers. Ordinals it has no
    /// layer for go to `unknown`.
    std::vector<std::int32_t> layerOrder(const Node* set, const Env* env, std::vector<std::int32_t>* unknown = nullptr) {
        const Bound layers = field(set, env, "layers");
        const std::size_t count = layers.value ? layers.value->nodes.size() : 0;
        static constexpr std::int32_t kLayerZero[1] = {0};
        const Bound order = field(set, env, "order");
        const std::span<const std::int32_t> listed =
            order.value ? std::span<const std::int32_t>(order.value->ints) : std::span<const std::int32_t>(kLayerZero);
        std::vector<std::int32_t> drawn;
        for (const std::int32_t k : listed) {
            if (k < 0 || static_cast<std::size_t>(k) > count) {
                if (unknown) unknown->push_back(k);
            } else if (std::find(drawn.begin(), drawn.end(), k) == drawn.end()) {
                drawn.push_back(k);
            }
        }
        return drawn;
    }

    /// The points of a face set's Coordinate node; none when it has no such node.
    std::optional<std::span<const float>> coordinatePoints(const Node* faceSet, const Env* env) {
        const Node* coord = nodeField(faceSet, env, "coord");
        if (!coord || coord->def->kind != NodeKind::Coordinate) return std::nullopt;
        return floatList(coord, env, "point");
    }
    /// The colours of a node's Color (or ColorRGBA) node, three numbers each;
    /// none without one.
    std::span<const float> colourList(const Node* node, const Env* env) {
        const Node* colour = nodeField(node, env, "color");
        if (!colour || colour->def->kind != NodeKind::Color) return {};
        const std::span<const float> listed = floatList(colour, env, "color");
        if (colour->def->name != "ColorRGBA") return listed;
        // No statement of the script takes an alpha.
        std::vector<float>& rgb = withoutAlpha_.emplace_back();
        rgb.reserve(listed.size() / 4 * 3);
        for (std::size_t i = 0; i + 4 <= listed.size(); i += 4) rgb.insert(rgb.end(), &listed[i], &listed[i + 3]);
        return rgb;
    }
    std::span<const std::int32_t> triangleSetIndex(const Node* set, const Env* env) {
        switch (set->def->kind) {
        case NodeKind::TriangleFanSet: return intList(set, env, "fanCount");
        case NodeKind::TriangleStripSet: return intList(set, env, "stripCount");
        default: return isIndexedSet(set->def->kind) ? intList(set, env, "index") : std::span<const std::int32_t>();
        }
    }

  private:
    Walk& walk() { return static_cast<Walk&>(*this); }

    std::deque<std::vector<float>> withoutAlpha_; // ColorRGBA's colours as the walk uses them
};

} // namespace wrml::scene
