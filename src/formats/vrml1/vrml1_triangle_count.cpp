#include "formats/vrml1/vrml1_triangle_count.h"

#include "formats/vrml/scene_context.h"
#include "formats/vrml1/vrml1_faces.h"
#include "formats/vrml1/vrml1_parser.h"
#include "geometry/mesh_writer.h"
#include "geometry/triangle_budget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory_resource>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wrml::scene {

using namespace budget;

namespace {

namespace v1 {

using vrml1::Binding;
using vrml1::Node;
using vrml1::NodeKind;
using vrml1::Value;

const float kOrigin[3] = {0, 0, 0};
constexpr std::array<std::string_view, 8> kBindings = {"DEFAULT",  "OVERALL",          "PER_PART",
                                                       "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED",
                                                       "PER_VERTEX", "PER_VERTEX_INDEXED"};
enum PartBit : unsigned { Sides = 1, Top = 2, Bottom = 4 };

// The traversal state a node's count depends on (the transform only moves
// points, and so comes in through Count::reach).
struct State {
    std::span<const float> points;
    bool hasPoints = false;
    Binding binding = Binding::Default;
};

// What a node leaves in the state for the nodes after it.
struct Effect {
    bool setsPoints = false;
    std::span<const float> points;
    bool setsBinding = false;
    Binding binding = Binding::Default;
    bool moves = false;
    Affine transform; // by which the later nodes are placed, when it `moves`
};

void apply(State& state, const Effect& e) {
    if (e.setsPoints) {
        state.points = e.points;
        state.hasPoints = true;
    }
    if (e.setsBinding) state.binding = e.binding;
}

void follow(Effect& first, const Effect& then) {
    if (then.setsPoints) {
        first.setsPoints = true;
        first.points = then.points;
    }
    if (then.setsBinding) {
        first.setsBinding = true;
        first.binding = then.binding;
    }
    if (then.moves) {
        first.transform = first.moves ? first.transform * then.transform : then.transform;
        first.moves = true;
    }
}

struct Result {
    Count count;
    Effect effect;
};

const float* floats(const Node& n, std::string_view name, std::size_t count, const float* fallback) {
    const Value* v = n.find(name);
    return v && v->floats.size() >= count ? v->floats.data() : fallback;
}
float number(const Node& n, std::string_view name, float fallback) { return *floats(n, name, 1, &fallback); }

// The children the reader visits, in its order.
std::span<const Node* const> visitedChildren(const Node& node) {
    const std::span<const Node* const> all(node.children);
    switch (node.def->kind) {
    case NodeKind::Separator:
    case NodeKind::Group:
    case NodeKind::TransformSeparator: return all;
    case NodeKind::Switch: {
        const Value* v = node.find("whichChild");
        const std::int32_t w = v && !v->ints.empty() ? v->ints.front() : -1;
        if (w == -3) return all;
        if (w >= 0 && static_cast<std::size_t>(w) < all.size()) return all.subspan(static_cast<std::size_t>(w), 1);
        return {};
    }
    case NodeKind::LOD: return all.first(std::min<std::size_t>(all.size(), 1));
    // A WWWInline's file is read only as the reader reaches it: left to the
    // writer's count, as in VRML97.
    default: return {};
    }
}

// What the node does to the transform for the nodes after it, if anything.
std::optional<Affine> transformOf(const Node& node) {
    static const float zero3[3] = {0, 0, 0}, one3[3] = {1, 1, 1}, noRotation[4] = {0, 0, 1, 0};
    switch (node.def->kind) {
    case NodeKind::Transform:
        return transformMatrix(floats(node, "translation", 3, zero3), floats(node, "center", 3, zero3),
                               floats(node, "rotation", 4, noRotation), floats(node, "scaleOrientation", 4, noRotation),
                               floats(node, "scaleFactor", 3, one3));
    case NodeKind::Translation: {
        const float* t = floats(node, "translation", 3, kOrigin);
        return translation(t[0], t[1], t[2]);
    }
    case NodeKind::Rotation: {
        const float* r = floats(node, "rotation", 4, noRotation);
        return rotation(r[0], r[1], r[2], r[3]);
    }
    case NodeKind::Scale: {
        const float* s = floats(node, "scaleFactor", 3, one3);
        return scaling(s[0], s[1], s[2]);
    }
    case NodeKind::MatrixTransform: {
        // Row vectors there: the translation is the last row.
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

class Counter {
  public:
    explicit Counter(Budget& budget) : budget_(budget) {}

    // A node's count and effect given the state it meets, or none when the
    // reader would go deeper than kMaxNesting below it, reached at `level`.
    std::optional<Result> visit(const Node& node, const State& state, int level) {
        if (level > kMaxNesting) return std::nullopt;
        budget_.spend(1);
        // Kept: nodes with children, and face sets (as long to count as they
        // are long). The effect is kept apart, as most have none.
        const NodeKind kind = node.def->kind;
        if (visitedChildren(node).empty() && kind != NodeKind::IndexedFaceSet) return evaluate(node, state, level);
        const Key key{&node, state.points.data(), state.points.size(), state.hasPoints, state.binding};
        if (const auto it = counts_.find(key); it != counts_.end()) {
            if (level + it->second.height > kMaxNesting) return std::nullopt;
            Result r{it->second, {}};
            if (const auto e = effects_.find(key); e != effects_.end()) r.effect = e->second;
            return r;
        }
        const std::optional<Result> r = evaluate(node, state, level);
        if (!r) return r;
        counts_.emplace(key, r->count);
        if (r->effect.setsPoints || r->effect.setsBinding || r->effect.moves) effects_.emplace(key, r->effect);
        return r;
    }

  private:
    struct Key {
        const Node* node;
        const float* points;
        std::size_t pointFloats;
        bool hasPoints;
        Binding binding;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<const void*>()(k.node);
            for (const std::size_t part : {std::hash<const void*>()(k.points), k.pointFloats,
                                           std::size_t{k.hasPoints} << 8 | static_cast<std::size_t>(k.binding)})
                h = h * 0x9E3779B97F4A7C15u ^ part;
            return h;
        }
    };

    std::optional<Result> evaluate(const Node& node, const State& state, int level) {
        Result r;
        r.count.height = 0;
        switch (node.def->kind) {
        case NodeKind::Separator:
        case NodeKind::Group:
        case NodeKind::TransformSeparator:
        case NodeKind::Switch:
        case NodeKind::LOD: {
            State s = state;
            for (const Node* child : visitedChildren(node)) {
                const std::optional<Result> c = visit(*child, s, level + 1);
                if (!c) return std::nullopt;
                include(r.count, c->count, r.effect.moves ? &r.effect.transform : nullptr);
                follow(r.effect, c->effect);
                apply(s, c->effect);
            }
            if (node.def->kind == NodeKind::Separator) r.effect = {};
            if (node.def->kind == NodeKind::TransformSeparator) r.effect.moves = false;
            break;
        }
        case NodeKind::Coordinate3: {
            const Value* v = node.find("point");
            r.effect.setsPoints = true;
            r.effect.points = v ? std::span<const float>(v->floats) : std::span<const float>(kOrigin);
            break;
        }
        case NodeKind::MaterialBinding: {
            const Value* v = node.find("value");
            r.effect.setsBinding = true;
            if (v && !v->words.empty()) {
                const auto it = std::find(kBindings.begin(), kBindings.end(), v->words.front());
                if (it != kBindings.end()) r.effect.binding = static_cast<Binding>(it - kBindings.begin());
            }
            break;
        }
        case NodeKind::IndexedFaceSet: r.count = faceSet(node, state); break;
        case NodeKind::Cube:
        case NodeKind::Sphere:
        case NodeKind::Cone:
        case NodeKind::Cylinder: r.count = primitive(node, state); break;
        default:
            if (const std::optional<Affine> t = transformOf(node)) {
                r.effect.moves = true;
                r.effect.transform = *t;
            }
            break;
        }
        return r;
    }

    Count faceSet(const Node& node, const State& state) {
        if (!state.hasPoints) return shapeCount(0, false, {});
        const Value* v = node.find("coordIndex");
        const std::span<const std::int32_t> index = v ? std::span<const std::int32_t>(v->ints) : std::span<const std::int32_t>();
        budget_.spend(index.size());
        const bool coloured = state.binding != Binding::Default && state.binding != Binding::Overall;
        return shapeCount(faceListTriangles(index, static_cast<std::int64_t>(state.points.size() / 3)), coloured, [&] {
            budget_.spend(state.points.size());
            return farthest(state.points);
        });
    }

    static unsigned parts(const Node& n, unsigned all, std::span<const std::pair<std::string_view, unsigned>> names) {
        const Value* v = n.find("parts");
        if (!v) return all;
        unsigned bits = 0;
        for (const std::string& w : v->words) {
            if (w == "ALL") bits |= all;
            for (const auto& [name, bit] : names)
                if (name == w) bits |= bit;
        }
        return bits;
    }

    static Count primitive(const Node& node, const State& state) {
        const bool perPart = state.binding == Binding::PerPart || state.binding == Binding::PerPartIndexed;
        const bool perFace = state.binding == Binding::PerFace || state.binding == Binding::PerFaceIndexed;
        Mesh mesh;
        bool coloured = perPart;
        switch (node.def->kind) {
        case NodeKind::Cube: {
            const float size[3] = {number(node, "width", 2), number(node, "height", 2), number(node, "depth", 2)};
            makeBox(size, mesh);
            coloured = perPart || perFace;
            break;
        }
        case NodeKind::Sphere: return shapeCount(kSphereTriangles, false, {});
        case NodeKind::Cone: {
            static const std::pair<std::string_view, unsigned> names[] = {{"SIDES", Sides}, {"BOTTOM", Bottom}};
            const unsigned bits = parts(node, Sides | Bottom, names);
            makeCone(number(node, "bottomRadius", 1), number(node, "height", 2), bits & Sides, bits & Bottom, mesh);
            break;
        }
        case NodeKind::Cylinder: {
            static const std::pair<std::string_view, unsigned> names[] = {{"SIDES", Sides}, {"TOP", Top}, {"BOTTOM", Bottom}};
            const unsigned bits = parts(node, Sides | Top | Bottom, names);
            makeCylinder(number(node, "radius", 1), number(node, "height", 2), bits & Sides, bits & Top, bits & Bottom,
                         mesh);
            break;
        }
        default: return shapeCount(0, false, {});
        }
        return shapeCount(static_cast<std::int64_t>(mesh.triangles.size() / 3), coloured,
                          [&] { return farthest(mesh.points); });
    }

    Budget& budget_;
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<Key, Count, KeyHash> counts_{&arena_};
    std::pmr::unordered_map<Key, Effect, KeyHash> effects_{&arena_};
};

// The reader's traversal, in its order, up to where it would stop for
// nesting too deep; `world` is the state's transform.
Walk walk(Counter& counter, const Node& node, State& state, Affine& world, int level, std::int64_t& total,
          std::int64_t limit) {
    if (const std::optional<Result> r = counter.visit(node, state, level)) {
        total = plus(total, drawn(r->count, world));
        if (total > limit) refuseTriangles(limit);
        apply(state, r->effect);
        if (r->effect.moves) world = world * r->effect.transform;
        return Walk::On;
    }
    if (level > kMaxNesting) return Walk::Stop;
    const NodeKind kind = node.def->kind;
    State inner = state;
    Affine innerWorld = world;
    const bool scoped = kind == NodeKind::Separator;
    State& s = scoped ? inner : state;
    Affine& w = scoped || kind == NodeKind::TransformSeparator ? innerWorld : world;
    for (const Node* child : visitedChildren(node))
        if (walk(counter, *child, s, w, level + 1, total, limit) == Walk::Stop) return Walk::Stop;
    return Walk::On;
}

} // namespace v1

} // namespace

void refuseOversizedScene(const vrml1::Scene& scene, std::uint64_t textBytes, std::int64_t maxTriangles) {
    try {
        Budget budget(textBytes);
        v1::Counter counter(budget);
        v1::State state;
        Affine world;
        std::int64_t total = 0;
        // The reader starts its roots one level down.
        for (const vrml1::Node* root : scene.roots)
            if (v1::walk(counter, *root, state, world, 1, total, maxTriangles) == Walk::Stop) return;
    } catch (const GiveUp&) {
    }
}

} // namespace wrml::scene
