/*
 * Draws a VRML 1.0 scene into a MeshWriter. run parses the whole document first, has its size
 * checked, then visit walks the node tree in file order with a State that property nodes change
 * and shape nodes draw with. faceSet and primitive fill the shared mesh_, which emit winds and
 * writes out under the current transform. inlineFile brings in other files; those in VRML 1.0 are
 * parsed once by load and kept as long as the Reader, because State points into their trees.
 * Problems in single nodes become warnings, while unreadable text or nesting that is too deep ends
 * the read with a SceneError.
 */
#include "formats/vrml1/vrml1_reader.h"

#include "formats/vrml/inlined_format.h"
#include "formats/vrml1/vrml1_format.h"

#include "geometry/colour_split.h"
#include "core/errors.h"
#include "io/model_loading.h"
#include "geometry/primitives.h"
#include "core/scene_error.h"
#include "geometry/transform.h"
#include "io/utf8_path.h"
#include "formats/vrml1/vrml1_faces.h"
#include "formats/vrml1/vrml1_fields.h"
#include "formats/vrml1/vrml1_parser.h"
#include "formats/vrml1/vrml1_triangle_count.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <string>

namespace wrml::scene {

bool isVrml1(std::string_view text) { return text.starts_with("#VRML V1.0"); }

namespace vrml1 {

namespace {

namespace fs = std::filesystem;

const float kDefaultDiffuse[3] = {0.8f, 0.8f, 0.8f};

// The position counts: ShapeHints in visit compares the index with 1, CLOCKWISE, and falls back to
// 0.
constexpr std::array<std::string_view, 3> kOrderings = {"UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"};

// The traversal state that shapes draw with; a Separator restores it.
struct State {
    Affine transform;
    // A view of a Material's diffuseColor floats, three per colour. It holds at least one whole
    // colour, which colourTriangles needs for its modulo.
    std::span<const float> diffuse{kDefaultDiffuse};
    Binding binding = Binding::Default;
    std::span<const float> points;
    bool hasPoints = false;
    bool clockwise = false;
};

struct Inlined {
    const TextDocument* doc = nullptr;
    Scene scene;
};

class Reader {
  public:
    Reader(SceneContext& context, MeshWriter& writer) : context_(context), writer_(writer) {}

    void run(const TextDocument& doc, const Affine& root) {
        parseScene(doc, context_, main_);
        context_.parsedTo(doc, static_cast<std::uint32_t>(doc.text.size()));
        refuseOversizedScene(main_, doc.text.size(), writer_.maxTriangles());
        State state;
        state.transform = root;
        for (const Node* n : main_.roots) visit(*n, doc, state, context_.depth() + 1);
    }

  private:
    void warn(const TextDocument& doc, const Node& node, std::string_view message) {
        context_.warn(doc, node.pos, message);
    }

    // The choice `chosen` finds, or (with a warning) `fallback` for a value that is none of `names`.
    template <std::size_t N>
    std::size_t choice(const Node& n, const TextDocument& doc, std::string_view field,
                       const std::array<std::string_view, N>& names, std::size_t fallback) {
        if (const std::optional<std::size_t> c = chosen(n, field, names, fallback)) return *c;
        warn(doc, n, std::string(n.def->name) + " " + std::string(field) + " " + n.find(field)->words.front() +
                         " is unknown; " + std::string(names[fallback]) + " used");
        return fallback;
    }

    unsigned parts(const Node& n, const TextDocument& doc, std::span<const PartName> names) {
        return partBits(n, names, [&](const std::string& w) {
            warn(doc, n, std::string(n.def->name) + " has no part " + w + "; ignored");
        });
    }

    // --- traversal -------------------------------------------------------------------

    void children(const Node& node, const TextDocument& doc, State& state, int depth) {
        // state is passed on by reference, so what one child sets holds for the siblings after it.
        // visitedChildren chooses which children count for the node.
        for (const Node* child : visitedChildren(node)) visit(*child, doc, state, depth + 1);
    }

    void visit(const Node& node, const TextDocument& doc, State& state, int depth) {
        // The parser's own limit covers written nesting only. USE and WWWInline can go deeper:
        // with DEF B Group { USE A } and then DEF C Group { USE B }, each is one level in the
        // text, yet visiting C reaches A at the third.
        if (depth > kMaxNesting) {
            throw SceneError("nesting deeper than " + std::to_string(kMaxNesting) + " levels", doc.place(node.pos));
        }
        context_.flattenedTo(doc, node.pos.offset);
        switch (node.def->kind) {
        case NodeKind::Separator: {
            State inner = state;
            children(node, doc, inner, depth);
            break;
        }
        // These open no scope of their own: a Material or Translation inside still holds after the
        // node ends.
        case NodeKind::Group:
        case NodeKind::Switch:
        case NodeKind::LOD: children(node, doc, state, depth); break;
        case NodeKind::TransformSeparator: {
            // Only the transform is put back; material, points, binding and vertex ordering set
            // inside carry on to later siblings.
            const Affine saved = state.transform;
            children(node, doc, state, depth);
            state.transform = saved;
            break;
        }
        case NodeKind::WWWInline: inlineFile(node, doc, state, depth); break;
        case NodeKind::Coordinate3:
            state.points = coordinatePoints(node);
            state.hasPoints = true;
            break;
        case NodeKind::Material: {
            // A Material replaces the one before it entirely: without a full colour in
            // diffuseColor, the diffuse goes back to the default rather than staying as it was.
            const Value* v = node.find("diffuseColor");
            state.diffuse = v && v->floats.size() >= 3 ? std::span<const float>(v->floats)
                                                        : std::span<const float>(kDefaultDiffuse);
            break;
        }
        case NodeKind::MaterialBinding:
            // The index is cast straight to the enum, so kBindingNames must list the names in the
            // order of Binding's values.
            state.binding = static_cast<Binding>(choice(node, doc, "value", kBindingNames, 0));
            break;
        case NodeKind::ShapeHints: state.clockwise = choice(node, doc, "vertexOrdering", kOrderings, 0) == 1; break;
        case NodeKind::Transform:
        case NodeKind::Translation:
        case NodeKind::Rotation:
        case NodeKind::Scale:
        // The new node multiplies on the right and so acts within the coordinates set up before
        // it: after a Translation of 5 along x, a Scale of 2 takes x = 1 to 7, not 12. The
        // dereference relies on transformOf giving a result for these five kinds.
        case NodeKind::MatrixTransform: state.transform = state.transform * *transformOf(node); break;
        case NodeKind::IndexedFaceSet: faceSet(node, doc, state); break;
        case NodeKind::Cube:
        case NodeKind::Sphere:
        case NodeKind::Cone:
        case NodeKind::Cylinder: primitive(node, doc, state); break;
        case NodeKind::NoFaces: warn(doc, node, std::string(node.def->name) + " has no faces; skipped"); break;
        case NodeKind::Other: break;
        }
    }

    // The file's state changes stay inside it, as a Separator's would.
    void inlineFile(const Node& node, const TextDocument& doc, const State& state, int depth) {
        const Value* name = node.find("name");
        if (!name || name->words.empty() || name->words.front().empty()) return;
        const std::string& url = name->words.front();
        std::string whyNot;
        const auto path = context_.localPath(doc, url, whyNot);
        if (!path) {
            warn(doc, node, "WWWInline skipped: " + whyNot);
            return;
        }
        std::error_code ec;
        // Different spellings of one path, such as a/../b.wrl and b.wrl, should give one key, for
        // both the cycle check and the cache. If the path cannot be resolved, it serves as it
        // stands.
        fs::path key = fs::weakly_canonical(*path, ec);
        if (ec) key = *path;
        // Only files still being drawn count, so a file may be inlined twice side by side but not
        // from within itself. The test comes before load, which would return the cached tree and
        // let the recursion go on.
        if (std::find(active_.begin(), active_.end(), key) != active_.end()) {
            std::string chain;
            for (const auto& p : active_) chain += utf8Text(p.filename()) + " -> ";
            warn(doc, node, "WWWInline \"" + url + "\" includes itself (" + chain + utf8Text(key.filename()) +
                                "); skipped");
            return;
        }
        // A file of another format goes to readInlinedFile with the current transform, but without
        // the material or coordinates in state.
        if (const Format* other = otherFormatOf(context_, kVrml1Format, *path)) {
            if (!readInlinedFile(context_, *other, *path, writer_, state.transform, depth + 1, whyNot))
                warn(doc, node, "WWWInline skipped: " + whyNot);
            return;
        }
        const Inlined* target = load(*path, key, url, whyNot);
        if (!target) {
            warn(doc, node, "WWWInline skipped: " + whyNot);
            return;
        }
        active_.push_back(key);
        context_.enterFile(key);
        // The inlined file starts with the transform, material and coordinates in force here, and
        // its own changes end with this copy. Its nodes are visited with its own document, so that
        // warnings give places in that file.
        State inner = state;
        for (const Node* n : target->scene.roots) visit(*n, *target->doc, inner, depth + 1);
        context_.leaveFile();
        active_.pop_back();
    }

    const Inlined* load(const fs::path& path, const fs::path& key, const std::string& url, std::string& whyNot) {
        // Entries in a map do not move when others are added, so the pointer stays good while
        // nested inlines load more files.
        if (const auto it = loaded_.find(key); it != loaded_.end()) return &it->second;
        std::string text;
        try {
            text = loadModelFile(path);
        } catch (const FileError& e) {
            whyNot = e.what();
            return nullptr;
        }
        if (!isVrml1(text)) {
            whyNot = "\"" + url + "\" is not VRML 1.0 (#VRML V1.0 ascii)";
            return nullptr;
        }
        // A deque, so that documents added later leave this one's address, kept in Inlined::doc,
        // unchanged.
        TextDocument& d = documents_.emplace_back();
        d.takeFile(path, std::move(text));
        Inlined& in = loaded_[key];
        in.doc = &d;
        parseScene(d, context_, in.scene);
        return &in;
    }

    // --- shapes ----------------------------------------------------------------------

    void faceSet(const Node& node, const TextDocument& doc, const State& state) {
        if (!state.hasPoints) {
            warn(doc, node, "IndexedFaceSet has no Coordinate3 before it; skipped");
            return;
        }
        mesh_.clear();
        const FaceSet set{state.points, ints(node, "coordIndex"), ints(node, "materialIndex"), state.diffuse,
                          state.binding};
        const FaceSetFaults faults = faces_.build(set, mesh_, [&] { context_.flattenedTo(doc, node.pos.offset); });
        // Bad indices are reported before the test for an empty mesh, so a set that loses all its
        // faces still says why.
        if (faults.badFaces) {
            warn(doc, node, "IndexedFaceSet: " + std::to_string(faults.badFaces) +
                                (faults.badFaces == 1 ? " face uses" : " faces use") +
                                " a coordinate index outside the " + std::to_string(state.points.size() / 3) +
                                " points of its Coordinate3; dropped");
        }
        if (faults.badMaterials) {
            warn(doc, node, "IndexedFaceSet: " + std::to_string(faults.badMaterials) +
                                (faults.badMaterials == 1 ? " face has" : " faces have") +
                                " no material index; shown in the first material");
        }
        if (mesh_.triangles.empty()) {
            warn(doc, node, "IndexedFaceSet has no faces; skipped");
            return;
        }
        // The triangles index the Coordinate3 points directly, so those go to emit rather than
        // mesh_.points, which the primitives use.
        emit(node, doc, state, state.points, state.clockwise);
    }

    void primitive(const Node& node, const TextDocument& doc, const State& state) {
        mesh_.clear();
        const bool perPart = state.binding == Binding::PerPart || state.binding == Binding::PerPartIndexed;
        const bool perFace = state.binding == Binding::PerFace || state.binding == Binding::PerFaceIndexed;
        switch (node.def->kind) {
        case NodeKind::Cube: {
            const float size[3] = {number(node, "width", 2), number(node, "height", 2), number(node, "depth", 2)};
            makeBox(size, mesh_);
            // makeBox's faces are +z -z +x -x +y -y; materials go front, back, left, right, top, bottom.
            constexpr int kMaterialOfFace[6] = {0, 1, 3, 2, 4, 5};
            if (perPart || perFace) {
                // Each face is two triangles: face 2, +x, covers triangles 4 and 5 and takes
                // material 3, the right side.
                for (int f = 0; f < 6; ++f) colourTriangles(2 * f, 2 * f + 2, kMaterialOfFace[f], state);
            }
            break;
        }
        case NodeKind::Sphere: makeSphere(number(node, "radius", 1), mesh_); break;
        case NodeKind::Cone: {
            const float r = number(node, "bottomRadius", 1), h = number(node, "height", 2);
            const unsigned bits = parts(node, doc, kConeParts);
            if (!perPart) {
                makeCone(r, h, bits & Sides, bits & Bottom, mesh_);
                break;
            }
            // A part keeps its material number even when another is left out: a cone with only its
            // bottom still takes material 1.
            if (bits & Sides) addPart([&] { makeCone(r, h, true, false, mesh_); }, 0, state);
            if (bits & Bottom) addPart([&] { makeCone(r, h, false, true, mesh_); }, 1, state);
            break;
        }
        case NodeKind::Cylinder: {
            const float r = number(node, "radius", 1), h = number(node, "height", 2);
            const unsigned bits = parts(node, doc, kCylinderParts);
            if (!perPart) {
                makeCylinder(r, h, bits & Sides, bits & Top, bits & Bottom, mesh_);
                break;
            }
            if (bits & Sides) addPart([&] { makeCylinder(r, h, true, false, false, mesh_); }, 0, state);
            if (bits & Top) addPart([&] { makeCylinder(r, h, false, true, false, mesh_); }, 1, state);
            if (bits & Bottom) addPart([&] { makeCylinder(r, h, false, false, true, mesh_); }, 2, state);
            break;
        }
        default: return;
        }
        emit(node, doc, state, mesh_.points, false);
    }

    // One part built on its own, so that it can take its own material.
    template <typename Make>
    void addPart(Make make, int material, const State& state) {
        // The triangle list has three indices per triangle. Counting before and after make gives
        // the range just added: if the sides come to 24 triangles, the next part starts at 24.
        const std::size_t before = mesh_.triangles.size() / 3;
        make();
        colourTriangles(before, mesh_.triangles.size() / 3, static_cast<std::size_t>(material), state);
    }

    void colourTriangles(std::size_t from, std::size_t to, std::size_t material, const State& state) {
        // Material numbers wrap round when there are too few colours: with two, material 3 becomes
        // 3 % 2 = 1 and its floats start at index 3.
        const float* c = &state.diffuse[3 * (material % (state.diffuse.size() / 3))];
        const auto id = static_cast<std::int32_t>(mesh_.colours.size() / 3);
        mesh_.colours.insert(mesh_.colours.end(), c, c + 3);
        // Ranges must come in rising order, since resizing to a smaller end would cut off colours
        // already given.
        mesh_.triangleColour.resize(to, id);
        std::fill(mesh_.triangleColour.begin() + static_cast<std::ptrdiff_t>(from),
                  mesh_.triangleColour.end(), id);
    }

    void emit(const Node& node, const TextDocument& doc, const State& state, std::span<const float> points, bool clockwise) {
        // Winding depends on the transform as well as the vertex ordering, since a mirroring
        // transform turns faces over.
        windCounterClockwise(mesh_.triangles, clockwise, state.transform);
        if (!splitter_.write(writer_, state.diffuse.data(), points, mesh_, state.transform))
            warn(doc, node, std::string(node.def->name) +
                                " skipped: its transforms put a point beyond the range of single-precision numbers");
    }

    SceneContext& context_;
    MeshWriter& writer_;
    Scene main_;
    std::deque<TextDocument> documents_;     // the inlined files
    std::map<fs::path, Inlined> loaded_; // by canonical path
    std::vector<fs::path> active_;       // files being drawn, outermost first
    // Scratch space reused from shape to shape. One is enough because a shape is written out
    // before the next node is visited; faceSet and primitive each clear it before building.
    Mesh mesh_;
    FaceSetBuilder faces_;
    ColourSplitter splitter_;
};

} // namespace

} // namespace vrml1

// The Reader lives for this one call, so its cache of inlined files is not shared between
// documents.
void readVrml1(const TextDocument& doc, SceneContext& context, MeshWriter& writer, const Affine& root) {
    vrml1::Reader(context, writer).run(doc, root);
}

} // namespace wrml::scene
