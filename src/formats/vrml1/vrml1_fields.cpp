#include "formats/vrml1/vrml1_fields.h"

#include "formats/vrml/transform_fields.h"

namespace wrml::scene::vrml1 {

std::span<const float> coordinatePoints(const Node& coordinate3) {
    static const float origin[3] = {0, 0, 0};
    const Value* v = coordinate3.find("point");
    return v ? std::span<const float>(v->floats) : std::span<const float>(origin);
}

std::span<const Node* const> visitedChildren(const Node& node) {
    const std::span<const Node* const> all(node.children);
    switch (node.def->kind) {
    case NodeKind::Separator:
    case NodeKind::Group:
    case NodeKind::TransformSeparator: return all;
    case NodeKind::Switch: {
        const std::span<const std::int32_t> which = ints(node, "whichChild");
        const std::int32_t w = which.empty() ? -1 : which.front();
        if (w == -3) return all;
        if (w >= 0 && static_cast<std::size_t>(w) < all.size()) return all.subspan(static_cast<std::size_t>(w), 1);
        return {};
    }
    // Without a viewer the most detailed level is the one to keep.
    case NodeKind::LOD: return all.first(std::min<std::size_t>(all.size(), 1));
    // A WWWInline's file is read only as the reader reaches it, and so is
    // left out of the count, to the writer's.
    default: return {};
    }
}

std::optional<Affine> transformOf(const Node& node) {
    switch (node.def->kind) {
    case NodeKind::Transform:
        return transformFromFields(
            [&](std::string_view name, std::size_t count, const float* fallback) {
                return floats(node, name, count, fallback);
            },
            "scaleFactor");
    case NodeKind::Translation: {
        const float* t = floats(node, "translation", 3, kNoTranslation);
        return translation(t[0], t[1], t[2]);
    }
    case NodeKind::Rotation: {
        const float* r = floats(node, "rotation", 4, kNoRotation);
        return rotation(r[0], r[1], r[2], r[3]);
    }
    case NodeKind::Scale: {
        const float* s = floats(node, "scaleFactor", 3, kNoScale);
        return scaling(s[0], s[1], s[2]);
    }
    case NodeKind::MatrixTransform: {
        // Points are row vectors there, so the translation is the last row.
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float* f = floats(node, "matrix", 16, identity);
        Affine a;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) a.m[r][c] = f[4 * c + r];
        }
        return a;
    }
    default: return std::nullopt;
    }
}

} // namespace wrml::scene::vrml1
