/*
 * Counts the triangles a parsed scene will draw without building its meshes, so that a scene over
 * the limit is refused early. refuseOversizedScene walks the roots and adds up counts that
 * Counter97 works out per subtree. Counter97 expands PROTO instances, resolves their IS fields
 * into shared Bindings, and keeps the counts of grouping nodes and face lists, so a subgraph used
 * many times is counted once. A Budget is charged as the work proceeds, and when it raises GiveUp
 * the count is abandoned without refusing anything.
 */
#include "formats/vrml97/vrml97_triangle_count.h"

#include "formats/vrml/scene_context.h"
#include "formats/vrml97/vrml97_fields.h"
#include "formats/vrml97/vrml97_scene.h"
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

struct Bindings;

using Bound = BoundField<Bindings>;

// A PROTO instance's fields as its body reads them through IS: the chain of
// instances the flattener looks through, reduced to where each field ends
// up, so that instances binding their fields alike share one. `steps` is how
// many instances the flattener's look-up passes to get there.
struct Bindings {
    // Both lists run parallel to the PROTO's own field list, so an IS index can be used on either
    // directly.
    std::vector<Bound> fields;
    std::vector<int> steps;
};

// Field reads such as `field` and `intField` come from the base class, which is given this class
// as a parameter and is made a friend below so that it can reach the private resolveIs. Kept
// counts are keyed by node and Bindings addresses, so the document must stay unchanged and alive
// while a counter is in use.
class Counter97 : Vrml97FieldReads<Counter97, Bindings> {
  public:
    Counter97(const Document& doc, Budget& budget) : main_(&doc), budget_(budget) {}

    // A node's count, or none when the flattening would go deeper than
    // kMaxNesting below it, reached at `level`.
    std::optional<Count> visit(const Node* node, const Bindings* env, int level) {
        if (!node) return Count{};
        // None is a matter of the level the node was reached at, not of the node alone. That is
        // why it is never stored: the same node may fit when reached higher up.
        if (level > kMaxNesting) return std::nullopt;
        budget_.spend(1);
        // Only nodes with children are kept: a shape costs little to count
        // again (its faces' count is kept), and it is the groups that make a
        // shared subgraph cost one count.
        if (node->def && !hasChildren(node->def->kind)) return evaluate(node, env, level);
        // A node with no IS in its fields or in the nodes below them draws the same under every
        // instance, so its key drops the environment and all instances share one entry.
        const Key key{node, env && dependsOnEnv(node) ? env : nullptr};
        if (const auto it = counts_.find(key); it != counts_.end()) {
            // A kept count was made at some other level, so its depth is checked again here. With
            // height 3 it still fits at level kMaxNesting - 3 but not one level deeper.
            if (level + it->second.height > kMaxNesting) return std::nullopt;
            return it->second;
        }
        const std::optional<Count> c = evaluate(node, key.second, level);
        if (c) counts_.emplace(key, *c);
        return c;
    }

    // The node as its built-in type, as the flattener expands PROTO instances.
    const Node* expand(const Node* node, const Bindings*& env) {
        // Loops because a PROTO's first body node may itself be a PROTO instance. `env` is updated
        // in place and must be passed on with the returned node. Each bind needs the instance and
        // the environment around it, so it comes before `node` moves on. An unresolved EXTERNPROTO
        // or an empty body gives nullptr, which counts as nothing.
        while (node && node->proto) {
            const ProtoDef* proto = node->proto->external ? node->proto->target : node->proto;
            if (!proto || proto->body.empty()) return nullptr;
            env = bind(node, proto, env);
            node = proto->body.front();
        }
        return node;
    }

    // The children the flattener visits, in its order, each with its place
    // relative to the node (nullptr: the node's own).
    template <typename F>
    void forEachChild(const Node* n, const Bindings* env, F&& f) {
        // The callback gets `b.env`, the environment the field's value belongs to, which differs
        // from `env` when the list came in through IS. It returns false to stop the visit.
        const auto children = [&](const Affine* local) {
            const Bound b = field(n, env, "children");
            if (!b.value) return;
            for (const Node* child : b.value->nodes)
                if (!f(child, b.env, local)) return;
        };
        // `n` must already be expanded, since `def` is null on a PROTO instance. The `local`
        // transforms live on this stack frame, so a callback must not keep the pointer.
        switch (n->def->kind) {
        case NodeKind::Transform: {
            const Affine local = transformOf(n, env);
            children(&local);
            break;
        }
        case NodeKind::Group:
        case NodeKind::Anchor:
        case NodeKind::Billboard:
        case NodeKind::Collision: children(nullptr); break;
        case NodeKind::MatrixTransform: {
            const Affine local = matrixOf(n, env);
            children(&local);
            break;
        }
        case NodeKind::CADFace: {
            const Bound b = field(n, env, "shape");
            if (b.value)
                for (const Node* child : b.value->nodes)
                    if (!f(child, b.env, nullptr)) return;
            break;
        }
        // Its layer 0, the scene's other roots, is counted as they are.
        case NodeKind::LayerSet: {
            const Bound b = field(n, env, "layers");
            // Layer numbers start at 1 for the `layers` list: 3 picks nodes[2]. The list is
            // indexed unchecked, so this relies on layerOrder giving only numbers that exist.
            for (const std::int32_t k : layerOrder(n, env))
                if (k > 0 && !f(b.value->nodes[static_cast<std::size_t>(k - 1)], b.env, nullptr)) return;
            break;
        }
        case NodeKind::Switch: {
            // Only the chosen child counts. The default of -1, or a choice past the end of the
            // list, draws nothing.
            const std::int32_t which = intField(n, env, "whichChoice", -1);
            const Bound b = field(n, env, "choice");
            if (b.value && which >= 0 && static_cast<std::size_t>(which) < b.value->nodes.size())
                f(b.value->nodes[static_cast<std::size_t>(which)], b.env, nullptr);
            break;
        }
        case NodeKind::LOD: {
            const Bound b = field(n, env, "level");
            // Only the first level is counted; the others are alternatives to it and would inflate
            // the total.
            if (b.value && !b.value->nodes.empty()) f(b.value->nodes.front(), b.env, nullptr);
            break;
        }
        // An Inline's file is read only as the flattening reaches it: what it
        // draws is left to the writer's count, and how deep it nests too (a
        // file nesting past the limit there, ahead of a fan-out, now fails
        // for the fan-out instead).
        default: break;
        }
    }

  private:
    friend class Vrml97FieldReads<Counter97, Bindings>;
    using Key = std::pair<const Node*, const Bindings*>;

    // Keep this in step with the cases of forEachChild. A kind left out here would still be
    // counted correctly, but its result would not be kept, and shared subgraphs below it would be
    // walked again on every use.
    static bool hasChildren(NodeKind kind) {
        switch (kind) {
        case NodeKind::Transform:
        case NodeKind::Group:
        case NodeKind::Anchor:
        case NodeKind::Billboard:
        case NodeKind::Collision:
        case NodeKind::Switch:
        case NodeKind::LOD:
        case NodeKind::MatrixTransform:
        case NodeKind::CADFace:
        case NodeKind::LayerSet: return true;
        default: return false;
        }
    }

    std::optional<Count> evaluate(const Node* node, const Bindings* env, int level) {
        Count total;
        // Height is how many levels the subtree reaches below its node. At 0 the count fits
        // wherever the node itself fits.
        total.height = 0;
        const Node* n = expand(node, env);
        if (!n) return total;
        if (n->def->kind == NodeKind::Shape) return shape(n, env);
        bool deep = false;
        forEachChild(n, env, [&](const Node* child, const Bindings* childEnv, const Affine* local) {
            const std::optional<Count> c = visit(child, childEnv, level + 1);
            if (!c) {
                // One child that is too deep makes the whole count none, and the partial total is
                // dropped. walk then goes down itself to add what comes before that child.
                deep = true;
                return false;
            }
            include(total, *c, local);
            return true;
        });
        if (deep) return std::nullopt;
        return total;
    }

    // --- IS bindings, as the flattener resolves them ---

    // Whether what the node draws can depend on the PROTO instance it is walked for.
    bool dependsOnEnv(const Node* node) {
        // Looks only at the fields set on the node. For a PROTO instance the body is not searched,
        // because the IS references there read the instance's own Bindings, which bind makes from
        // these fields.
        if (!node) return false;
        if (const auto it = depends_.find(node); it != depends_.end()) return it->second;
        bool depends = false;
        for (const SetField& f : node->fields) depends = depends || f.value.isField >= 0 || dependsOnEnv(f.value);
        depends_[node] = depends;
        return depends;
    }
    bool dependsOnEnv(const FieldValue& value) {
        return std::any_of(value.nodes.begin(), value.nodes.end(), [&](const Node* n) { return dependsOnEnv(n); });
    }

    const Bindings* bind(const Node* instance, const ProtoDef* proto, const Bindings* parent) {
        // An instance that passes nothing on from outside binds alike everywhere, so dropping the
        // parent gives it a single entry in `bound_`.
        if (parent && !dependsOnEnv(instance)) parent = nullptr;
        // The entry is made empty and filled in at the end. `known` stays valid only because
        // nothing in between inserts into `bound_`; a nested bind here could rehash the table and
        // break it.
        const auto [known, added] = bound_.try_emplace({instance, parent}, nullptr);
        if (!added) return known->second;
        budget_.spend(1 + proto->fields.size());
        // The budget was set from the main document's length. Each further file adds its own
        // length once, when a PROTO of it is first bound.
        if (proto->doc != main_ && docs_.insert(proto->doc).second) budget_.allow(proto->doc->text.size());
        Bindings b;
        // Holds the PROTO's address and then three numbers per field, so two fields make seven
        // entries. `steps` belongs in it because two bindings with the same values can still
        // differ in how many more instances they may pass through.
        std::vector<std::uintptr_t> key{reinterpret_cast<std::uintptr_t>(proto)};
        for (std::size_t i = 0; i < proto->fields.size(); ++i) {
            const ProtoField& declared = proto->fields[i];
            // For an EXTERNPROTO the instance's indices refer to the external declaration, whose
            // field order may differ from the target's, so fields are matched by name. A field not
            // declared there gives -1 and falls back to the default.
            const int j = instance->proto == proto ? static_cast<int>(i) : instance->proto->findField(declared.name);
            const FieldValue* set = j >= 0 ? instance->find(j) : nullptr;
            Bound r;
            int steps = 1;
            // Four cases: an unset field takes the declared default; a value written out keeps the
            // parent only if nodes inside it use IS; an IS copies the parent's already resolved
            // result; an IS with no matching parent field stays empty.
            if (!set) {
                r = {&declared.value, nullptr};
            } else if (set->isField < 0) {
                r = {set, dependsOnEnv(*set) ? parent : nullptr};
            } else if (parent && static_cast<std::size_t>(set->isField) < parent->fields.size()) {
                r = parent->fields[static_cast<std::size_t>(set->isField)];
                // A value set on the outermost instance has 1 step, and handed inwards through two
                // more instances it has 3. The cap keeps over-long chains at one number past the
                // limit, so they still fail the test below but do not make new keys at every
                // depth.
                steps = std::min(parent->steps[static_cast<std::size_t>(set->isField)] + 1, kMaxNesting + 2);
            }
            // The flattener looks through at most kMaxNesting + 1 instances.
            if (steps > kMaxNesting + 1) r = {};
            b.fields.push_back(r);
            b.steps.push_back(steps);
            key.insert(key.end(), {reinterpret_cast<std::uintptr_t>(r.value), reinterpret_cast<std::uintptr_t>(r.env),
                                   static_cast<std::uintptr_t>(steps)});
        }
        auto [shared, isNew] = shared_.try_emplace(std::move(key), nullptr);
        // Equal bindings must end up as one object, as the kept counts compare environments by
        // address.
        if (isNew) shared->second = &bindings_.emplace_back(std::move(b));
        known->second = shared->second;
        return shared->second;
    }

    // One look-up is enough, since bind has already followed the chain of instances. An empty
    // result means the field has no value.
    static Bound resolveIs(int index, const Bindings* env) {
        if (!env || index < 0 || static_cast<std::size_t>(index) >= env->fields.size()) return {};
        return env->fields[static_cast<std::size_t>(index)];
    }

    // --- shapes ---

    Count shape(const Node* n, const Bindings* env) {
        Count none;
        none.height = 0;
        const Node* g = nodeField(n, env, "geometry");
        if (!g) return none;
        // Face lists are kept, as they take as long to count as they are long.
        const NodeKind kind = g->def->kind;
        // Other geometry costs little to count and bypasses the table. A face list used by many
        // Shapes is counted once, even when the Shapes themselves differ.
        if (kind != NodeKind::IndexedFaceSet && !isTriangleSet(kind) && kind != NodeKind::ElevationGrid)
            return geometry(g, env);
        const Key key{g, env && dependsOnEnv(g) ? env : nullptr};
        if (const auto it = geometries_.find(key); it != geometries_.end()) return it->second;
        const Count c = geometry(g, key.second);
        geometries_.emplace(key, c);
        return c;
    }

    Count geometry(const Node* g, const Bindings* env) {
        const auto flat = [](std::int64_t triangles) { return shapeCount(triangles, false, {}); };
        switch (g->def->kind) {
        case NodeKind::IndexedFaceSet: {
            const std::span<const float> points = coordinates(g, env);
            const std::span<const std::int32_t> index = intList(g, env, "coordIndex");
            // Charged before the list is walked, so that an overlong list ends the count rather
            // than being processed first.
            budget_.spend(index.size());
            return faces(g, env, points, faceListTriangles(index, static_cast<std::int64_t>(points.size() / 3)));
        }
        case NodeKind::IndexedTriangleSet:
        case NodeKind::TriangleSet:
        case NodeKind::IndexedTriangleFanSet:
        case NodeKind::IndexedTriangleStripSet:
        case NodeKind::TriangleFanSet:
        case NodeKind::TriangleStripSet:
        case NodeKind::IndexedQuadSet:
        case NodeKind::QuadSet: return triangleSet(g, env);
        case NodeKind::Box: return flat(kBoxTriangles);
        case NodeKind::Sphere: return flat(kSphereTriangles);
        case NodeKind::Cone: {
            const bool side = boolField(g, env, "side", true), bottom = boolField(g, env, "bottom", true);
            // The node's dimensions are not read: fixed ones give the same number of triangles,
            // which depends only on the parts switched on.
            return flat(trianglesOf([&](Mesh& m) { makeCone(1, 2, side, bottom, m); }));
        }
        case NodeKind::Cylinder: {
            const bool side = boolField(g, env, "side", true), top = boolField(g, env, "top", true),
                       bottom = boolField(g, env, "bottom", true);
            return flat(trianglesOf([&](Mesh& m) { makeCylinder(1, 2, side, top, bottom, m); }));
        }
        case NodeKind::ElevationGrid: return elevationGrid(g, env);
        case NodeKind::Extrusion: return flat(extrusion(g, env));
        default: return flat(0);
        }
    }

    std::span<const float> coordinates(const Node* g, const Bindings* env) {
        return coordinatePoints(g, env).value_or(std::span<const float>());
    }

    Count faces(const Node* g, const Bindings* env, std::span<const float> points, std::int64_t triangles) {
        const bool coloured = !colourList(g, env).empty();
        // The scan of the points is handed over as a callback that pays for itself, so it costs
        // nothing unless shapeCount asks for it.
        return shapeCount(triangles, coloured, [&] {
            budget_.spend(points.size());
            return farthest(points);
        });
    }

    // The face list the flattener makes of X3D's triangle and quad sets.
    Count triangleSet(const Node* g, const Bindings* env) {
        const std::span<const float> points = coordinates(g, env);
        if (points.empty()) return faces(g, env, points, 0);
        const NodeKind kind = g->def->kind;
        const std::span<const std::int32_t> index = triangleSetIndex(g, env);
        // Indexed sets cost their index length, the others one unit per point, as their points are
        // used in order.
        budget_.spend(isIndexedSet(kind) ? index.size() : points.size() / 3);
        std::vector<std::int32_t> list;
        appendTriangleSetFaces(kind, index, points.size() / 3, list);
        return faces(g, env, points, faceListTriangles(list, static_cast<std::int64_t>(points.size() / 3)));
    }

    Count elevationGrid(const Node* g, const Bindings* env) {
        const std::int32_t xd = intField(g, env, "xDimension", 0), zd = intField(g, env, "zDimension", 0);
        const std::span<const float> height = floatList(g, env, "height");
        // The dimensions are tested before they are cast, so a negative one never turns into a
        // huge size. The product is taken in size_t because two 32-bit dimensions can overflow
        // int. Too few heights means nothing is drawn.
        if (xd < 2 || zd < 2 || height.size() < std::size_t(xd) * std::size_t(zd)) return shapeCount(0, false, {});
        const std::span<const float> colours = colourList(g, env);
        const bool perVertex = boolField(g, env, "colorPerVertex", true);
        // A 3 by 4 grid needs 12 colours per vertex, or 6 when there is one per cell; with fewer,
        // the grid counts as uncoloured. The same grid has 6 cells and so 12 triangles.
        const std::size_t needed = perVertex ? std::size_t(xd) * std::size_t(zd) : std::size_t(xd - 1) * std::size_t(zd - 1);
        const bool coloured = !colours.empty() && colours.size() / 3 >= needed;
        return shapeCount(2 * times(xd - 1, zd - 1), coloured, [&] {
            const std::span<const float> used = height.first(std::size_t(xd) * std::size_t(zd));
            budget_.spend(used.size());
            double highest = 0;
            // std::max keeps its first argument when the comparison fails, so a NaN height is
            // passed over.
            for (const float h : used) highest = std::max(highest, std::fabs(double{h}));
            // An upper bound, not an exact distance: it puts the largest height at the corner
            // farthest from the origin. For 3 by 4 points, spacing 1 and height 5 it is the length
            // of (2, 5, 3), about 6.2.
            return length(std::fabs(double{floatField(g, env, "xSpacing", 1)}) * (xd - 1), highest,
                          std::fabs(double{floatField(g, env, "zSpacing", 1)}) * (zd - 1));
        });
    }

    std::int64_t extrusion(const Node* g, const Bindings* env) {
        const std::span<const float> cross = floatList(g, env, "crossSection", kExtrusionCrossSection);
        const auto n = static_cast<std::int64_t>(floatList(g, env, "spine", kExtrusionSpine).size() / 3);
        const auto m = static_cast<std::int64_t>(cross.size() / 2);
        // Also guards the reads below, which need at least two cross-section points.
        if (n < 2 || m < 2) return 0;
        const std::int64_t sides = times(2, times(n - 1, m - 1));
        const auto last = static_cast<std::size_t>(2 * (m - 1));
        // A closed cross-section repeats its first point at the end, which adds no corner to the
        // cap. A square given as 5 points has 4 corners, so each cap takes 2 triangles; with a
        // spine of 2 points the sides take 8, making 12 with both caps.
        const std::int64_t capSize = cross[0] == cross[last] && cross[1] == cross[last + 1] ? m - 1 : m;
        if (capSize < 3) return sides;
        const int caps = int{boolField(g, env, "beginCap", true)} + int{boolField(g, env, "endCap", true)};
        return plus(sides, times(caps, capSize - 2));
    }

    const Document* main_;
    Budget& budget_;
    // The tables grow by the million for a large scene, and are dropped whole.
    std::pmr::monotonic_buffer_resource arena_;
    // These tables take their memory from `arena_`, which must stay declared before them so that
    // it is destroyed after them.
    std::pmr::unordered_map<Key, Count, PairHash> counts_{&arena_}, geometries_{&arena_};
    std::pmr::unordered_map<const Node*, bool> depends_{&arena_};
    std::pmr::unordered_map<std::pair<const Node*, const Bindings*>, const Bindings*, PairHash> bound_{&arena_};
    std::map<std::vector<std::uintptr_t>, const Bindings*> shared_;
    // A deque, because Bindings are pointed to from the tables and from each other, and growing it
    // at the end does not move them.
    std::deque<Bindings> bindings_;
    std::unordered_set<const Document*> docs_;
};

// Adds what the flattening hands on, in its order, up to where it would stop
// for nesting too deep: past that point the flattening's own error comes first.
Walk walk(Counter97& counter, const Node* node, const Bindings* env, int level, const Affine& world,
          std::int64_t& total, std::int64_t limit) {
    if (!node) return Walk::On;
    // A subtree that fits is added in one go, placed by `world`, without visiting its nodes again.
    if (const std::optional<Count> c = counter.visit(node, env, level)) {
        total = plus(total, drawn(*c, world));
        if (total > limit) refuseTriangles(limit);
        return Walk::On;
    }
    // With no count, either this node is past the limit, which ends the walk, or something below
    // it is. In the second case the children are taken in order: those that fit are added, and the
    // one that is too deep is followed down until it stops.
    if (level > kMaxNesting) return Walk::Stop;
    const Node* n = counter.expand(node, env);
    if (!n) return Walk::On;
    Walk result = Walk::On;
    counter.forEachChild(n, env, [&](const Node* child, const Bindings* childEnv, const Affine* local) {
        result = walk(counter, child, childEnv, level + 1, local ? world * *local : world, total, limit);
        return result == Walk::On;
    });
    return result;
}

} // namespace

// One running total covers all roots, so the limit applies to the scene as a whole. Returning
// normally does not prove that the scene is within the limit: the count also ends quietly when the
// nesting is too deep or the budget runs out, and it leaves out what Inline files draw.
void refuseOversizedScene(const Document& doc, std::int64_t maxTriangles) {
    try {
        Budget budget(doc.text.size());
        Counter97 counter(doc, budget);
        std::int64_t total = 0;
        for (const Node* root : doc.roots)
            if (walk(counter, root, nullptr, 0, Affine{}, total, maxTriangles) == Walk::Stop) return;
    } catch (const GiveUp&) {
    }
}

} // namespace wrml::scene
