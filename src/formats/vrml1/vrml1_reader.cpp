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
const float kOrigin[3] = {0, 0, 0};

constexpr std::array<std::string_view, 8> kBindings = {"DEFAULT",  "OVERALL",          "PER_PART",
                                                       "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED",
                                                       "PER_VERTEX", "PER_VERTEX_INDEXED"};
constexpr std::array<std::string_view, 3> kOrderings = {"UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"};

// Parts of Cone and Cylinder, in the order PER_PART gives them materials.
enum Part : unsigned { Sides = 1, Top = 2, Bottom = 4 };
struct PartName {
    std::string_view name;
    unsigned bit;
};
constexpr PartName kConeParts[] = {{"SIDES", Sides}, {"BOTTOM", Bottom}};
constexpr PartName kCylinderParts[] = {{"SIDES", Sides}, {"TOP", Top}, {"BOTTOM", Bottom}};

// The traversal state that shapes draw with; a Separator restores it.
struct State {
    Affine transform;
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

    static const float* floats(const Node& n, std::string_view name, std::size_t count, const float* fallback) {
        const Value* v = n.find(name);
        return v && v->floats.size() >= count ? v->floats.data() : fallback;
    }
    static float number(const Node& n, std::string_view name, float fallback) { return *floats(n, name, 1, &fallback); }
    static std::span<const std::int32_t> ints(const Node& n, std::string_view name) {
        const Value* v = n.find(name);
        return v ? std::span<const std::int32_t>(v->ints) : std::span<const std::int32_t>();
    }

    // The index in `names` of the enum field's value; `fallback` when it is
    // not set, or (with a warning) not one of them.
    template <std::size_t N>
    std::size_t choice(const Node& n, const TextDocument& doc, std::string_view field,
                       const std::array<std::string_view, N>& names, std::size_t fallback) {
        const Value* v = n.find(field);
        if (!v || v->words.empty()) return fallback;
        const auto it = std::find(names.begin(), names.end(), v->words.front());
        if (it != names.end()) return static_cast<std::size_t>(it - names.begin());
        warn(doc, n, std::string(n.def->name) + " " + std::string(field) + " " + v->words.front() +
                         " is unknown; " + std::string(names[fallback]) + " used");
        return fallback;
    }

    unsigned parts(const Node& n, const TextDocument& doc, std::span<const PartName> names) {
        unsigned all = 0;
        for (const PartName& p : names) all |= p.bit;
        const Value* v = n.find("parts");
        if (!v) return all;
        unsigned bits = 0;
        for (const std::string& w : v->words) {
            const auto it = std::find_if(names.begin(), names.end(), [&](const PartName& p) { return p.name == w; });
            if (w == "ALL") bits |= all;
            else if (it != names.end()) bits |= it->bit;
            else warn(doc, n, std::string(n.def->name) + " has no part " + w + "; ignored");
        }
        return bits;
    }

    // --- traversal -------------------------------------------------------------------

    void children(const Node& node, const TextDocument& doc, State& state, int depth) {
        for (const Node* child : node.children) visit(*child, doc, state, depth + 1);
    }

    void visit(const Node& node, const TextDocument& doc, State& state, int depth) {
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
        case NodeKind::Group: children(node, doc, state, depth); break;
        case NodeKind::TransformSeparator: {
            const Affine saved = state.transform;
            children(node, doc, state, depth);
            state.transform = saved;
            break;
        }
        case NodeKind::Switch: {
            const std::span<const std::int32_t> which = ints(node, "whichChild");
            const std::int32_t w = which.empty() ? -1 : which.front();
            if (w == -3) children(node, doc, state, depth);
            else if (w >= 0 && static_cast<std::size_t>(w) < node.children.size())
                visit(*node.children[static_cast<std::size_t>(w)], doc, state, depth + 1);
            break;
        }
        // Without a viewer the most detailed level is the one to keep.
        case NodeKind::LOD:
            if (!node.children.empty()) visit(*node.children.front(), doc, state, depth + 1);
            break;
        case NodeKind::WWWInline: inlineFile(node, doc, state, depth); break;
        case NodeKind::Coordinate3: {
            const Value* v = node.find("point");
            state.points = v ? std::span<const float>(v->floats) : std::span<const float>(kOrigin);
            state.hasPoints = true;
            break;
        }
        case NodeKind::Material: {
            const Value* v = node.find("diffuseColor");
            state.diffuse = v && v->floats.size() >= 3 ? std::span<const float>(v->floats)
                                                        : std::span<const float>(kDefaultDiffuse);
            break;
        }
        case NodeKind::MaterialBinding:
            state.binding = static_cast<Binding>(choice(node, doc, "value", kBindings, 0));
            break;
        case NodeKind::ShapeHints: state.clockwise = choice(node, doc, "vertexOrdering", kOrderings, 0) == 1; break;
        case NodeKind::Transform: {
            static const float zero3[3] = {0, 0, 0}, one3[3] = {1, 1, 1}, noRotation[4] = {0, 0, 1, 0};
            state.transform = state.transform *
                              transformMatrix(floats(node, "translation", 3, zero3), floats(node, "center", 3, zero3),
                                              floats(node, "rotation", 4, noRotation),
                                              floats(node, "scaleOrientation", 4, noRotation),
                                              floats(node, "scaleFactor", 3, one3));
            break;
        }
        case NodeKind::Translation: {
            const float* t = floats(node, "translation", 3, kOrigin);
            state.transform = state.transform * translation(t[0], t[1], t[2]);
            break;
        }
        case NodeKind::Rotation: {
            static const float noRotation[4] = {0, 0, 1, 0};
            const float* r = floats(node, "rotation", 4, noRotation);
            state.transform = state.transform * rotation(r[0], r[1], r[2], r[3]);
            break;
        }
        case NodeKind::Scale: {
            static const float one3[3] = {1, 1, 1};
            const float* s = floats(node, "scaleFactor", 3, one3);
            state.transform = state.transform * scaling(s[0], s[1], s[2]);
            break;
        }
        case NodeKind::MatrixTransform: state.transform = state.transform * matrixOf(node); break;
        case NodeKind::IndexedFaceSet: faceSet(node, doc, state); break;
        case NodeKind::Cube:
        case NodeKind::Sphere:
        case NodeKind::Cone:
        case NodeKind::Cylinder: primitive(node, doc, state); break;
        case NodeKind::NoFaces: warn(doc, node, std::string(node.def->name) + " has no faces; skipped"); break;
        case NodeKind::Other: break;
        }
    }

    // Points are row vectors there, so the translation is the last row.
    static Affine matrixOf(const Node& node) {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float* f = floats(node, "matrix", 16, identity);
        Affine a;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) a.m[r][c] = f[4 * c + r];
        }
        return a;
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
        fs::path key = fs::weakly_canonical(*path, ec);
        if (ec) key = *path;
        if (std::find(active_.begin(), active_.end(), key) != active_.end()) {
            std::string chain;
            for (const auto& p : active_) chain += utf8Text(p.filename()) + " -> ";
            warn(doc, node, "WWWInline \"" + url + "\" includes itself (" + chain + utf8Text(key.filename()) +
                                "); skipped");
            return;
        }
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
        State inner = state;
        for (const Node* n : target->scene.roots) visit(*n, *target->doc, inner, depth + 1);
        active_.pop_back();
    }

    const Inlined* load(const fs::path& path, const fs::path& key, const std::string& url, std::string& whyNot) {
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
        const std::size_t before = mesh_.triangles.size() / 3;
        make();
        colourTriangles(before, mesh_.triangles.size() / 3, static_cast<std::size_t>(material), state);
    }

    void colourTriangles(std::size_t from, std::size_t to, std::size_t material, const State& state) {
        const float* c = &state.diffuse[3 * (material % (state.diffuse.size() / 3))];
        const auto id = static_cast<std::int32_t>(mesh_.colours.size() / 3);
        mesh_.colours.insert(mesh_.colours.end(), c, c + 3);
        mesh_.triangleColour.resize(to, id);
        std::fill(mesh_.triangleColour.begin() + static_cast<std::ptrdiff_t>(from),
                  mesh_.triangleColour.end(), id);
    }

    void emit(const Node& node, const TextDocument& doc, const State& state, std::span<const float> points, bool clockwise) {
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
    Mesh mesh_;
    FaceSetBuilder faces_;
    ColourSplitter splitter_;
};

} // namespace

} // namespace vrml1

void readVrml1(const TextDocument& doc, SceneContext& context, MeshWriter& writer, const Affine& root) {
    vrml1::Reader(context, writer).run(doc, root);
}

} // namespace wrml::scene
