/*
 * Walks a parsed scene depth first from its roots, multiplying placements on the way down, and
 * turns each Shape it reaches into coloured triangles for the mesh writer. A node always travels
 * with the Env it was written in, because a field bound by IS gets its value from the PROTO
 * instance around it; a field read therefore gives back a value and the Env in which the nodes of
 * that value must be walked. visit() chooses by node kind, and shape() builds one shape at a time
 * in the reused mesh_ and writes it before the walk goes on. Inlined files pass through the same
 * walk, with inlineStack_ recording which files are open.
 */
#include "formats/vrml97/vrml97_flattener.h"

#include "formats/vrml/inlined_format.h"
#include "formats/vrml97/vrml97_fields.h"
#include "formats/vrml97/vrml97_format.h"

#include "geometry/colour_split.h"
#include "geometry/face_list.h"
#include "geometry/mesh.h"
#include "geometry/primitives.h"
#include "core/scene_error.h"
#include "geometry/transform.h"
#include "geometry/triangulation.h"
#include "formats/vrml97/vrml97_triangle_count.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace wrml::scene {

namespace {

// Where a node's IS fields are looked up: the PROTO instance whose body is
// being walked, and the environment that instance itself was written in.
struct Env {
    // Null in a file's root environment and in those of defaultsEnv(); resolveIs() stops climbing
    // when it meets such an Env.
    const Node* instance = nullptr;
    // The definition whose body is walked. For an EXTERNPROTO this is its target, so it can differ
    // from instance->proto and number its fields differently.
    const ProtoDef* proto = nullptr;
    // Values written on the instance belong here, not inside the body, so both their IS bindings
    // and their nodes are followed from this Env.
    const Env* parent = nullptr;
    // The document that the nodes walked in this Env come from. Places in warnings and the local
    // paths of urls are worked out against it, so it changes when a PROTO from another file is
    // entered.
    const Document* doc = nullptr;
};

using Bound = BoundField<Env>;

// Stands in where a shape has no usable material, and for faces that find no colour in their Color
// node.
const float kWhite[3] = {1, 1, 1};
// The diffuse colour of a Material that does not give one, which is a light grey, unlike the white
// of a Shape without any material.
const float kDefaultDiffuse[3] = {0.8f, 0.8f, 0.8f};

// Serves one scene: run() leaves its document on inlineStack_, so flattenScene makes a new object
// for each call. The base class supplies the typed field reads and is a friend, so that it can
// reach private members such as resolveIs().
class Flattener : Vrml97FieldReads<Flattener, Env> {
  public:
    Flattener(Vrml97Context& context, MeshWriter& writer) : context_(context), writer_(writer) {}

    // Puts the unit scale innermost, so that lengths become metres before `placed` acts: with
    // 0.001 metres per length, a point at 500 is placed as 0.5. The document goes on inlineStack_
    // first, so an Inline that leads back to it is recognised as a loop.
    void run(const Document& doc, const Affine& placed) {
        Env& root = envs_.emplace_back();
        root.doc = &doc;
        inlineStack_.push_back(&doc);
        visitRoots(doc, &root, placed * scaledBy(doc.units.metresPerLength), context_.depth());
    }

  private:
    friend class Vrml97FieldReads<Flattener, Env>;

    void warn(const Env* env, const Node* node, std::string_view message) {
        context_.warn(*env->doc, node->pos, message);
    }

    // --- field access through IS bindings -------------------------------------------

    Bound resolveIs(int index, const Env* env) {
        // Climbs from the body to the instance, and on to the next PROTO out for as long as the
        // instance's own field is an IS too. If a body's size is bound to a field the instance
        // sets to 3, one step returns 3; if the instance binds that field to its enclosing PROTO's
        // w, a second step looks w up there. The guard ends the climb after kMaxNesting + 1 steps.
        for (int guard = 0; env && env->instance && guard <= kMaxNesting; ++guard) {
            if (index < 0) return {};
            const ProtoDef* proto = env->proto;
            const ProtoField& declared = proto->fields[static_cast<std::size_t>(index)];
            const ProtoDef* instanceProto = env->instance->proto;
            // An EXTERNPROTO and its target each list their fields in their own order, so an index
            // of one means nothing in the other and the field is matched by name. With the same
            // definition on both sides the index serves as it is.
            const int j = instanceProto == proto ? index : instanceProto->findField(declared.name);
            const FieldValue* set = j >= 0 ? env->instance->find(j) : nullptr;
            // The instance leaves this field alone, so the default declared by the definition with
            // the body applies. It was not written inside the instance, hence the Env without one.
            if (!set) return {&declared.value, defaultsEnv(proto)};
            // The value was written where the instance stands, so any nodes in it are walked in
            // the parent Env.
            if (set->isField < 0) return {set, env->parent};
            // Index and env must step together, since the new index counts the fields of the
            // enclosing PROTO.
            index = set->isField;
            env = env->parent;
        }
        // An empty result means no value: the IS led out of all PROTOs, or the guard ran out.
        return {};
    }

    // Keeps one Env per definition, however many instances fall back on its defaults. It has no
    // instance, so an IS met inside a default value resolves to nothing.
    const Env* defaultsEnv(const ProtoDef* proto) {
        auto [it, added] = defaultsEnvs_.try_emplace(proto, nullptr);
        if (added) {
            Env& e = envs_.emplace_back();
            e.doc = proto->doc;
            it->second = &e;
        }
        return it->second;
    }

    // A node as its built-in type: PROTO instances are replaced by the first
    // node of their body, walked with the instance's field values.
    const Node* expand(const Node* node, const Env*& env) {
        // Repeats because the first node of a body may itself be a PROTO instance. A PROTO that
        // opens with an instance of another, which opens with a Box, adds two Envs, and the Box is
        // walked in the inner one. `env` is the caller's own variable and is moved along with the
        // node, so the two must be used together afterwards.
        while (node && node->proto) {
            // An EXTERNPROTO has its body in the definition it points to, which is null when none
            // was found.
            const ProtoDef* proto = node->proto->external ? node->proto->target : node->proto;
            if (!proto) {
                warn(env, node, std::string(node->proto->name) + " skipped: EXTERNPROTO " +
                                    std::string(node->proto->name) + " has no local file (" +
                                    node->proto->unresolved + ")");
                return nullptr;
            }
            // An empty body draws nothing, and no warning is given for it.
            if (proto->body.empty()) return nullptr;
            Env& inner = envs_.emplace_back();
            inner.instance = node;
            inner.proto = proto;
            inner.parent = env;
            inner.doc = proto->doc;
            env = &inner;
            node = proto->body.front();
        }
        return node;
    }

    // --- traversal -------------------------------------------------------------------

    // Lengths `f` times as long: a file's UNIT length, or one file's over another's.
    static Affine scaledBy(double f) { return scaling(f, f, f); }

    // Looks at the node as written, without expand(), so null and nodes with no def give false.
    static bool isLayerSet(const Node* n) { return n && n->def && n->def->kind == NodeKind::LayerSet; }

    // A file's root nodes; with a LayerSet among them, the layers its order
    // names, where layer 0 is the roots outside it.
    void visitRoots(const Document& doc, const Env* env, const Affine& m, int depth) {
        // The LayerSet has to be found before anything is drawn, since its order decides whether
        // and when the other roots are drawn. The first one counts; later ones are reported here
        // and passed over in both branches.
        const Node* layerSet = nullptr;
        for (const Node* n : doc.roots) {
            if (!isLayerSet(n)) continue;
            if (!layerSet) layerSet = n;
            else warn(env, n, "a second LayerSet, where a scene has one; skipped");
        }
        if (!layerSet) {
            for (const Node* n : doc.roots) visit(n, env, m, depth);
            return;
        }
        // With the order 2 0 1, the second layer is drawn first, then the roots outside the set,
        // then the first layer.
        for (const std::int32_t k : orderedLayers(layerSet, env)) {
            if (k > 0) {
                visitLayer(layerSet, env, k, m, depth);
                continue;
            }
            for (const Node* n : doc.roots)
                if (!isLayerSet(n)) visit(n, env, m, depth);
        }
    }

    // Splits off the numbers that match no layer and warns once for each of them. visitLayer()
    // indexes without a check of its own, so its layer numbers must come from here.
    std::vector<std::int32_t> orderedLayers(const Node* set, const Env* env) {
        std::vector<std::int32_t> unknown;
        std::vector<std::int32_t> order = layerOrder(set, env, &unknown);
        for (const std::int32_t k : unknown)
            warn(env, set, "LayerSet order names layer " + std::to_string(k) + ", which it does not have; ignored");
        return order;
    }

    // Layers count from 1 in the order field but from 0 in the node list, so k = 1 takes nodes[0].
    // k must be at least 1, which both callers test.
    void visitLayer(const Node* set, const Env* env, std::int32_t k, const Affine& m, int depth) {
        const Bound layers = field(set, env, "layers");
        visit(layers.value->nodes[static_cast<std::size_t>(k - 1)], layers.env, m, depth + 1);
    }

    // The children are walked in the Env returned with the field, not in `env`: when children is
    // bound by IS, they were written outside this body. A missing field draws nothing.
    void visitChildren(const Node* node, const Env* env, std::string_view name, const Affine& m, int depth) {
        const Bound b = field(node, env, name);
        if (!b.value) return;
        for (const Node* child : b.value->nodes) visit(child, b.env, m, depth + 1);
    }

    void visit(const Node* node, const Env* env, const Affine& m, int depth) {
        if (!node) return;
        // Bounds the recursion, across inlined files too, as they are entered with the depth
        // carried on. Unlike the other problems met here, which give a warning and skip a node,
        // this ends the whole walk.
        if (depth > kMaxNesting) {
            throw SceneError("nesting deeper than " + std::to_string(kMaxNesting) + " levels",
                             env->doc->place(node->pos));
        }
        // Comes before expand(), while the node's offset and env->doc still belong to the same
        // document; afterwards both may be those of a PROTO's file.
        context_.flattenedTo(*env->doc, node->pos.offset);
        node = expand(node, env);
        if (!node) return;
        switch (node->def->kind) {
        // The node's own transform goes on the right, so it acts on the children's points before
        // the placements gathered above it.
        case NodeKind::Transform: visitChildren(node, env, "children", m * transformOf(node, env), depth); break;
        // These share one treatment: their children are placed by m alone. A Billboard is not
        // turned, as there is no viewer, and a Collision's proxy is left out because it is not
        // among the children.
        case NodeKind::Group:
        case NodeKind::Anchor:
        case NodeKind::Billboard:
        case NodeKind::Collision: visitChildren(node, env, "children", m, depth); break;
        case NodeKind::Switch: {
            // A missing whichChoice counts as -1, which selects nothing. So does a number past the
            // end: 2 with two choices draws neither.
            const std::int32_t which = intField(node, env, "whichChoice", -1);
            const Bound b = field(node, env, "choice");
            if (b.value && which >= 0 && static_cast<std::size_t>(which) < b.value->nodes.size()) {
                visit(b.value->nodes[static_cast<std::size_t>(which)], b.env, m, depth + 1);
            }
            break;
        }
        // Takes the first level, the one meant for the closest view; with no viewer, center and
        // range have nothing to be measured against.
        case NodeKind::LOD: {
            const Bound b = field(node, env, "level");
            if (b.value && !b.value->nodes.empty()) visit(b.value->nodes.front(), b.env, m, depth + 1);
            break;
        }
        case NodeKind::CADFace: visitChildren(node, env, "shape", m, depth); break;
        case NodeKind::MatrixTransform: {
            bool affine = true;
            // The flag reports a last row that an Affine cannot hold. The children are still
            // drawn, placed by the remaining rows.
            const Affine local = matrixOf(node, env, &affine);
            if (!affine) warn(env, node, "MatrixTransform matrix has a last row other than 0 0 0 1; read as 0 0 0 1");
            visitChildren(node, env, "children", m * local, depth);
            break;
        }
        case NodeKind::LayerSet:
            // Away from the scene's root it has no layer 0 to draw.
            for (const std::int32_t k : orderedLayers(node, env))
                if (k > 0) visitLayer(node, env, k, m, depth);
            break;
        case NodeKind::Inline: visitInline(node, env, m, depth); break;
        case NodeKind::Shape: shape(node, env, m); break;
        case NodeKind::IndexedLineSet:
        case NodeKind::PointSet:
        case NodeKind::Text: warn(env, node, std::string(node->def->name) + " has no faces; skipped"); break;
        default: // lights, sensors, interpolators, scripts, bindables... draw nothing
            // Geometry met outside a Shape, such as a Box placed directly among children, is worth
            // a warning; kinds that make no faces pass silently.
            if (makesFaces(node->def->kind))
                warn(env, node, std::string(node->def->name) + " is not inside a Shape; skipped");
            break;
        }
    }

    // Tries the urls in turn and draws the first that can be read. Reasons for failure are
    // collected on the way and shown only if no url works. The units of the two files are bridged
    // by a scale: a file in inches (0.0254) named by one in millimetres (0.001) is enlarged 25.4
    // times.
    void visitInline(const Node* node, const Env* env, const Affine& m, int depth) {
        const Bound urls = field(node, env, "url");
        std::string reasons;
        if (urls.value) {
            for (const std::string& url : urls.value->strings) {
                std::string whyNot;
                const auto path = context_.localPath(*env->doc, url, whyNot);
                const Document* doc = nullptr;
                if (path) {
                    // A file of another format is read by that format's own reader. With this file
                    // in millimetres the factor is 1 / 0.001 = 1000, so a 2 metre model becomes
                    // 2000 units here, which m then carries back to 2 metres.
                    if (const Format* other = otherFormatOf(context_, kVrml97Format, *path)) {
                        // Another format's file is in metres; this one's lengths are in its own unit.
                        const Affine inMetres = m * scaledBy(1 / env->doc->units.metresPerLength);
                        if (readInlinedFile(context_, *other, *path, writer_, inMetres, depth + 1, whyNot)) return;
                        if (!reasons.empty()) reasons += "; ";
                        reasons += whyNot;
                        continue;
                    }
                    // Separates a loop found while loading from other failures, so that the
                    // message can say so; a loop among the files being drawn is looked for further
                    // down.
                    bool isLoop = false;
                    doc = context_.load(*path, whyNot, isLoop);
                    if (isLoop) whyNot = "\"" + url + "\" includes itself (" + whyNot + ")";
                }
                // A loop closes here: the url is unavailable, as VRML97 has it
                // for a file that cannot be read.
                if (doc && std::find(inlineStack_.begin(), inlineStack_.end(), doc) != inlineStack_.end()) {
                    // Spells out the way round, outermost file first, such as: the scene -> a.wrl
                    // -> b.wrl -> a.wrl.
                    std::string chain;
                    for (const Document* d : inlineStack_) chain += (d->name.empty() ? "the scene" : d->name) + " -> ";
                    whyNot = "\"" + url + "\" includes itself (" + chain + doc->name + ")";
                    doc = nullptr;
                }
                if (!doc) {
                    if (!reasons.empty()) reasons += "; ";
                    reasons += whyNot;
                    continue;
                }
                // The new root has neither instance nor parent, so an IS in the inlined file
                // cannot reach the PROTOs of the file that names it.
                Env& root = envs_.emplace_back();
                root.doc = doc;
                // The stack holds the files being drawn at this moment. The pop after the walk
                // lets a scene inline the same file twice side by side without its being taken for
                // a loop.
                inlineStack_.push_back(doc);
                context_.enterFile(doc->key);
                // An inlined file's units are turned into those of the file naming it.
                visitRoots(*doc, &root, m * scaledBy(doc->units.metresPerLength / env->doc->units.metresPerLength),
                           depth + 1);
                context_.leaveFile();
                inlineStack_.pop_back();
                return;
            }
        }
        warn(env, node, "Inline skipped: " + (reasons.empty() ? std::string("it has no url") : reasons));
    }

    // --- shapes ----------------------------------------------------------------------

    const float* materialColour(const Node* shapeNode, const Env* env) {
        // aEnv and mEnv are copies because nodeField moves the Env it is handed to that of the
        // node found; the material has to be read in the appearance's Env, not in the shape's.
        const Env* aEnv = env;
        const Node* appearance = nodeField(shapeNode, aEnv, "appearance");
        if (!appearance || appearance->def->kind != NodeKind::Appearance) return kWhite;
        const Env* mEnv = aEnv;
        const Node* material = nodeField(appearance, mEnv, "material");
        if (!material) return kWhite;
        // Each kind of material keeps its main colour in a different field. A TwoSidedMaterial
        // arrives as Material and gives its front diffuseColor.
        switch (material->def->kind) {
        case NodeKind::Material: return floatsField(material, mEnv, "diffuseColor", 3, kDefaultDiffuse);
        case NodeKind::PhysicalMaterial: return floatsField(material, mEnv, "baseColor", 3, kWhite);
        case NodeKind::UnlitMaterial: return floatsField(material, mEnv, "emissiveColor", 3, kWhite);
        default: return kWhite;
        }
    }

    // Fills mesh_ from the geometry, puts the triangles' corners in order and writes them. Face
    // sets return their points as a view of the Coordinate node and add triangles that index it,
    // while the other geometries leave their points in mesh_.
    void shape(const Node* node, const Env* env, const Affine& m) {
        const Env* gEnv = env;
        const Node* geometry = nodeField(node, gEnv, "geometry");
        if (!geometry) return;
        const float* colour = materialColour(node, env);
        // mesh_ is shared by all shapes; without this, the previous shape's triangles would be
        // written again.
        mesh_.clear();
        // Stays true for Box, Sphere, Cone and Cylinder, which have no ccw field.
        bool ccw = true;
        std::span<const float> points;
        switch (geometry->def->kind) {
        case NodeKind::IndexedFaceSet:
            ccw = boolField(geometry, gEnv, "ccw", true);
            points = indexedFaceSet(geometry, gEnv);
            break;
        case NodeKind::IndexedTriangleSet:
        case NodeKind::TriangleSet:
        case NodeKind::IndexedTriangleFanSet:
        case NodeKind::IndexedTriangleStripSet:
        case NodeKind::TriangleFanSet:
        case NodeKind::TriangleStripSet:
        case NodeKind::IndexedQuadSet:
        case NodeKind::QuadSet:
            ccw = boolField(geometry, gEnv, "ccw", true);
            points = triangleSet(geometry, gEnv);
            break;
        case NodeKind::Box: {
            static const float two3[3] = {2, 2, 2};
            makeBox(floatsField(geometry, gEnv, "size", 3, two3), mesh_);
            break;
        }
        case NodeKind::Sphere: makeSphere(floatField(geometry, gEnv, "radius", 1), mesh_); break;
        case NodeKind::Cone:
            makeCone(floatField(geometry, gEnv, "bottomRadius", 1), floatField(geometry, gEnv, "height", 2),
                     boolField(geometry, gEnv, "side", true), boolField(geometry, gEnv, "bottom", true), mesh_);
            break;
        case NodeKind::Cylinder:
            makeCylinder(floatField(geometry, gEnv, "radius", 1), floatField(geometry, gEnv, "height", 2),
                         boolField(geometry, gEnv, "side", true), boolField(geometry, gEnv, "top", true),
                         boolField(geometry, gEnv, "bottom", true), mesh_);
            break;
        case NodeKind::ElevationGrid:
            ccw = boolField(geometry, gEnv, "ccw", true);
            elevationGrid(geometry, gEnv);
            break;
        case NodeKind::Extrusion: {
            ccw = boolField(geometry, gEnv, "ccw", true);
            ExtrusionFields f;
            // Spine and cross-section have defaults to fall back on; scale and orientation stay
            // empty when they are not given.
            f.spine = floatList(geometry, gEnv, "spine", kExtrusionSpine);
            f.crossSection = floatList(geometry, gEnv, "crossSection", kExtrusionCrossSection);
            f.scale = floatList(geometry, gEnv, "scale");
            f.orientation = floatList(geometry, gEnv, "orientation");
            f.beginCap = boolField(geometry, gEnv, "beginCap", true);
            f.endCap = boolField(geometry, gEnv, "endCap", true);
            makeExtrusion(f, mesh_, scratch_);
            break;
        }
        case NodeKind::IndexedLineSet:
        case NodeKind::PointSet:
        case NodeKind::Text:
            warn(gEnv, geometry, std::string(geometry->def->name) + " has no faces; skipped");
            return;
        default:
            warn(gEnv, geometry, std::string(geometry->def->name) + " is not geometry; skipped");
            return;
        }
        // Empty for the geometries that made their own points, and for a face set without
        // coordinates, which has no triangles either.
        if (points.empty()) points = mesh_.points;
        // Needs m besides ccw, because a placement that mirrors, such as a scale of -1 1 1, turns
        // the order of a triangle's corners round.
        windCounterClockwise(mesh_.triangles, !ccw, m);
        if (!splitter_.write(writer_, colour, points, mesh_, m))
            warn(env, node, "Shape skipped: its transforms put a point beyond the range of single-precision numbers");
    }

    // The points of a face set's Coordinate node; none (with a warning) when it has no such node.
    std::optional<std::span<const float>> coordinates(const Node* node, const Env* env) {
        // The optional keeps a missing Coordinate node, which gets this warning, apart from one
        // that has no points.
        const auto points = coordinatePoints(node, env);
        if (!points) warn(env, node, std::string(node->def->name) + " has no Coordinate node; skipped");
        return points;
    }

    std::span<const float> indexedFaceSet(const Node* node, const Env* env) {
        const auto found = coordinates(node, env);
        if (!found) return {};
        const std::span<const float> points = *found;
        faces(node, env, points, intList(node, env, "coordIndex"), intList(node, env, "colorIndex"));
        return points;
    }

    // X3D's sets of triangles, fans, strips and quads, as the face list they make.
    std::span<const float> triangleSet(const Node* node, const Env* env) {
        const auto found = coordinates(node, env);
        if (!found) return {};
        const std::span<const float> points = *found;
        // The list is reused between shapes, so it must be emptied before faces are appended. Two
        // separate triangles over six points read 0 1 2 -1 3 4 5 -1.
        faceList_.clear();
        appendTriangleSetFaces(node->def->kind, triangleSetIndex(node, env), points.size() / 3, faceList_);
        // These sets have no colour index, so the empty one makes faceColour() use the corner's
        // point number, or the face's number when colours are per face.
        faces(node, env, points, faceList_, {});
        return points;
    }

    // Triangulates a face list (corners into `points`, each face ending at
    // -1), with the node's colours, into mesh_.
    void faces(const Node* node, const Env* env, std::span<const float> points, std::span<const std::int32_t> index,
               std::span<const std::int32_t> colourIndex) {
        const std::string name(node->def->name);
        const auto pointCount = static_cast<std::int64_t>(points.size() / 3);

        const std::span<const float> colours = colourList(node, env);
        const bool perVertex = boolField(node, env, "colorPerVertex", true);
        const auto colourCount = static_cast<std::int64_t>(colours.size() / 3);

        const auto colourOf = [&](const FaceInList& f, float* out) {
            return faceColour(colours, colourCount, perVertex, colourIndex, index, f.start, f.end,
                              static_cast<std::int32_t>(f.number), out);
        };
        // A face list may hold millions of faces: a cancel is seen within it.
        const auto every = [&] { context_.flattenedTo(*env->doc, node->pos.offset); };
        // Without a Color node no colours are asked for, and the shape keeps its material's
        // colour. Faults come back as counts, so a node gets one warning of each sort and not one
        // per face.
        const FaceListFaults faults =
            colours.empty() ? faceWalk_.walk(points, index, mesh_, FaceListWalk::kNoColours, kWhite, every)
                            : faceWalk_.walk(points, index, mesh_, colourOf, kWhite, every);
        const std::size_t badFaces = faults.badFaces, badColours = faults.noColour;
        if (badFaces) {
            warn(env, node, name + ": " + std::to_string(badFaces) +
                                (badFaces == 1 ? " face uses" : " faces use") +
                                " a coordinate index outside its " + std::to_string(pointCount) +
                                " points; dropped");
        }
        if (!colours.empty() && perVertex && !mesh_.triangles.empty())
            warn(env, node, name + ": its colours per vertex are averaged over each face");
        if (badColours) {
            warn(env, node, name + ": " + std::to_string(badColours) +
                                (badColours == 1 ? " face has" : " faces have") +
                                " no colour in its Color node; shown white");
        }
        if (mesh_.triangles.empty()) warn(env, node, name + " has no faces; skipped");
    }

    // A face's colour: its own entry (per face), or the mean of its corners'.
    static bool faceColour(std::span<const float> colours, std::int64_t count, bool perVertex,
                           std::span<const std::int32_t> colourIndex, std::span<const std::int32_t> coordIndex,
                           std::size_t start, std::size_t end, std::int32_t face, float* out) {
        // One colour per face: face 2 with the colour index 5 4 0 takes colour 0, and without a
        // colour index it takes colour 2. An index list that is too short or an entry out of range
        // returns false and leaves `out` untouched.
        if (!perVertex) {
            std::int64_t ci = face;
            if (!colourIndex.empty()) {
                if (static_cast<std::size_t>(face) >= colourIndex.size()) return false;
                ci = colourIndex[static_cast<std::size_t>(face)];
            }
            if (ci < 0 || ci >= count) return false;
            std::copy(&colours[3 * static_cast<std::size_t>(ci)], &colours[3 * static_cast<std::size_t>(ci)] + 3, out);
            return true;
        }
        // One colour per corner: two red corners and a blue one average to 0.67 0 0.33. The colour
        // index runs in step with the coordinate index, end marks included, so the same i serves
        // both. A single corner without a colour fails the whole face.
        double sum[3] = {0, 0, 0};
        for (std::size_t i = start; i < end; ++i) {
            std::int64_t ci = coordIndex[i];
            if (!colourIndex.empty()) {
                if (i >= colourIndex.size()) return false;
                ci = colourIndex[i];
            }
            if (ci < 0 || ci >= count) return false;
            for (int c = 0; c < 3; ++c) sum[c] += colours[3 * static_cast<std::size_t>(ci) + static_cast<std::size_t>(c)];
        }
        // The sum is divided by the number of corners, so start must be below end.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / static_cast<double>(end - start));
        return true;
    }

    void elevationGrid(const Node* node, const Env* env) {
        const std::int32_t xd = intField(node, env, "xDimension", 0);
        const std::int32_t zd = intField(node, env, "zDimension", 0);
        const std::span<const float> height = floatList(node, env, "height");
        // Fewer than two points in a direction span no quad. The test also keeps negative
        // dimensions away from the unsigned arithmetic below.
        if (xd < 2 || zd < 2) {
            warn(env, node, "ElevationGrid has fewer than 2 x 2 points; skipped");
            return;
        }
        // Multiplied as size_t, since the product of two large 32-bit dimensions could overflow.
        // Surplus heights are accepted.
        if (height.size() < static_cast<std::size_t>(xd) * static_cast<std::size_t>(zd)) {
            warn(env, node, "ElevationGrid has " + std::to_string(height.size()) + " heights for " +
                                std::to_string(xd) + " x " + std::to_string(zd) + " points; skipped");
            return;
        }
        std::span<const float> colours = colourList(node, env);
        const bool perVertex = boolField(node, env, "colorPerVertex", true);
        // A grid of 3 x 4 points needs 12 colours per vertex, or 2 x 3 = 6 per quad.
        const std::size_t needed = perVertex ? std::size_t(xd) * std::size_t(zd) : std::size_t(xd - 1) * std::size_t(zd - 1);
        if (!colours.empty() && colours.size() / 3 < needed) {
            warn(env, node, "ElevationGrid: its Color node has too few colours; ignored");
            colours = {};
        }
        if (!colours.empty() && perVertex)
            warn(env, node, "ElevationGrid: its colours per point are averaged over each quad");
        makeElevationGrid(xd, zd, floatField(node, env, "xSpacing", 1), floatField(node, env, "zSpacing", 1),
                          height, colours, perVertex, mesh_);
    }

    Vrml97Context& context_;
    MeshWriter& writer_;
    // A deque, because Envs are pointed to by bindings and by one another, and adding at its end
    // does not move the elements already there. They live as long as the Flattener.
    std::deque<Env> envs_;
    std::unordered_map<const ProtoDef*, const Env*> defaultsEnvs_;
    // From the main document to the innermost inlined one; searched by address to find loops.
    std::vector<const Document*> inlineStack_;
    Mesh mesh_;
    TriangulationScratch scratch_;
    std::vector<std::int32_t> faceList_;
    FaceListWalk faceWalk_;
    ColourSplitter splitter_;
};

} // namespace

void flattenScene(const Document& doc, Vrml97Context& context, MeshWriter& writer, const Affine& root) {
    // Comes before the walk, so a scene refused here has had none of its shapes written.
    refuseOversizedScene(doc, writer.maxTriangles());
    Flattener(context, writer).run(doc, root);
}

} // namespace wrml::scene
