/*
 * Reads a whole PLY file, gathers its vertices and faces in a PlyModel, and writes them as a mesh
 * split by colour. readPly parses the header and picks an ASCII or binary value source;
 * readElements then takes the elements in header order, and ElementReader fills the model from
 * those it knows. Faces are turned into triangles and coloured only once all data is read, so they
 * may precede the vertices they name. The value source's position is shared by all these steps: a
 * property that is not wanted must still be skipped, or the values after it would shift.
 */
#include "formats/ply/ply_reader.h"

#include "core/scene_error.h"
#include "formats/ply/ply_header.h"
#include "formats/ply/ply_values.h"
#include "geometry/colour_split.h"
#include "geometry/face_list.h"
#include "geometry/mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace wrml::scene {

namespace {

const float kWhite[3] = {1, 1, 1};
constexpr std::uint64_t kItemsBetweenReports = std::uint64_t{1} << 16;

// What a property is to the reader.
enum class Role : std::uint8_t { Skip, X, Y, Z, Red, Green, Blue, Corners };

// roles runs parallel to the element's properties, so the item loops index both with the same k.
struct ElementRoles {
    std::vector<Role> roles; // per property
    bool colours = false;    // red, green and blue all there
};

// Call it only for a colour role: anything but Red or Green gives 2.
int channelOf(Role r) { return r == Role::Red ? 0 : r == Role::Green ? 1 : 2; }

// Settles the meaning of each property once per element, so the item loops compare no strings. In
// a vertex element a list is skipped whatever its name; elsewhere x, y and z have no role. Colour
// names count in both.
ElementRoles rolesOf(const PlyElement& element, bool vertex) {
    ElementRoles e;
    int channels = 0;
    for (const PlyProperty& p : element.properties) {
        Role r = Role::Skip;
        const std::string_view n = p.name;
        if (p.list) {
            if (!vertex && (n == "vertex_indices" || n == "vertex_index")) r = Role::Corners;
        } else if (vertex && n == "x") r = Role::X;
        else if (vertex && n == "y") r = Role::Y;
        else if (vertex && n == "z") r = Role::Z;
        else if (n == "red" || n == "diffuse_red") r = Role::Red;
        else if (n == "green" || n == "diffuse_green") r = Role::Green;
        else if (n == "blue" || n == "diffuse_blue") r = Role::Blue;
        // Red sets 1, green 2 and blue 4, so only the three together make 7; red and green alone
        // give 3, and the element counts as uncoloured.
        if (r == Role::Red || r == Role::Green || r == Role::Blue) channels |= 1 << channelOf(r);
        e.roles.push_back(r);
    }
    e.colours = channels == 7;
    return e;
}

// A colour channel as 0..1: integers by their type's largest value, as a
// uchar's 255, fractions as they are.
float channel(double v, PlyType type) {
    double top = 1;
    switch (type) {
    case PlyType::Int8: top = 127; break;
    case PlyType::UInt8: top = 255; break;
    case PlyType::Int16: top = 32767; break;
    case PlyType::UInt16: top = 65535; break;
    case PlyType::Int32: top = 2147483647.0; break;
    case PlyType::UInt32: top = 4294967295.0; break;
    default: break;
    }
    const double c = v / top;
    // The comparison is false for NaN, which thus becomes 0. A uchar 51 gives 51 / 255 = 0.2, a
    // char -5 gives 0 and a float 1.7 gives 1.
    return static_cast<float>(c >= 0 ? std::min(c, 1.0) : 0.0);
}

std::string numberText(double v) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// For errors about an element as a whole: the place is its header line, without a column.
[[noreturn]] void failAtLine(const PlyElement& element, const std::string& name, const std::string& message) {
    ErrorPlace place{std::nullopt, element.line, std::nullopt};
    if (!name.empty()) place.file = name;
    throw SceneError(message, place);
}

// What the elements hold, as a face list ended by -1s, with colours.
struct PlyModel {
    std::int64_t vertices = -1; // the vertex element's count, once its header line is seen
    std::vector<float> coordinates;
    // Stays empty unless the vertex element has all three channels; readPly takes that as its test
    // for colours per vertex.
    std::vector<float> pointColours;
    std::vector<std::int32_t> index;
    // One for each -1 in index, faces of fewer than three corners included.
    std::size_t faces = 0;
    std::vector<float> faceColours; // per face once any face has one
    // Grows in step with faceColours, one flag to three floats; 0 marks a face whose stored colour
    // is not to be used.
    std::vector<std::uint8_t> hasColour;
    bool keepColours = false; // since a face element with colours came
    std::int64_t triangles = 0; // at most, before any is made
    bool anyFaceElement = false;
};

// Fills the model from one element at a time. Values is PlyAsciiValues or PlyBinaryValues, and the
// same code serves both. The members are references, so the object must not outlive what
// readElements passes in.
template <class Values>
class ElementReader {
  public:
    ElementReader(Values& in, ReadContext& context, MeshWriter& meshes, PlyModel& model)
        : in_(in), context_(context), meshes_(meshes), model_(model) {}

    // Checks the element before touching its data, sizes the arrays once, then stores each vertex
    // by its index. The role and not the position picks the slot, so properties may come in any
    // order.
    void vertices(const PlyElement& element, const ElementRoles& e) {
        for (Role r : {Role::X, Role::Y, Role::Z})
            if (std::find(e.roles.begin(), e.roles.end(), r) == e.roles.end())
                failAtLine(element, context_.name,
                           std::string("the vertex element has no property ") + (r == Role::X ? "x" : r == Role::Y ? "y" : "z"));
        // Corners are kept as signed 32-bit numbers with -1 as the end mark, so vertex numbers
        // have to fit that type.
        if (element.count > static_cast<std::uint64_t>(INT32_MAX))
            failAtLine(element, context_.name, "more vertices than a face can name");
        const auto n = static_cast<std::size_t>(element.count);
        model_.coordinates.resize(n * 3);
        if (e.colours) model_.pointColours.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
            in_.begin(element, i);
            float* xyz = &model_.coordinates[3 * i];
            for (std::size_t k = 0; k < element.properties.size(); ++k) {
                const PlyProperty& p = element.properties[k];
                const Role r = e.roles[k];
                if (p.list) {
                    in_.skipItems(p.type, in_.listCount(p.countType, p.type));
                } else if (r == Role::Skip) {
                    in_.skip(p.type);
                } else if (r == Role::X || r == Role::Y || r == Role::Z) {
                    const double v = in_.number(p.type);
                    // Written as a negated <= so that NaN fails too, along with infinity and
                    // values such as 1e39 that a float cannot hold.
                    if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
                        in_.fail("vertex " + std::to_string(i) + ": " + p.name + " is " + numberText(v) +
                                 ", not a finite single-precision number");
                    xyz[r == Role::X ? 0 : r == Role::Y ? 1 : 2] = static_cast<float>(v);
                } else {
                    // Read even when another channel is missing and the value is dropped, so that
                    // the source moves on to the next property.
                    const float c = channel(in_.number(p.type), p.type);
                    if (e.colours) model_.pointColours[3 * i + static_cast<std::size_t>(channelOf(r))] = c;
                }
            }
            if (i % kItemsBetweenReports == kItemsBetweenReports - 1) reportRead(context_, in_.offset());
        }
    }

    void faces(const PlyElement& element, const ElementRoles& e, bool strips) {
        const std::uint64_t n = element.count;
        // The first coloured face element gives the faces read before it a flag of 0 and white, so
        // that flags and face numbers line up: after 10 plain faces, hasColour starts with 10
        // zeros.
        if (e.colours && !model_.keepColours) {
            model_.keepColours = true;
            model_.hasColour.assign(model_.faces, 0);
            model_.faceColours.assign(model_.faces * 3, 1.0f);
        }
        // Most faces are triangles; a file of longer ones grows the list. The
        // element's items fit in the bytes left (requireItems), so n is bounded.
        model_.index.reserve(model_.index.size() + static_cast<std::size_t>(std::min<std::uint64_t>(n * 4, in_.left() + n)));
        // Strips are left out because their item count does not tell how many triangles they make.
        if (model_.keepColours && !strips) {
            model_.hasColour.reserve(model_.hasColour.size() + static_cast<std::size_t>(n));
            model_.faceColours.reserve(model_.faceColours.size() + static_cast<std::size_t>(n) * 3);
        }
        // Without a vertex element the count is 0, so any vertex number is refused as out of
        // range.
        const auto vertices = model_.vertices < 0 ? 0 : model_.vertices;
        for (std::uint64_t f = 0; f < n; ++f) {
            in_.begin(element, f);
            float rgb[3] = {1, 1, 1};
            // The faces made from this item are those from here on; a strip may add many or none.
            const std::size_t firstFace = model_.faces;
            for (std::size_t k = 0; k < element.properties.size(); ++k) {
                const PlyProperty& p = element.properties[k];
                const Role r = e.roles[k];
                if (r == Role::Corners) {
                    const std::uint64_t corners = in_.listCount(p.countType, p.type);
                    if (strips) strip(f, corners, p.type, vertices);
                    else face(f, corners, p.type, vertices);
                } else if (p.list) {
                    in_.skipItems(p.type, in_.listCount(p.countType, p.type));
                } else if (r == Role::Skip) {
                    in_.skip(p.type);
                } else {
                    rgb[channelOf(r)] = channel(in_.number(p.type), p.type);
                }
            }
            // Done after all the properties, because an item's colour may stand after its corner
            // list.
            if (model_.keepColours) {
                // A strip's triangles, or a face, each take the item's colour.
                for (std::size_t i = firstFace; i < model_.faces; ++i) {
                    model_.hasColour.push_back(e.colours);
                    for (const float c : rgb) model_.faceColours.push_back(c);
                }
            }
            // Tested after each item, before any mesh is built. Subtracting what is written,
            // instead of adding it to the bound, keeps the sum from overflowing.
            if (model_.triangles > meshes_.maxTriangles() - meshes_.written()) refuseTriangles(meshes_.maxTriangles());
            if (f % kItemsBetweenReports == kItemsBetweenReports - 1) reportRead(context_, in_.offset());
        }
    }

  private:
    // Returns a number in 0..vertices - 1, or -1 for a strip's break; anything else fails. With 8
    // vertices, 7 passes and 8 is refused.
    std::int32_t corner(std::uint64_t f, PlyType type, std::int64_t vertices, bool strips) {
        const std::int64_t v = in_.integer(type);
        if (v >= 0 && v < vertices) return static_cast<std::int32_t>(v);
        // A strip's -1 written into an unsigned list is its largest value.
        if (strips && (v == -1 || (type == PlyType::UInt32 && v == UINT32_MAX))) return -1;
        in_.fail(std::string(strips ? "strip " : "face ") + std::to_string(f) + " names vertex " + std::to_string(v) +
                 ", outside the file's " + std::to_string(vertices) + (vertices == 1 ? " vertex" : " vertices"));
    }

    // Counts the face whatever its length, which keeps face numbers in step with the colours. Four
    // corners make 5 entries and 2 triangles; two corners make 3 entries and no triangle.
    void face(std::uint64_t f, std::uint64_t corners, PlyType type, std::int64_t vertices) {
        for (std::uint64_t c = 0; c < corners; ++c) model_.index.push_back(corner(f, type, vertices, false));
        model_.index.push_back(-1);
        ++model_.faces;
        // The test keeps the unsigned subtraction from wrapping for 0 or 1 corners.
        model_.triangles += corners > 2 ? static_cast<std::int64_t>(corners - 2) : 0;
    }

    // Each triangle of a strip a b c d e ... is a face: a b c, then c b d,
    // c d e, ..., every other one turned to keep the strip's winding; -1
    // starts a new strip.
    void strip(std::uint64_t f, std::uint64_t corners, PlyType type, std::int64_t vertices) {
        std::int32_t a = -1, b = -1;
        std::uint64_t inStrip = 0;
        for (std::uint64_t c = 0; c < corners; ++c) {
            const std::int32_t v = corner(f, type, vertices, true);
            // Resetting the count is enough: in 0 1 2 -1 3 4 5 the 3 and 4 replace a and b before
            // the 5 makes a triangle.
            if (v == -1) {
                inStrip = 0;
                continue;
            }
            if (inStrip >= 2) {
                // In 0 1 2 3 the 2 arrives with inStrip at 2 and gives 0 1 2; the 3 arrives with
                // inStrip at 3, which is odd, and gives 2 1 3.
                const bool odd = (inStrip - 2) % 2 == 1;
                for (const std::int32_t corner : {odd ? b : a, odd ? a : b, v, -1}) model_.index.push_back(corner);
                ++model_.faces;
                ++model_.triangles;
            }
            // a must take b's old value before b is overwritten; the other way round both would
            // hold v.
            a = b;
            b = v;
            ++inStrip;
        }
    }

    Values& in_;
    ReadContext& context_;
    MeshWriter& meshes_;
    PlyModel& model_;
};

template <class Values>
void readElements(Values& in, const PlyHeader& header, ReadContext& context, MeshWriter& meshes, PlyModel& model) {
    ElementReader<Values> reader(in, context, meshes, model);
    // A first pass over the header alone, so that faces standing before the vertices can be
    // checked against the vertex count.
    for (const PlyElement& element : header.elements)
        if (element.name == "vertex") {
            if (model.vertices >= 0) failAtLine(element, context.name, "a second vertex element");
            // The cap keeps a huge count from turning negative, which would read as no vertex
            // element.
            model.vertices = static_cast<std::int64_t>(std::min<std::uint64_t>(element.count, INT64_MAX));
        }
    for (const PlyElement& element : header.elements) {
        // A vertex element without properties is not passed over below, so that it is refused for
        // its missing x.
        const bool vertex = element.name == "vertex";
        // An element of no properties holds nothing, however many items it claims.
        if (element.properties.empty() && !vertex) continue;
        // Comes before the readers size their arrays by the count the header claims.
        in.requireItems(element);
        const bool strips = element.name == "tristrips";
        const bool faces = element.name == "face" || strips;
        const ElementRoles roles = rolesOf(element, vertex);
        const auto corners = std::find(roles.roles.begin(), roles.roles.end(), Role::Corners);
        if (corners != roles.roles.end()) {
            const PlyProperty& p = element.properties[static_cast<std::size_t>(corners - roles.roles.begin())];
            if (!plyIsInteger(p.type))
                failAtLine(element, context.name,
                           element.name + "'s " + p.name + " are of type " + std::string(plyName(p.type)) +
                               "; vertex numbers are whole numbers");
        }
        if (vertex) {
            reader.vertices(element, roles);
        } else if (faces && corners != roles.roles.end()) {
            model.anyFaceElement = true;
            reader.faces(element, roles, strips);
        } else {
            in.markHere();
            const Warning w = in.warning(faces ? element.name + " has no list vertex_indices; its " +
                                                     std::to_string(element.count) + " items are skipped"
                                               : "element " + element.name + " (" + std::to_string(element.count) +
                                                     (element.count == 1 ? " item" : " items") + ") is not read; skipped");
            context.task.warn(w);
            // Unwanted items are stepped through one by one, as a list's length is known only from
            // its own count and the next element starts after the last item.
            for (std::uint64_t i = 0; i < element.count; ++i) {
                in.begin(element, i);
                for (const PlyProperty& p : element.properties) {
                    if (p.list) in.skipItems(p.type, in.listCount(p.countType, p.type));
                    else in.skip(p.type);
                }
                if (i % kItemsBetweenReports == kItemsBetweenReports - 1) reportRead(context, in.offset());
            }
        }
    }
    Warning after;
    if (in.trailing(after)) context.task.warn(after);
}

// For warnings about the file as a whole: the place has no line or column, and the name also goes
// before the message.
Warning fileWarning(const ReadContext& context, const std::string& message) {
    ErrorPlace place;
    if (!context.name.empty()) place.file = context.name;
    return {place, (context.name.empty() ? std::string() : context.name + ": ") + message};
}

} // namespace

void readPly(ByteSource& source, ReadContext& context, MeshWriter& meshes, const Affine& root) {
    // Has to live to the function's end, since bytes may point into it.
    ByteBuffer owned;
    const std::string_view bytes = allBytesOf(source, owned);
    const PlyHeader header = readPlyHeader(bytes, context.name);
    PlyModel model;
    if (header.encoding == PlyHeader::Encoding::Ascii) {
        PlyAsciiValues in(bytes, header.dataStart, header.dataLine, context.name);
        readElements(in, header, context, meshes, model);
    } else {
        ByteCursor cursor(bytes, context.name);
        cursor.seek(header.dataStart);
        PlyBinaryValues in(cursor, header.encoding == PlyHeader::Encoding::BinaryBigEndian ? ByteOrder::Big
                                                                                            : ByteOrder::Little);
        readElements(in, header, context, meshes, model);
    }
    reportRead(context, bytes.size());

    if (!model.anyFaceElement) {
        context.task.warn(fileWarning(context, "no faces (a point cloud?); nothing drawn"));
        return;
    }
    Mesh mesh;
    FaceListWalk walk;
    const bool perPoint = !model.pointColours.empty();
    const bool anyFaceColour = model.keepColours;
    // Picks a face's colour: its own if it has one, else the mean of its corners' colours, else
    // false with out untouched. Corner reds of 1, 1 and 0 give about 0.667.
    const auto colourOf = [&](const FaceInList& face, float* out) {
        // keepColours is tested first because hasColour is empty without it.
        if (anyFaceColour && model.hasColour[face.number]) {
            std::copy_n(&model.faceColours[3 * face.number], 3, out);
            return true;
        }
        if (!perPoint) return false;
        // As VRML's colours per vertex: the mean of the corners'.
        double sum[3] = {0, 0, 0};
        for (std::size_t i = face.start; i < face.end; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += model.pointColours[3 * static_cast<std::size_t>(model.index[i]) + c];
        for (std::size_t c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / static_cast<double>(face.end - face.start));
        return true;
    };
    std::uint64_t walked = 0;
    const auto every = [&] {
        walked += FaceListWalk::kFacesBetweenCalls;
        // Capped because walked grows in whole steps and may pass the number of faces; no faces
        // counts as done, which avoids a division by zero.
        const double share = model.faces ? std::min(1.0, static_cast<double>(walked) / static_cast<double>(model.faces)) : 1;
        // Goes on from the bytes.size() reported after reading, up to twice that: a 1000-byte file
        // with half its faces walked reports 1500.
        reportRead(context, bytes.size() + static_cast<std::uint64_t>(share * static_cast<double>(bytes.size())));
    };
    if (anyFaceColour || perPoint) walk.walk(model.coordinates, model.index, mesh, colourOf, kWhite, every);
    else walk.walk(model.coordinates, model.index, mesh, FaceListWalk::kNoColours, kWhite, every);
    // Says nothing when each face has a colour of its own, since the colours per vertex are then
    // not used.
    if (perPoint && !mesh.triangles.empty() &&
        !(anyFaceColour && std::all_of(model.hasColour.begin(), model.hasColour.end(), [](std::uint8_t b) { return b != 0; })))
        context.task.warn(fileWarning(context, "its colours per vertex are averaged over each face"));
    if (mesh.triangles.empty()) {
        context.task.warn(fileWarning(context, "no face with three corners or more; nothing drawn"));
        return;
    }
    // Writing comes last, so a file refused while its elements are read has put nothing into
    // meshes.
    ColourSplitter splitter;
    if (!splitter.write(meshes, kWhite, model.coordinates, mesh, root))
        context.task.warn(fileWarning(context, "the shape is skipped: its transforms put a point beyond the range of "
                                               "single-precision numbers"));
}

} // namespace wrml::scene
