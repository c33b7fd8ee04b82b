/*
 * Reads a whole OBJ text first and draws it afterwards. ObjReader::read hands each statement to
 * its handler: points and faces are added to arrays shared by all objects, and o, g or usemtl
 * closes the current run of faces as an Object. At the text's end drawObjects turns each run into
 * a mesh, chooses its colour and writes it, and warnings reports what was tallied on the way.
 * Corners are checked as they are read, against the points given so far, so the indices kept for
 * drawing are all within the point array.
 */
#include "formats/obj/obj_reader.h"

#include "formats/obj/obj_lines.h"
#include "formats/obj/obj_materials.h"
#include "geometry/colour_split.h"
#include "geometry/face_list.h"
#include "geometry/mesh.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace wrml::scene {

namespace {

const float kWhite[3] = {1, 1, 1};
// Marks a point without a colour. It cannot be mistaken for a real one, as those are clamped to
// 0..1 before they are stored.
constexpr float kNoColour = std::numeric_limits<float>::quiet_NaN();

// Statements of curves and surfaces, which are not tessellated here.
bool isFreeForm(std::string_view k) {
    for (std::string_view f :
         {"cstype", "deg", "bmat", "step", "curv", "curv2", "surf", "parm", "trim", "hole", "scrv",
          "sp", "end", "con", "vp", "ctech", "stech", "mg"})
        if (k == f) return true;
    return false;
}

// Statements that say nothing the script can show.
bool isIgnored(std::string_view k) {
    for (std::string_view f : {"vt", "vn", "s", "maplib", "usemap", "lod", "bevel", "c_interp",
                               "d_interp", "shadow_obj", "trace_obj", "call", "csh"})
        if (k == f) return true;
    return false;
}

// Used for the vt and vn parts of a corner. The whole word must be a nonzero integer, negative
// ones included, but its range is not checked because it is not used to look anything up.
bool isIndex(std::string_view w) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    return !w.empty() && ec == std::errc() && end == w.data() + w.size() && v != 0;
}

// A statement kind seen some times, warned of once at its first place.
struct Tally {
    std::size_t count = 0;
    SourcePos first;
    std::string keyword;
    void add(SourcePos at, std::string_view k) {
        if (count++ == 0) {
            first = at;
            keyword = k;
        }
    }
};

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Good for one text and one call of read, as nothing is reset. It holds references to the
// document, context, writer and transform, which must outlive it. lines_ is one cursor for all
// handlers: each takes its words from the statement read has just moved to.
class ObjReader {
  public:
    ObjReader(const TextDocument& doc, SceneContext& context, MeshWriter& meshes,
              const Affine& root)
        : doc_(doc), context_(context), meshes_(meshes), root_(root), lines_(doc) {}

    void read();

  private:
    void point();
    void face();
    void materialLibraries();
    void finishObject();
    void drawObjects();
    void warnings();

    const TextDocument& doc_;
    SceneContext& context_;
    MeshWriter& meshes_;
    const Affine& root_;
    ObjLines lines_;

    // Three floats a point, in the order of the v statements.
    std::vector<float> coordinates_;
    // Empty until a point has a colour; a point without one has NaN for it.
    std::vector<float> pointColours_;
    SourcePos firstColour_;
    // Every object's faces, each ended by -1. The objects are drawn once the
    // whole text is read, so that its triangles are counted before any is
    // made, and a material may be named before its library.
    std::vector<std::int32_t> index_;
    std::int64_t triangles_ = 0; // at most
    struct Object {
        // Half open, so index_[end - 1] is the -1 that closes the last face.
        std::size_t begin, end; // in index_
        std::string material;   // none when empty
        SourcePos materialAt;
        std::uint32_t endOffset;
    };
    std::vector<Object> objects_;
    // Where in index_ the run now being gathered starts.
    std::size_t objectBegin_ = 0;
    // Stays in force across o and g until the next usemtl.
    std::string material_;
    SourcePos materialAt_;
    ObjMaterials materials_;
    std::set<std::string> unknownMaterials_;

    Tally linesAndPoints_, freeForm_, unknown_, shortFaces_, oddPoints_;
    bool drawn_ = false, averaged_ = false;

    Mesh mesh_;
    FaceListWalk walk_;
    ColourSplitter splitter_;
};

void ObjReader::read() {
    std::size_t statements = 0;
    for (std::string_view k = lines_.nextStatement(); !k.empty(); k = lines_.nextStatement()) {
        const SourcePos at = lines_.at();
        if (k == "v")
            point();
        else if (k == "f" || k == "fo")
            face();
        else if (k == "o" || k == "g")
            finishObject();
        else if (k == "usemtl") {
            // Must come before material_ changes, since the faces gathered so far belong to the
            // old material.
            finishObject();
            materialAt_ = at;
            material_ = lines_.rest();
        } else if (k == "mtllib")
            materialLibraries();
        else if (k == "l" || k == "p")
            linesAndPoints_.add(at, k);
        else if (isFreeForm(k))
            freeForm_.add(at, k);
        else if (!isIgnored(k))
            unknown_.add(at, k);
        // Progress is reported once in 65536 statements.
        if ((++statements & 0xFFFF) == 0) context_.parsedTo(doc_, lines_.offset());
    }
    // The last run has no statement after it to close it.
    finishObject();
    context_.parsedTo(doc_, static_cast<std::uint32_t>(doc_.text.size()));
    drawObjects();
    context_.flattenedTo(doc_, static_cast<std::uint32_t>(doc_.text.size()));
    warnings();
}

// x y z, then w, or a colour r g b (0..1).
void ObjReader::point() {
    // Indices are stored from 0 in 32 bits, and this keeps the highest within them.
    if (coordinates_.size() / 3 >= static_cast<std::size_t>(INT32_MAX))
        lines_.fail(lines_.at(), "more points than a face can name");
    for (int c = 0; c < 3; ++c)
        coordinates_.push_back(lines_.number("a coordinate"));
    struct Word {
        std::string_view text;
        SourcePos at;
    };
    // Words past the fifth are dropped. Five slots are enough to tell 0, 1 and 3 from any other
    // count.
    std::array<Word, 5> more{};
    std::size_t n = 0;
    for (std::string_view w = lines_.word(); !w.empty(); w = lines_.word())
        if (n < more.size()) more[n++] = {w, lines_.at()};
    // "v 1 2 3 0.5 0.5" has two numbers too many for a w and too few for a colour: the point is
    // kept without a colour, and those two are not even parsed.
    if (n != 0 && n != 1 && n != 3) {
        oddPoints_.add(more[0].at, "");
        n = 0;
    }
    float rgb[3];
    // A lone w is parsed so that a bad one is refused, then left unused.
    for (std::size_t i = 0; i < n; ++i)
        rgb[i % 3] = lines_.numberOf(more[i].text, more[i].at, n == 1 ? "w" : "a colour number");
    if (n == 3) {
        // The first coloured point fills in for all before it. This point's coordinates are
        // already stored, hence the 3 taken off: if it is the third point, 9 - 3 = 6 NaNs go in,
        // then its own three numbers. From here on pointColours_ keeps the same length as
        // coordinates_, so one offset serves both.
        if (pointColours_.empty()) {
            firstColour_ = more[0].at;
            pointColours_.assign(coordinates_.size() - 3, kNoColour);
        }
        for (const float c : rgb)
            pointColours_.push_back(std::clamp(c, 0.0f, 1.0f));
    } else if (!pointColours_.empty()) {
        pointColours_.insert(pointColours_.end(), 3, kNoColour);
    }
}

void ObjReader::face() {
    // Counted at this face, since a negative index reaches back from here and a positive one may
    // not name a later point.
    const auto points = static_cast<std::int64_t>(coordinates_.size() / 3);
    const std::size_t start = index_.size();
    const SourcePos at = lines_.at();
    std::size_t corners = 0;
    for (std::string_view w = lines_.word(); !w.empty(); w = lines_.word(), ++corners) {
        // v, v/vt, v//vn or v/vt/vn: only v is read, the others only checked.
        const std::size_t slash = w.find('/');
        const std::string_view v = w.substr(0, slash);
        std::int64_t i = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), i);
        bool ok = !v.empty() && ec == std::errc() && end == v.data() + v.size();
        if (ok && i == 0)
            lines_.fail(lines_.at(),
                        shownWord(w) + " names point 0: points count from 1, or back from -1");
        // For "3//7" rest is "/7", so vt is empty and 7 is checked as vn. "3/" and "3/4/" are
        // refused because an empty last part is no index, and "1/2/3/4" because "3/4" is not a
        // whole number.
        if (ok && slash != std::string_view::npos) {
            const std::string_view rest = w.substr(slash + 1);
            const std::size_t second = rest.find('/');
            const std::string_view vt = rest.substr(0, second);
            if (second == std::string_view::npos)
                ok = isIndex(vt);
            else
                ok = (vt.empty() || isIndex(vt)) && isIndex(rest.substr(second + 1));
        }
        if (!ok)
            lines_.fail(lines_.at(),
                        shownWord(w) + " where a corner (v, v/vt, v//vn or v/vt/vn) was expected");
        if (i > points)
            lines_.fail(lines_.at(),
                        "point " + std::to_string(i) + " is beyond the " +
                            plural(static_cast<std::size_t>(points), "point", "points") +
                            " given before it");
        if (i < 0 && -i > points)
            lines_.fail(lines_.at(),
                        "point " + std::to_string(i) + " reaches before the first of the " +
                            plural(static_cast<std::size_t>(points), "point", "points") +
                            " given before it");
        // With 8 points given, 3 is stored as 2, -1 as 7 and -8 as 0.
        index_.push_back(static_cast<std::int32_t>(i > 0 ? i - 1 : points + i));
    }
    if (corners < 3) {
        // Its corners are taken out again, so index_ holds complete faces only. They have been
        // checked by now: a bad corner is an error even in a face too short to draw.
        shortFaces_.add(at, "");
        index_.resize(start);
        return;
    }
    index_.push_back(-1);
    // A face of n corners makes at most n - 2 triangles, a quad 2. Summing them here lets a model
    // over the limit be refused while it is read, before any mesh is built.
    triangles_ += static_cast<std::int64_t>(corners) - 2;
    if (triangles_ > meshes_.maxTriangles() - meshes_.written())
        refuseTriangles(meshes_.maxTriangles());
}

// Several names on one line; a name with spaces in it when the whole of the
// line names a file and its words do not.
void ObjReader::materialLibraries() {
    struct Name {
        std::string_view text;
        SourcePos at;
    };
    std::vector<Name> names;
    for (std::string_view w = lines_.word(); !w.empty(); w = lines_.word())
        names.push_back({w, lines_.at()});
    if (names.size() > 1) {
        // Every word is a view into the same text, so this spans from the first word's start to
        // the last one's end with the spacing between them as written.
        const std::string whole(names.front().text.data(), names.back().text.data() +
                                                               names.back().text.size() -
                                                               names.front().text.data());
        std::string whyNot;
        const auto path = context_.localPath(doc_, whole, whyNot);
        std::error_code ec;
        // A statement continued over a line break has that break in the span, so it is taken as
        // separate names. The reason in whyNot is dropped, since each name read on its own gives
        // its own warning.
        if (whole.find_first_of("\r\n") == std::string::npos && path &&
            std::filesystem::is_regular_file(*path, ec)) {
            readMaterialLibrary(doc_, names.front().at, whole, context_, materials_);
            return;
        }
    }
    for (const Name& n : names)
        readMaterialLibrary(doc_, n.at, n.text, context_, materials_);
}

void ObjReader::finishObject() {
    // A run without faces makes no object: "o" followed at once by "usemtl" adds nothing.
    if (index_.size() > objectBegin_)
        objects_.push_back({objectBegin_, index_.size(), material_, materialAt_, lines_.offset()});
    objectBegin_ = index_.size();
}

// A Kd found for the object's material comes first, then the points' colours. What neither covers
// is white for an object without a material, and grey for one whose material was not found.
void ObjReader::drawObjects() {
    for (const Object& object : objects_) {
        const std::span<const std::int32_t> index(index_.data() + object.begin,
                                                  object.end - object.begin);
        const float* colour = kWhite;
        bool byMaterial = false;
        if (!object.material.empty()) {
            const auto found = materials_.kd.find(object.material);
            if (found != materials_.kd.end()) {
                colour = found->second.data();
                byMaterial = true;
            } else {
                colour = kMaterialGrey.data();
                // insert reports true for a name's first appearance alone, so several objects of
                // one unknown material give a single warning.
                if (!materials_.libraryMissing && unknownMaterials_.insert(object.material).second)
                    context_.warn(doc_, object.materialAt,
                                  "material \"" + object.material +
                                      "\" is in none of the material libraries read; drawn grey");
            }
        }
        mesh_.clear();
        const auto every = [&] { context_.flattenedTo(doc_, object.endOffset); };
        // An object whose material was not found comes here too; its grey is then kept for faces
        // without a coloured corner.
        if (!byMaterial && !pointColours_.empty()) {
            // As OFF's colours per point: the mean of the corners' that have
            // one; a face with none has the object's colour.
            const auto colourOf = [&](const FaceInList& face, float* out) {
                double sum[3] = {0, 0, 0};
                std::size_t coloured = 0;
                for (std::size_t i = face.start; i < face.end; ++i) {
                    // The index was made from 0 and checked in face(), and pointColours_ has three
                    // floats for each point.
                    const float* rgb = &pointColours_[3 * static_cast<std::size_t>(index[i])];
                    // The three numbers of a point are set together, so red alone tells.
                    if (std::isnan(rgb[0])) continue;
                    ++coloured;
                    for (std::size_t c = 0; c < 3; ++c)
                        sum[c] += rgb[c];
                }
                if (coloured == 0) return false;
                // With reds of 0.2, none and 0.6 the sum 0.8 is divided by 2, not 3, and gives
                // 0.4.
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = static_cast<float>(sum[c] / static_cast<double>(coloured));
                averaged_ = true;
                return true;
            };
            walk_.walk(coordinates_, index, mesh_, colourOf, colour, every);
        } else {
            walk_.walk(coordinates_, index, mesh_, FaceListWalk::kNoColours, colour, every);
        }
        if (!mesh_.triangles.empty()) {
            drawn_ = true;
            // A refusal costs this object alone; the loop goes on to the next.
            if (!splitter_.write(meshes_, colour, coordinates_, mesh_, root_))
                context_.warn(doc_, object.materialAt,
                              "an object is skipped: its transforms put a point beyond the "
                              "range of single-precision numbers");
        }
        context_.flattenedTo(doc_, object.endOffset);
    }
}

// Runs after drawing, because averaged_ and drawn_ are settled there. Each tally gives one warning
// with its count, placed at the first statement of its kind, so a large file does not repeat
// itself.
void ObjReader::warnings() {
    if (linesAndPoints_.count)
        context_.warn(doc_, linesAndPoints_.first,
                      plural(linesAndPoints_.count, "line (l) or point (p) statement",
                             "line (l) and point (p) statements") +
                          " skipped: only faces are drawn");
    if (freeForm_.count)
        context_.warn(doc_, freeForm_.first,
                      plural(freeForm_.count, "statement", "statements") +
                          " of curves and surfaces (\"" + freeForm_.keyword +
                          "\" the first) skipped: only faces are drawn");
    // The keyword is cut to 40 characters, as a text with stray content may have a very long first
    // word.
    if (unknown_.count)
        context_.warn(doc_, unknown_.first,
                      plural(unknown_.count, "statement", "statements") + " of no OBJ keyword (\"" +
                          std::string(unknown_.keyword.substr(0, 40)) + "\" the first) skipped");
    if (oddPoints_.count)
        context_.warn(doc_, oddPoints_.first,
                      plural(oddPoints_.count, "point has", "points have") +
                          " numbers after x y z that are neither w nor a colour r g b; ignored");
    if (shortFaces_.count)
        context_.warn(doc_, shortFaces_.first,
                      plural(shortFaces_.count, "face has", "faces have") +
                          " fewer than three corners; skipped");
    if (averaged_)
        context_.warn(doc_, firstColour_, "its colours per point are averaged over each face");
    if (!drawn_) context_.warn(doc_, {0, 1}, "no face with three corners or more; nothing drawn");
}

} // namespace

// Drawing begins once the whole text has been read, so a text refused for its syntax has written
// nothing to `meshes`.
void readObj(const TextDocument& doc, SceneContext& context, MeshWriter& meshes,
             const Affine& root) {
    ObjReader(doc, context, meshes, root).read();
}

} // namespace wrml::scene
