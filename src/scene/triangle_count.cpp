#include "triangle_count.h"

#include "mesh.h"
#include "mesh_writer.h"
#include "primitives.h"
#include "scene_context.h"
#include "scene_graph.h"
#include "transform.h"
#include "vrml1_faces.h"
#include "vrml1_parser.h"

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

namespace {

// --- what both formats share -------------------------------------------------------

// Counts stop growing here, far above any limit (2^40 x 12 is well below
// it), so that a sum of two never overflows.
constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 2;

std::int64_t plus(std::int64_t a, std::int64_t b) { return std::min(a + b, kCap); }
std::int64_t times(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > kCap / b ? kCap : a * b;
}

// Well inside float's range, so that no rounding in the products of the
// transforms can carry a point bounded by it out of the range.
constexpr double kSafeReach = std::numeric_limits<float>::max() / 4.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double length(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return std::isnan(l) ? kInfinity : l;
}

double farthest(std::span<const float> points) {
    double far = 0;
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) far = std::max(far, length(points[i], points[i + 1], points[i + 2]));
    return far;
}

// How far a point within `reach` of the origin can be once placed by `a`.
double through(const Affine& a, double reach) {
    if (reach < 0) return reach;
    double linear = 0, shift = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) linear += a.m[r][c] * a.m[r][c];
        shift += a.m[r][3] * a.m[r][3];
    }
    const double far = std::sqrt(linear) * reach + std::sqrt(shift);
    return std::isnan(far) ? kInfinity : far;
}

// What a node hands to the writer. A shape with colours of its own is
// written one object per colour, and the first object with a point beyond
// float's range ends the shape: only its first object (a triangle at least)
// is certain, whatever the transforms above it.
struct Count {
    std::int64_t full = 0; // all triangles, when no such point comes up
    std::int64_t sure = 0; // those handed on in any case
    double reach = -1;     // how far from the node's origin such a shape's points go; -1: none below
    int height = -1;       // how many levels the flattening goes below the node; -1: no node at all
};

Count shapeCount(std::int64_t triangles, bool coloured, const std::function<double()>& reach) {
    Count c;
    c.height = 0;
    c.full = c.sure = triangles;
    if (coloured && triangles > 0) {
        c.sure = 1;
        c.reach = reach();
    }
    return c;
}

// Adds a child's count, the child being placed by `local` (nullptr: as its parent).
void include(Count& into, const Count& child, const Affine* local) {
    if (child.height < 0) return;
    into.full = plus(into.full, child.full);
    into.sure = plus(into.sure, child.sure);
    if (child.reach >= 0) into.reach = std::max(into.reach, local ? through(*local, child.reach) : child.reach);
    into.height = std::max(into.height, child.height + 1);
}

std::int64_t drawn(const Count& c, const Affine& world) {
    return c.reach < 0 || through(world, c.reach) <= kSafeReach ? c.full : c.sure;
}

// Triangles of one face as the readers make them: corners repeated next to
// each other (or at the ends) count once, and n corners make n - 2
// triangles whether fanned or ear-clipped; a face with a corner outside the
// points is dropped.
std::int64_t faceTriangles(std::span<const std::int32_t> corners, std::int64_t pointCount) {
    std::int64_t n = 0;
    std::int32_t first = 0, last = 0;
    for (const std::int32_t c : corners) {
        if (c < 0 || c >= pointCount) return 0;
        if (n == 0) first = c;
        if (n == 0 || last != c) {
            last = c;
            ++n;
        }
    }
    // Dropping the last corner when it repeats the first: the one before it
    // differs from it, so from the first too, and once is enough.
    if (n > 1 && first == last) --n;
    return n >= 3 ? n - 2 : 0;
}

// A list of faces, each ended by -1 (or by the end of the list).
std::int64_t faceListTriangles(std::span<const std::int32_t> index, std::int64_t pointCount) {
    std::int64_t total = 0;
    for (std::size_t start = 0; start < index.size();) {
        std::size_t end = start;
        while (end < index.size() && index[end] != -1) ++end;
        total += faceTriangles(index.subspan(start, end - start), pointCount);
        start = end + 1;
    }
    return total;
}

template <typename Make>
std::int64_t trianglesOf(Make make) {
    Mesh mesh;
    make(mesh);
    return static_cast<std::int64_t>(mesh.triangles.size() / 3);
}

const std::int64_t kBoxTriangles = trianglesOf([](Mesh& m) {
    const float size[3] = {2, 2, 2};
    makeBox(size, m);
});
const std::int64_t kSphereTriangles = trianglesOf([](Mesh& m) { makeSphere(1, m); });

// Gives up the count: the scene's sharing is too tangled to count quickly,
// and the writer's own count decides.
struct GiveUp {};

// Work allowed to the count: a few times what reading the text took. Only
// scenes that share nodes in many different settings come near it.
class Budget {
  public:
    explicit Budget(std::uint64_t textBytes) : left_(kBase + kPerByte * textBytes) {}
    void allow(std::uint64_t textBytes) { left_ += kPerByte * textBytes; }
    void spend(std::uint64_t work) {
        if (work > left_) throw GiveUp{};
        left_ -= work;
    }

  private:
    static constexpr std::uint64_t kBase = std::uint64_t{1} << 24;
    static constexpr std::uint64_t kPerByte = 16;
    std::uint64_t left_;
};

struct PairHash {
    template <typename A, typename B>
    std::size_t operator()(const std::pair<A, B>& p) const {
        return std::hash<A>()(p.first) * 0x9E3779B97F4A7C15u ^ std::hash<B>()(p.second);
    }
};

// Whether the flattening carries on past a node or stops below it, deeper
// than kMaxNesting.
enum class Walk { On, Stop };

// --- VRML97 ------------------------------------------------------------------------

struct Bindings;

struct Bound {
    const FieldValue* value = nullptr;
    const Bindings* env = nullptr; // where the value's nodes are walked
};

// A PROTO instance's fields as its body reads them through IS: the chain of
// instances the flattener looks through, reduced to where each field ends
// up, so that instances binding their fields alike share one. `steps` is how
// many instances the flattener's look-up passes to get there.
struct Bindings {
    std::vector<Bound> fields;
    std::vector<int> steps;
};

class Counter97 {
  public:
    Counter97(const Document& doc, Budget& budget) : main_(&doc), budget_(budget) {}

    // A node's count, or none when the flattening would go deeper than
    // kMaxNesting below it, reached at `level`.
    std::optional<Count> visit(const Node* node, const Bindings* env, int level) {
        if (!node) return Count{};
        if (level > kMaxNesting) return std::nullopt;
        budget_.spend(1);
        // Only nodes with children are kept: a shape costs little to count
        // again (its faces' count is kept), and it is the groups that make a
        // shared subgraph cost one count.
        if (node->def && !hasChildren(node->def->kind)) return evaluate(node, env, level);
        const Key key{node, env && dependsOnEnv(node) ? env : nullptr};
        if (const auto it = counts_.find(key); it != counts_.end()) {
            if (level + it->second.height > kMaxNesting) return std::nullopt;
            return it->second;
        }
        const std::optional<Count> c = evaluate(node, key.second, level);
        if (c) counts_.emplace(key, *c);
        return c;
    }

    // The node as its built-in type, as the flattener expands PROTO instances.
    const Node* expand(const Node* node, const Bindings*& env) {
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
        const auto children = [&](const Affine* local) {
            const Bound b = field(n, env, "children");
            if (!b.value) return;
            for (const Node* child : b.value->nodes)
                if (!f(child, b.env, local)) return;
        };
        switch (n->def->kind) {
        case NodeKind::Transform: {
            static const float zero3[3] = {0, 0, 0}, one3[3] = {1, 1, 1}, noRotation[4] = {0, 0, 1, 0};
            const Affine local = transformMatrix(
                floatsField(n, env, "translation", 3, zero3), floatsField(n, env, "center", 3, zero3),
                floatsField(n, env, "rotation", 4, noRotation), floatsField(n, env, "scaleOrientation", 4, noRotation),
                floatsField(n, env, "scale", 3, one3));
            children(&local);
            break;
        }
        case NodeKind::Group:
        case NodeKind::Anchor:
        case NodeKind::Billboard:
        case NodeKind::Collision: children(nullptr); break;
        case NodeKind::Switch: {
            const std::int32_t which = intField(n, env, "whichChoice", -1);
            const Bound b = field(n, env, "choice");
            if (b.value && which >= 0 && static_cast<std::size_t>(which) < b.value->nodes.size())
                f(b.value->nodes[static_cast<std::size_t>(which)], b.env, nullptr);
            break;
        }
        case NodeKind::LOD: {
            const Bound b = field(n, env, "level");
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
    using Key = std::pair<const Node*, const Bindings*>;

    static bool hasChildren(NodeKind kind) {
        switch (kind) {
        case NodeKind::Transform:
        case NodeKind::Group:
        case NodeKind::Anchor:
        case NodeKind::Billboard:
        case NodeKind::Collision:
        case NodeKind::Switch:
        case NodeKind::LOD: return true;
        default: return false;
        }
    }

    std::optional<Count> evaluate(const Node* node, const Bindings* env, int level) {
        Count total;
        total.height = 0;
        const Node* n = expand(node, env);
        if (!n) return total;
        if (n->def->kind == NodeKind::Shape) return shape(n, env);
        bool deep = false;
        forEachChild(n, env, [&](const Node* child, const Bindings* childEnv, const Affine* local) {
            const std::optional<Count> c = visit(child, childEnv, level + 1);
            if (!c) {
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
        if (parent && !dependsOnEnv(instance)) parent = nullptr;
        const auto [known, added] = bound_.try_emplace({instance, parent}, nullptr);
        if (!added) return known->second;
        budget_.spend(1 + proto->fields.size());
        if (proto->doc != main_ && docs_.insert(proto->doc).second) budget_.allow(proto->doc->text.size());
        Bindings b;
        std::vector<std::uintptr_t> key{reinterpret_cast<std::uintptr_t>(proto)};
        for (std::size_t i = 0; i < proto->fields.size(); ++i) {
            const ProtoField& declared = proto->fields[i];
            const int j = instance->proto == proto ? static_cast<int>(i) : instance->proto->findField(declared.name);
            const FieldValue* set = j >= 0 ? instance->find(j) : nullptr;
            Bound r;
            int steps = 1;
            if (!set) {
                r = {&declared.value, nullptr};
            } else if (set->isField < 0) {
                r = {set, dependsOnEnv(*set) ? parent : nullptr};
            } else if (parent && static_cast<std::size_t>(set->isField) < parent->fields.size()) {
                r = parent->fields[static_cast<std::size_t>(set->isField)];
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
        if (isNew) shared->second = &bindings_.emplace_back(std::move(b));
        known->second = shared->second;
        return shared->second;
    }

    static Bound resolve(int index, const Bindings* env) {
        if (!env || index < 0 || static_cast<std::size_t>(index) >= env->fields.size()) return {};
        return env->fields[static_cast<std::size_t>(index)];
    }

    static Bound field(const Node* node, const Bindings* env, std::string_view name) {
        const FieldValue* v = node->find(node->def->findField(name));
        if (!v) return {nullptr, env};
        if (v->isField >= 0) return resolve(v->isField, env);
        return {v, env};
    }
    static bool boolField(const Node* node, const Bindings* env, std::string_view name, bool fallback) {
        const Bound b = field(node, env, name);
        return b.value && !b.value->ints.empty() ? b.value->ints[0] != 0 : fallback;
    }
    static std::int32_t intField(const Node* node, const Bindings* env, std::string_view name, std::int32_t fallback) {
        const Bound b = field(node, env, name);
        return b.value && !b.value->ints.empty() ? b.value->ints[0] : fallback;
    }
    static const float* floatsField(const Node* node, const Bindings* env, std::string_view name, std::size_t count,
                                    const float* fallback) {
        const Bound b = field(node, env, name);
        return b.value && b.value->floats.size() >= count ? b.value->floats.data() : fallback;
    }
    static float floatField(const Node* node, const Bindings* env, std::string_view name, float fallback) {
        return *floatsField(node, env, name, 1, &fallback);
    }
    static std::span<const float> floatList(const Node* node, const Bindings* env, std::string_view name) {
        const Bound b = field(node, env, name);
        return b.value ? std::span<const float>(b.value->floats) : std::span<const float>();
    }
    static std::span<const std::int32_t> intList(const Node* node, const Bindings* env, std::string_view name) {
        const Bound b = field(node, env, name);
        return b.value ? std::span<const std::int32_t>(b.value->ints) : std::span<const std::int32_t>();
    }
    const Node* nodeField(const Node* node, const Bindings*& env, std::string_view name) {
        const Bound b = field(node, env, name);
        if (!b.value || b.value->nodes.empty()) return nullptr;
        env = b.env;
        return expand(b.value->nodes.front(), env);
    }

    // --- shapes ---

    Count shape(const Node* n, const Bindings* env) {
        Count none;
        none.height = 0;
        const Node* g = nodeField(n, env, "geometry");
        if (!g) return none;
        // Face lists are kept, as they take as long to count as they are long.
        const NodeKind kind = g->def->kind;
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
            budget_.spend(index.size());
            return faces(g, env, points, faceListTriangles(index, static_cast<std::int64_t>(points.size() / 3)));
        }
        case NodeKind::IndexedTriangleSet:
        case NodeKind::TriangleSet:
        case NodeKind::IndexedTriangleFanSet:
        case NodeKind::IndexedTriangleStripSet:
        case NodeKind::IndexedQuadSet:
        case NodeKind::QuadSet: return triangleSet(g, env);
        case NodeKind::Box: return flat(kBoxTriangles);
        case NodeKind::Sphere: return flat(kSphereTriangles);
        case NodeKind::Cone: {
            const bool side = boolField(g, env, "side", true), bottom = boolField(g, env, "bottom", true);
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

    // The points of the face set's Coordinate node; none without one.
    std::span<const float> coordinates(const Node* g, const Bindings* env) {
        const Node* coord = nodeField(g, env, "coord");
        return coord && coord->def->kind == NodeKind::Coordinate ? floatList(coord, env, "point") : std::span<const float>();
    }

    Count faces(const Node* g, const Bindings* env, std::span<const float> points, std::int64_t triangles) {
        const Node* colour = nodeField(g, env, "color");
        const bool coloured = colour && colour->def->kind == NodeKind::Color && !floatList(colour, env, "color").empty();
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
        const bool indexed = kind != NodeKind::TriangleSet && kind != NodeKind::QuadSet;
        const std::span<const std::int32_t> index = indexed ? intList(g, env, "index") : std::span<const std::int32_t>();
        const std::size_t count = indexed ? index.size() : points.size() / 3;
        budget_.spend(count);
        const auto corner = [&](std::size_t k) { return indexed ? index[k] : static_cast<std::int32_t>(k); };
        std::vector<std::int32_t> list;
        if (kind == NodeKind::IndexedTriangleFanSet || kind == NodeKind::IndexedTriangleStripSet) {
            for (std::size_t start = 0; start < count;) {
                std::size_t end = start;
                while (end < count && corner(end) != -1) ++end;
                for (std::size_t k = start; k + 2 < end; ++k) {
                    const std::int32_t a = kind == NodeKind::IndexedTriangleFanSet ? corner(start) : corner(k);
                    list.insert(list.end(), {a, corner(k + 1), corner(k + 2), -1});
                }
                start = end + 1;
            }
        } else {
            const std::size_t n = kind == NodeKind::IndexedQuadSet || kind == NodeKind::QuadSet ? 4 : 3;
            for (std::size_t k = 0; k + n <= count; k += n) {
                for (std::size_t c = 0; c < n; ++c) list.push_back(corner(k + c));
                list.push_back(-1);
            }
        }
        return faces(g, env, points, faceListTriangles(list, static_cast<std::int64_t>(points.size() / 3)));
    }

    Count elevationGrid(const Node* g, const Bindings* env) {
        const std::int32_t xd = intField(g, env, "xDimension", 0), zd = intField(g, env, "zDimension", 0);
        const std::span<const float> height = floatList(g, env, "height");
        if (xd < 2 || zd < 2 || height.size() < std::size_t(xd) * std::size_t(zd)) return shapeCount(0, false, {});
        const Bindings* colourEnv = env;
        const Node* colourNode = nodeField(g, colourEnv, "color");
        std::span<const float> colours;
        if (colourNode && colourNode->def->kind == NodeKind::Color) colours = floatList(colourNode, colourEnv, "color");
        const bool perVertex = boolField(g, env, "colorPerVertex", true);
        const std::size_t needed = perVertex ? std::size_t(xd) * std::size_t(zd) : std::size_t(xd - 1) * std::size_t(zd - 1);
        const bool coloured = !colours.empty() && colours.size() / 3 >= needed;
        return shapeCount(2 * times(xd - 1, zd - 1), coloured, [&] {
            const std::span<const float> used = height.first(std::size_t(xd) * std::size_t(zd));
            budget_.spend(used.size());
            double highest = 0;
            for (const float h : used) highest = std::max(highest, std::fabs(double{h}));
            return length(std::fabs(double{floatField(g, env, "xSpacing", 1)}) * (xd - 1), highest,
                          std::fabs(double{floatField(g, env, "zSpacing", 1)}) * (zd - 1));
        });
    }

    std::int64_t extrusion(const Node* g, const Bindings* env) {
        static const float spine[6] = {0, 0, 0, 0, 1, 0};
        static const float square[10] = {1, 1, 1, -1, -1, -1, -1, 1, 1, 1};
        const Bound s = field(g, env, "spine");
        const Bound c = field(g, env, "crossSection");
        const std::span<const float> cross = c.value ? std::span<const float>(c.value->floats) : std::span<const float>(square);
        const auto n = static_cast<std::int64_t>((s.value ? s.value->floats.size() : std::size(spine)) / 3);
        const auto m = static_cast<std::int64_t>(cross.size() / 2);
        if (n < 2 || m < 2) return 0;
        const std::int64_t sides = times(2, times(n - 1, m - 1));
        const auto last = static_cast<std::size_t>(2 * (m - 1));
        const std::int64_t capSize = cross[0] == cross[last] && cross[1] == cross[last + 1] ? m - 1 : m;
        if (capSize < 3) return sides;
        const int caps = int{boolField(g, env, "beginCap", true)} + int{boolField(g, env, "endCap", true)};
        return plus(sides, times(caps, capSize - 2));
    }

    const Document* main_;
    Budget& budget_;
    // The tables grow by the million for a large scene, and are dropped whole.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<Key, Count, PairHash> counts_{&arena_}, geometries_{&arena_};
    std::pmr::unordered_map<const Node*, bool> depends_{&arena_};
    std::pmr::unordered_map<std::pair<const Node*, const Bindings*>, const Bindings*, PairHash> bound_{&arena_};
    std::map<std::vector<std::uintptr_t>, const Bindings*> shared_;
    std::deque<Bindings> bindings_;
    std::unordered_set<const Document*> docs_;
};

// Adds what the flattening hands on, in its order, up to where it would stop
// for nesting too deep: past that point the flattening's own error comes first.
Walk walk(Counter97& counter, const Node* node, const Bindings* env, int level, const Affine& world,
          std::int64_t& total, std::int64_t limit) {
    if (!node) return Walk::On;
    if (const std::optional<Count> c = counter.visit(node, env, level)) {
        total = plus(total, drawn(*c, world));
        if (total > limit) refuseTriangles(limit);
        return Walk::On;
    }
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

// --- VRML 1.0 ----------------------------------------------------------------------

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
