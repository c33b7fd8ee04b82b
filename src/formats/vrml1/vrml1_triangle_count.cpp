/*
 * Adds up the triangles a parsed VRML 1.0 scene would give and refuses the scene once the sum
 * passes the limit. The walk takes the roots in order, carrying the state and the world transform,
 * and asks Counter for the count and effect of a whole subtree at a time. Counter remembers what
 * it found by node and state, so a subtree used a thousand times in one state is worked out once.
 * Only where a subtree nests too deep does the walk go down child by child. Work is charged to a
 * Budget, and a GiveUp ends the count without refusing anything.
 */
#include "formats/vrml1/vrml1_triangle_count.h"

#include "formats/vrml/scene_context.h"
#include "formats/vrml1/vrml1_faces.h"
#include "formats/vrml1/vrml1_fields.h"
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

using namespace vrml1;

// The traversal state a node's count depends on (the transform only moves
// points, and so comes in through Count::reach).
struct State {
    std::span<const float> points;
    // Kept apart from an empty `points`: a Coordinate3 with no numbers still sets it, while a face
    // set that meets no Coordinate3 counts as nothing.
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

// Leaves out the transform, which State does not hold: whoever calls this must deal with `moves`
// itself.
void apply(State& state, const Effect& e) {
    if (e.setsPoints) {
        state.points = e.points;
        state.hasPoints = true;
    }
    if (e.setsBinding) state.binding = e.binding;
}

// Joins two effects met one after the other into one: the later points and binding replace the
// earlier ones, but the transforms multiply.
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
        // The earlier transform stays on the left, as in walk's `world * r->effect.transform`. A
        // translation T followed by a scale S thus gives T * S, whether the nodes are taken singly
        // or as one group.
        first.transform = first.moves ? first.transform * then.transform : then.transform;
        first.moves = true;
    }
}

struct Result {
    Count count;
    Effect effect;
};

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
        // The points are told apart by address and length, not by their values, so equal lists
        // stored in two places get an entry each.
        const Key key{&node, state.points.data(), state.points.size(), state.hasPoints, state.binding};
        if (const auto it = counts_.find(key); it != counts_.end()) {
            // The stored height counts levels below the node, so it holds wherever the node is
            // met. A subtree of height 3 fits at level kMaxNesting - 3, but one level further down
            // it would reach kMaxNesting + 1.
            if (level + it->second.height > kMaxNesting) return std::nullopt;
            Result r{it->second, {}};
            // No entry means that the node leaves the state as it was.
            if (const auto e = effects_.find(key); e != effects_.end()) r.effect = e->second;
            return r;
        }
        const std::optional<Result> r = evaluate(node, state, level);
        // Not remembered, since it depends on the level: the same node may fit when it is met
        // higher up.
        if (!r) return r;
        counts_.emplace(key, r->count);
        if (r->effect.setsPoints || r->effect.setsBinding || r->effect.moves) effects_.emplace(key, r->effect);
        return r;
    }

  private:
    // Holds the node and all of State. A field added to State that counts depend on must come in
    // here too, or a count made in one state would be given out in another.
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
            // The shift keeps the flag clear of the binding's low eight bits: points set with
            // binding 2 give 256 | 2 = 258.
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
            // A copy, so that children change the state for their later siblings only; the caller
            // learns of the changes through the effect.
            State s = state;
            for (const Node* child : visitedChildren(node)) {
                const std::optional<Result> c = visit(*child, s, level + 1);
                if (!c) return std::nullopt;
                // Must come before follow: the child is placed by what its earlier siblings moved,
                // and its count already covers the moves inside it. The other order would apply
                // those twice.
                include(r.count, c->count, r.effect.moves ? &r.effect.transform : nullptr);
                follow(r.effect, c->effect);
                apply(s, c->effect);
            }
            // A Separator lets nothing out, while a TransformSeparator still passes on points and
            // bindings set inside it. Its leftover transform does no harm, as `transform` is read
            // only when `moves` is set.
            if (node.def->kind == NodeKind::Separator) r.effect = {};
            if (node.def->kind == NodeKind::TransformSeparator) r.effect.moves = false;
            break;
        }
        case NodeKind::Coordinate3:
            r.effect.setsPoints = true;
            r.effect.points = coordinatePoints(node);
            break;
        case NodeKind::MaterialBinding:
            r.effect.setsBinding = true;
            // The position in kBindingNames becomes the Binding, so the two must stay in the same
            // order; without a usable value it is entry 0.
            r.effect.binding = static_cast<Binding>(chosen(node, "value", kBindingNames, 0).value_or(0));
            break;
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
        const std::span<const std::int32_t> index = ints(node, "coordIndex");
        // Charged before the list is gone through, so that a long one can end the count first.
        budget_.spend(index.size());
        const bool coloured = state.binding != Binding::Default && state.binding != Binding::Overall;
        // Three numbers make a point and a remainder is dropped: 10 floats give 3 points. The
        // search for the farthest point is passed as a function, so its cost is charged only if
        // shapeCount calls it.
        return shapeCount(faceListTriangles(index, static_cast<std::int64_t>(state.points.size() / 3)), coloured, [&] {
            budget_.spend(state.points.size());
            return farthest(state.points);
        });
    }

    // Builds the real mesh for a cube, cone or cylinder and counts its triangles, so the count
    // follows the sizes and parts given; a sphere has a fixed number.
    static Count primitive(const Node& node, const State& state) {
        const bool perPart = state.binding == Binding::PerPart || state.binding == Binding::PerPartIndexed;
        const bool perFace = state.binding == Binding::PerFace || state.binding == Binding::PerFaceIndexed;
        Mesh mesh;
        bool coloured = perPart;
        switch (node.def->kind) {
        case NodeKind::Cube: {
            const float size[3] = {number(node, "width", 2), number(node, "height", 2), number(node, "depth", 2)};
            makeBox(size, mesh);
            // Only the cube counts as coloured with a binding per face; the cone and cylinder need
            // one per part.
            coloured = perPart || perFace;
            break;
        }
        case NodeKind::Sphere: return shapeCount(kSphereTriangles, false, {});
        case NodeKind::Cone: {
            const unsigned bits = partBits(node, kConeParts, [](const std::string&) {});
            makeCone(number(node, "bottomRadius", 1), number(node, "height", 2), bits & Sides, bits & Bottom, mesh);
            break;
        }
        case NodeKind::Cylinder: {
            const unsigned bits = partBits(node, kCylinderParts, [](const std::string&) {});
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
    // Must be declared before the maps, which allocate from it: members are destroyed in reverse
    // order. It frees nothing until then, which suits maps that are only added to.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<Key, Count, KeyHash> counts_{&arena_};
    std::pmr::unordered_map<Key, Effect, KeyHash> effects_{&arena_};
};

// The reader's traversal, in its order, up to where it would stop for
// nesting too deep; `world` is the state's transform.
Walk walk(Counter& counter, const Node& node, State& state, Affine& world, int level, std::int64_t& total,
          std::int64_t limit) {
    // A whole subtree is added in one step, and the state then moves on as its nodes would have
    // left it. The count is placed by `world` before the node's own transform goes in.
    if (const std::optional<Result> r = counter.visit(node, state, level)) {
        total = plus(total, drawn(r->count, world));
        // A total equal to the limit passes: with a limit of 100, 100 triangles are accepted and
        // 101 refused.
        if (total > limit) refuseTriangles(limit);
        apply(state, r->effect);
        if (r->effect.moves) world = world * r->effect.transform;
        return Walk::On;
    }
    // Tells a node that is itself too deep from one with something too deep below it; the latter
    // still has its earlier children counted.
    if (level > kMaxNesting) return Walk::Stop;
    const NodeKind kind = node.def->kind;
    State inner = state;
    Affine innerWorld = world;
    const bool scoped = kind == NodeKind::Separator;
    // The same scoping as in evaluate, done with references: a Separator works on copies of both,
    // a TransformSeparator on a copy of the transform alone, and other nodes change the caller's.
    State& s = scoped ? inner : state;
    Affine& w = scoped || kind == NodeKind::TransformSeparator ? innerWorld : world;
    for (const Node* child : visitedChildren(node))
        if (walk(counter, *child, s, w, level + 1, total, limit) == Walk::Stop) return Walk::Stop;
    return Walk::On;
}

} // namespace v1

} // namespace

// State, transform and total run on from one root to the next. Returning normally means only that
// the limit was not seen to be passed, as the count may have stopped early.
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
